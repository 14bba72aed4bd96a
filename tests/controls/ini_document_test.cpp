/*
 * Checks how IniDocument reads profile-style text. Each table case passes raw bytes to parse and
 * compares a flattened dump of its sections, keys and values with an expected string. Further
 * tests look names up in other letter case, ask for sections and keys that are absent, and load
 * real files through load with a status out-parameter. The dump walks sections(), keys() and
 * value() in the document's own order, so every case also checks that file order is kept and that
 * repeated names are merged or dropped. The load cases use sized files, a device, a directory and
 * a named pipe in a temporary folder, one for each LoadStatus.
 */
#include "controls/ini_document.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace
{

// "[A]k=v,k2=v2 [B]" : sections in order, keys in order with their values.
QString dump(const IniDocument& doc)
{
    QStringList parts;
    for (const QString& s : doc.sections()) {
        QStringList entries;
        for (const QString& k : doc.keys(s))
            entries.append(k + QLatin1Char('=') + doc.value(s, k).value_or(QStringLiteral("<none>")));
        // Entries are joined with commas and sections with spaces, so a document with no sections
        // dumps to an empty string, as the empty-file case expects.
        parts.append(QLatin1Char('[') + s + QLatin1Char(']') + entries.join(QLatin1Char(',')));
    }
    return parts.join(QLatin1Char(' '));
}

// bytes is a QByteArray rather than a C string, so a case can carry byte order marks and zero
// bytes with an explicit length.
struct ParseCase {
    const char* name;
    QByteArray bytes;
    const char* expected;
};

} // namespace

TEST(IniDocument, ReadsLinesByTheProfileFileRules)
{
    // Expectations to note: a value loses its quotes only when both ends carry the same mark, so a
    // lone quote (d) or a mixed pair (e) stays; a repeated section in other letters adds its keys
    // to the first one; a repeated key keeps its first value; a header with no closing bracket
    // makes the lines under it be skipped until the next good header.
    const ParseCase cases[] = {
        {"file order kept", "[S]\nz=1\na=2\nm=3\n", "[S]z=1,a=2,m=3"},
        {"CRLF, CR and LF ends", "[S]\r\na=1\rb=2\nc=3", "[S]a=1,b=2,c=3"},
        {"blanks and tabs trimmed", "  [ S ]  \n\t key \t=\t value with  inner  blanks \t\n",
         "[S]key=value with  inner  blanks"},
        {"comments and empty lines", ";c\n\n[S]\n;a=1\n  ; b=2\nc=3\n", "[S]c=3"},
        {"quotes removed in pairs only", "[S]\na=\"x y\"\nb='z'\nc=\"unpaired\nd=\"\ne='mixed\"\n",
         "[S]a=x y,b=z,c=\"unpaired,d=\",e='mixed\""},
        {"value keeps later equals signs", "[S]\nurl=a=b=c\n", "[S]url=a=b=c"},
        {"empty value", "[S]\nk=\n", "[S]k="},
        {"keys before any section skipped", "orphan=1\n[S]\nk=2\n", "[S]k=2"},
        {"line without equals skipped", "[S]\njunk\nk=1\n", "[S]k=1"},
        {"empty key skipped", "[S]\n=1\n  =2\nk=3\n", "[S]k=3"},
        {"broken header skips its lines", "[A]\na=1\n[Broken\nb=2\n[C]\nc=3\n", "[A]a=1 [C]c=3"},
        {"header up to the last bracket", "[a]b]\nk=1\n", "[a]b]k=1"},
        {"text after header ignored", "[S] ; note\nk=1\n", "[S]k=1"},
        {"repeated section continues the first", "[S]\na=1\n[T]\nt=0\n[s]\nb=2\n", "[S]a=1,b=2 [T]t=0"},
        {"repeated key keeps its first value", "[S]\nk=1\nK=2\n", "[S]k=1"},
        {"empty section name", "[]\nk=1\n", "[]k=1"},
        {"Windows Western text", "[S]\nk=caf\xe9\n", "[S]k=caf\u00e9"},
        {"UTF-8 behind a byte order mark", "\xEF\xBB\xBF[S]\nk=caf\xc3\xa9\n", "[S]k=caf\u00e9"},
        {"UTF-16LE behind a byte order mark", QByteArray("\xFF\xFE[\0S\0]\0\n\0k\0=\0\xe9\0", 16),
         "[S]k=\u00e9"},
        {"empty file", "", ""},
    };
    for (const auto& c : cases) {
        // The encoding is chosen from the bytes alone: a byte order mark selects UTF-8 or
        // UTF-16LE, and other bytes are read as Western Windows text, as the café cases show.
        const IniDocument doc = IniDocument::parse(c.bytes);
        EXPECT_EQ(dump(doc), QString::fromUtf8(c.expected)) << c.name;
    }
    // A zero byte is kept as text; it ends nothing.
    const IniDocument zero = IniDocument::parse(QByteArray("[S]\nk=a\0b\nj=c\n", 14));
    // The length 14 is passed explicitly so the zero byte reaches parse; the value must hold three
    // characters, and line j after it must still be read.
    EXPECT_EQ(zero.readString(QStringLiteral("S"), QStringLiteral("k"), {}),
              QStringLiteral("a") + QChar(0) + QStringLiteral("b"));
    EXPECT_EQ(zero.readString(QStringLiteral("S"), QStringLiteral("j"), {}), QStringLiteral("c"));
}

