// Settings texts made fit for QSettings: what it reads of them is what it
// would read of the file, but for the values it would decode beyond reason.
#include "platform/settings_text.h"
#include "test_time.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QUrl>

#include <iostream>

namespace
{

using platform::FilterSettingsText;
using platform::SerialisedValues;

// What QSettings reads of an INI text: each key and its value.
QVariantMap ReadAsQtDoes(const QByteArray& text)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.conf"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();
    const QSettings s(path, QSettings::IniFormat);
    QVariantMap out;
    for (const QString& key : s.allKeys())
        out.insert(key, s.value(key));
    return out;
}

// The INI text QSettings writes for the values.
QByteArray WrittenByQt(const QVariantMap& values)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.conf"));
    {
        QSettings s(path, QSettings::IniFormat);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            s.setValue(it.key(), it.value());
    }
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

QByteArray NestedLists(int depth)
{
    QByteArray v("@Variant(");
    for (int i = 0; i < depth; ++i)
        v += "\\0\\0\\0\\t\\0\\0\\0\\x1";
    return v + "\\0\\0\\0\\t\\0\\0\\0\\0)";
}

} // namespace

// Plain texts, lists, quotes, escapes, comments and odd spacing: QSettings
// reads the filtered text as it reads the file, under either rule.
TEST(SettingsText, PlainValuesReadAsQtReadsThem)
{
    const QByteArray texts[] = {
        "[serial]\nextraPorts=/dev/pts/77, /dev/pts/78\n[link]\ntcpServerAddress=127.0.0.1\n",
        "[a]\nk1=a;b\nk2=\"a;b\"\nk3=  a  ;  b  \nk4= a , b ,c\nk8=\"x\"y\" z\"\nk9=a\\\\b\\?c\\'\n",
        "[a]\nk10=,\nk11=\nk12=a,\nk13 = v \nk15=x=y\n#k6=x\n;k7=y\n[t]x\nk18=1\n[u\nk19=2\n",
        QByteArray("[a]\nk20=\\101\\x4142\\t\\n\\r\\v\\f\\a\\b\n ") +
            "k21=3\r\nk22=\xc3\xa9t\xc3\xa9\rk23=@@x\nk24=\\x40\\x40y\n",
        "top=1\n[General]\ng=2\n[b%20c]\nd%2Fe=3\n[ u ]\nk=c\n[v\\x]\nk=d\n",
        "\xef\xbb\xbf[s]\nk1=a\n",
    };
    for (const QByteArray& text : texts) {
        SCOPED_TRACE(text.toStdString());
        for (const SerialisedValues rule : {SerialisedValues::Refused, SerialisedValues::Bounded}) {
            const platform::SettingsText filtered = FilterSettingsText(text, rule);
            EXPECT_EQ(filtered.setAside, QStringList());
            EXPECT_EQ(ReadAsQtDoes(filtered.text), ReadAsQtDoes(text)) << filtered.text.toStdString();
        }
    }
}

// What Qt writes itself: its encoded values are set aside for the console,
// and read back whole in the dialogs' settings.
TEST(SettingsText, QtsOwnValuesAreKeptInTheDialogSettings)
{
    const QVariantMap values{
        {QStringLiteral("FileDialog/shortcuts"),
         QVariant::fromValue(
             QList<QUrl>{QUrl(QStringLiteral("file:///tmp")), QUrl(QStringLiteral("file:///home"))})},
        {QStringLiteral("FileDialog/lastVisited"), QUrl(QStringLiteral("file:///tmp/a b"))},
        {QStringLiteral("FileDialog/history"),
         QStringList{QStringLiteral("file:///x"), QStringLiteral("y, z")}},
        {QStringLiteral("FileDialog/treeViewHeader"), QByteArray("\x00\x01\xff\x30\x61", 5)},
        {QStringLiteral("FileDialog/sidebarWidth"), 88},
        {QStringLiteral("a/list"),
         QVariantList{1, QStringLiteral("x"), QVariantList{2.5, true}, QVariant(qlonglong(-3)), QChar(u'z')}},
        {QStringLiteral("a/map"), QVariantMap{{QStringLiteral("k"), QStringList{QStringLiteral("v")}}}},
        {QStringLiteral("a/hash"), QVariantHash{{QStringLiteral("h"), QVariantList{}}}},
        {QStringLiteral("a/stamps"),
         QVariantMap{{QStringLiteral("d"), QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC)},
                     {QStringLiteral("t"), QTime(1, 2, 3)}}},
        {QStringLiteral("a/when"), QVariantList{QDate(2020, 1, 2), QTime(3, 4, 5)}},
        {QStringLiteral("a/at"), QStringLiteral("@Variant(not)")},
        {QStringLiteral("a/empty"), QStringList{}},
    };
    const QByteArray text = WrittenByQt(values);
    const platform::SettingsText dialogs = FilterSettingsText(text, SerialisedValues::Bounded);
    EXPECT_EQ(dialogs.setAside, QStringList());
    EXPECT_EQ(ReadAsQtDoes(dialogs.text), ReadAsQtDoes(text));

    const platform::SettingsText console = FilterSettingsText(text, SerialisedValues::Refused);
    QVariantMap plain = ReadAsQtDoes(text);
    for (const QString& key : console.setAside)
        plain.remove(key);
    EXPECT_EQ(ReadAsQtDoes(console.text), plain);
    // The plain ones stay: texts, numbers, lists of texts, "@@" texts.
    EXPECT_TRUE(plain.contains(QStringLiteral("FileDialog/history")));
    EXPECT_TRUE(plain.contains(QStringLiteral("a/at")));
    EXPECT_TRUE(console.setAside.contains(QStringLiteral("FileDialog/shortcuts")));
    EXPECT_TRUE(console.setAside.contains(QStringLiteral("FileDialog/treeViewHeader")));
    EXPECT_TRUE(console.setAside.contains(QStringLiteral("a/empty"))); // "@Invalid()"
}

// Values QSettings would decode without a bound, however they are written:
// each is set aside, alone, under either rule, and QSettings never sees it.
TEST(SettingsText, ValuesDecodedBeyondReasonAreSetAside)
{
    const QByteArray hugeList = "@Variant(\\0\\0\\0\\t\\xff\\xff\\xff\\xff)";
    // 5,000 empty texts, each there in its bytes.
    QByteArray manyTexts = "@Variant(\\0\\0\\0\\v\\0\\0\\x13\\x88";
    for (int i = 0; i < 5000; ++i)
        manyTexts += "\\0\\0\\0\\0";
    manyTexts += ')';
    const QByteArray cases[] = {
        NestedLists(40000),
        NestedLists(5),                           // deeper than the dialogs' values go
        "@DateTime(" + NestedLists(40000).mid(9), // read as any value
        "@DateTime(\\0\\0\\0\\x10\\0\\0\\0\\0\\0\\0%\\x84\\xe3\\0\\xa8\\x88\\x88\\0)", // even Qt's own
        manyTexts,
        hugeList,
        "\\x40Variant(\\0\\0\\0\\t\\xff\\xff\\xff\\xff)",            // the '@' escaped
        "\\100Variant(\\0\\0\\0\\t\\xff\\xff\\xff\\xff)",            // in octal
        "\"" + hugeList + "\"",                                      // quoted
        "  " + hugeList,                                             // after blanks
        "a, " + hugeList,                                            // in a list
        "@Variant(\\0\\0\\0\\v\\0\\0\\x10\\0)",                      // more texts than its bytes hold
        "@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x5QFont\\0\\0\\0\\0\\0)", // a type by another name
        "@Variant(\\0\\0\\0\\x40\\0)",                               // a type outside the plain ones
        "@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x1\\0)",                   // bytes left over
        "@Variant(\\0\\0\\0\\n\\0\\0\\0\\x3\\0\\x61\\0)",            // an odd text length
        "@Variant(\\0\\0\\0\\x2\\0\\0\\x1\\x1\\x100)",               // a character past Latin-1
        "x\\qy",                                                     // an escape Qt reads otherwise
        "x\\",                                                       // a line carried on to the next
    };
    for (const QByteArray& value : cases) {
        SCOPED_TRACE(value.left(80).toStdString());
        const QByteArray text = "[link]\nbefore=1\nvalue=" + value + "\nafter=2\n";
        for (const SerialisedValues rule : {SerialisedValues::Refused, SerialisedValues::Bounded}) {
            const platform::SettingsText filtered = FilterSettingsText(text, rule);
            EXPECT_EQ(filtered.setAside, QStringList{QStringLiteral("link/value")});
            const QVariantMap read = ReadAsQtDoes(filtered.text);
            EXPECT_FALSE(read.contains(QStringLiteral("link/value")));
            EXPECT_EQ(read.value(QStringLiteral("link/before")), QStringLiteral("1"));
            EXPECT_EQ(read.value(QStringLiteral("link/after")), QStringLiteral("2"));
        }
    }
    EXPECT_EQ(platform::SetAsideValuesReason({QStringLiteral("a/b")}),
              QStringLiteral("valeur sérialisée refusée (a/b)"));
    EXPECT_EQ(platform::SetAsideValuesReason(
                  {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}),
              QStringLiteral("4 valeurs sérialisées refusées (a, b, c, ...)"));
}

// Generated settings of megabytes: the work grows as the text does, and the
// text given to Qt stays within a few times the file.
TEST(SettingsText, LargeTextsCostLinearWork)
{
    const auto generated = [](qsizetype bytes) {
        QByteArray text("[s]\n");
        for (int i = 0; text.size() < bytes; ++i)
            text += "key" + QByteArray::number(i) + "=\"a value, with\\ttabs\", " + NestedLists(i % 7) + '\n';
        return text;
    };
    const auto work = [](const QByteArray& text, platform::SettingsText* out) {
        const qint64 from = ThreadCpuNs();
        *out = FilterSettingsText(text, SerialisedValues::Bounded);
        return std::max<qint64>(ThreadCpuNs() - from, 1);
    };
    const QByteArray small = generated(qsizetype(1) << 20);
    const QByteArray large = generated(qsizetype(8) << 20);
    platform::SettingsText out;
    const qint64 smallNs = std::min(work(small, &out), work(small, &out));
    const qint64 largeNs = work(large, &out);
    std::cout << "[settings text] 1 MiB: " << smallNs / 1000 << " us, 8 MiB: " << largeNs / 1000 << " us\n";
    EXPECT_LT(largeNs, 20 * smallNs);
    EXPECT_LT(out.text.size(), 4 * large.size());
    EXPECT_GT(out.setAside.size(), 0);
}