TEST(IniDocument, NamesCompareWithoutLetterCase)
{
    // The \xc9 byte is read as Western Windows text, so the lookup with a lowercase é below needs
    // case folding beyond ASCII.
    const IniDocument doc = IniDocument::parse("[ZizoV6E]\nKey=1\n[Caf\xc9]\nx=2\n");
    EXPECT_TRUE(doc.sectionExists(QStringLiteral("zizov6e")));
    EXPECT_TRUE(doc.sectionExists(QStringLiteral("ZIZOV6E")));
    EXPECT_EQ(doc.readString(QStringLiteral("ZIZOv6e"), QStringLiteral("KEY"), QStringLiteral("d")),
              QStringLiteral("1"));
    EXPECT_EQ(doc.readString(QStringLiteral("caf\u00e9"), QStringLiteral("X"), QStringLiteral("d")),
              QStringLiteral("2"));
    // The listing keeps the names as written.
    EXPECT_EQ(doc.keys(QStringLiteral("zizov6e")), QStringList{QStringLiteral("Key")});
}

// Whatever the units of a name, it is found again in other letters.
TEST(IniDocument, OneFoldForStoringAndFinding)
{
    const struct {
        const char* what;
        QString stored;
        QString asked;
    } cases[] = {
        {"lone high surrogate before a letter",
         u"S\xDADA"
         "A"_qs,
         u"s\xDADA"
         "a"_qs},
        {"lone high surrogate at the end", u"AB\xD800"_qs, u"ab\xD800"_qs},
        {"lone low surrogate", u"\xDC00Z"_qs, u"\xDC00z"_qs},
        {"surrogate pair (Deseret capital)", u"\xD801\xDC00x"_qs, u"\xD801\xDC28X"_qs},
        {"Latin-1 letters", u"CAF\u00C9"_qs, u"caf\u00e9"_qs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each name is written as UTF-16LE behind the FF FE mark, because only UTF-16 can carry
        // the lone surrogates these cases need.
        QByteArray bytes("\xFF\xFE", 2);
        const QString text = QLatin1Char('[') + c.stored + QStringLiteral("]\nK=v\n");
        // The QString's 16-bit units are copied as they lie in memory, two bytes per unit, right
        // after the mark.
        bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        const IniDocument doc = IniDocument::parse(bytes);
        // sections() must give back the name exactly as stored, while both lookups below fold it.
        ASSERT_EQ(doc.sections(), QStringList{c.stored});
        EXPECT_TRUE(doc.sectionExists(c.stored));
        EXPECT_TRUE(doc.sectionExists(c.asked));
        // The key is asked as lowercase k against the stored K, so folding of keys is checked
        // along with sections.
        EXPECT_EQ(doc.readString(c.asked, QStringLiteral("k"), {}), QStringLiteral("v"));
    }
    // The file that once failed: FF FE, then "[S", U+DADA, "A]" in UTF-16LE.
    const IniDocument doc =
        IniDocument::parse(QByteArray("\xff\xfe\x5b\x00\x53\x00\xda\xda\x41\x00\x5d\x00", 12));
    ASSERT_EQ(doc.sections().size(), 1);
    // Looking up the very name that sections() returned must succeed, so storing and finding must
    // fold an unpaired surrogate in the same way.
    EXPECT_TRUE(doc.sectionExists(doc.sections().front()));
    EXPECT_TRUE(doc.sectionExists(u"s\xDADA"
                                  "a"_qs));
}

TEST(IniDocument, MissingThingsGiveDefaults)
{
    const IniDocument doc = IniDocument::parse("[S]\nk=1\n");
    EXPECT_FALSE(doc.sectionExists(QStringLiteral("T")));
    EXPECT_TRUE(doc.keys(QStringLiteral("T")).isEmpty());
    EXPECT_EQ(doc.readString(QStringLiteral("T"), QStringLiteral("k"), QStringLiteral("def")),
              QStringLiteral("def"));
    EXPECT_EQ(doc.readString(QStringLiteral("S"), QStringLiteral("j"), QStringLiteral("def")),
              QStringLiteral("def"));
    EXPECT_FALSE(doc.value(QStringLiteral("S"), QStringLiteral("j")).has_value());

    // A path that cannot be opened gives an empty document instead of an error, and the document
    // still keeps the requested file name.
    const IniDocument none = IniDocument::load(QStringLiteral("/nonexistent/dir/file.ini"));
    EXPECT_TRUE(none.sections().isEmpty());
    EXPECT_EQ(none.fileName(), QStringLiteral("/nonexistent/dir/file.ini"));
}

TEST(IniDocument, FilesAboveTheBoundAreRefusedWhole)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray head("[S]\nk=1\n");
    const struct {
        const char* what;
        QString path;
        qint64 size; // -1: not written
        IniDocument::LoadStatus status;
        bool read;
    } cases[] = {
        {"at the bound", dir.filePath(QStringLiteral("a.ini")), IniDocument::kMaxFileBytes,
         IniDocument::LoadStatus::Loaded, true},
        {"one byte over", dir.filePath(QStringLiteral("b.ini")), IniDocument::kMaxFileBytes + 1,
         IniDocument::LoadStatus::TooLarge, false},
        {"missing", dir.filePath(QStringLiteral("c.ini")), -1, IniDocument::LoadStatus::Missing, false},
        // Not regular files: never read (a pipe would block the reader).
        {"a device", QStringLiteral("/dev/zero"), -1, IniDocument::LoadStatus::NotAFile, false},
        {"a directory", dir.path(), -1, IniDocument::LoadStatus::NotAFile, false},
        {"a pipe", dir.filePath(QStringLiteral("fifo.ini")), -1, IniDocument::LoadStatus::NotAFile, false},
    };
    // The pipe is created before the loop because its case only names a path and is never written.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("fifo.ini"))).constData(), 0600), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.size >= 0) {
            QFile f(c.path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // Each file is the eight header bytes padded with ';' comment characters to exactly
            // c.size bytes. The first two cases differ only in total length, and the padding
            // leaves the content as section S with key k.
            f.write(head + QByteArray(c.size - head.size(), ';'));
        }
        // status starts as Loaded, so the Missing, TooLarge and NotAFile cases show that load
        // wrote it.
        IniDocument::LoadStatus status = IniDocument::LoadStatus::Loaded;
        const IniDocument doc = IniDocument::load(c.path, &status);
        EXPECT_EQ(status, c.status);
        // A file over the bound is refused whole: not even section S from its first line is kept.
        EXPECT_EQ(doc.sectionExists(QStringLiteral("S")), c.read);
    }
}
