/*
 * Checks how TSkinReader loads skin containers built either by hand with container() or by
 * skinpack::WriteContainer, each packed with PackSkinFile before LoadFromStream. The header words
 * are read back, a block whose size depends on the version is skipped, and names are split from
 * the name list and lower-cased. Each name is matched to its slice of the data by the size table.
 * Unknown versions and inconsistent tables are refused with the reader left empty, and unknown
 * versions also raise one message through the prompter given to the reader.
 */
#include "platform/prompter.h"
#include "skin/skin_reader.h"
#include "skinpack/container_writer.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <optional>
#include <random>

namespace
{

using skin::TSkinReader;

// Appends v as four little-endian bytes, the integer form used throughout the container.
void int32(QByteArray& out, qint32 v)
{
    char b[4];
    qToLittleEndian<qint32>(v, b);
    out.append(b, 4);
}

// A container laid out by hand: header, version block, name list, sizes, data.
QByteArray container(qint32 version, const QByteArray& block, const QByteArray& names,
                     const QList<qint32>& sizes, const QByteArray& data,
                     std::optional<qint32> nameLength = {})
{
    QByteArray out;
    int32(out, version);
    // The name-list length normally matches names; passing nameLength makes it lie, for the
    // refusal cases.
    int32(out, nameLength.value_or(static_cast<qint32>(names.size())));
    // These two header words come back unchanged as reserved1 and reserved2.
    int32(out, 4839577);
    int32(out, 4839585);
    out += block + names;
    // One size per name, in name order; the data that follows is the entries back to back.
    for (qint32 s : sizes)
        int32(out, s);
    return out + data;
}

bool load(TSkinReader& reader, const QByteArray& c)
{
    // The reader takes packed files, so each hand-built container is packed first.
    return reader.LoadFromStream(skinpack::PackSkinFile(c));
}

} // namespace

TEST(SkinContainer, VersionBlocksAreSkipped)
{
    const struct {
        qint32 version;
        int block;
    } known[] = {{20000, 0}, {30000, 256}, {40000, 80}, {50000, 48}, {60000, 117}, {70000, 69}};
    for (const auto& k : known) {
        EXPECT_EQ(skin::SkinVersionBlockSize(k.version), k.block) << k.version;
        // The block holds line ends and letters, so a wrong skip shows in the names.
        QByteArray block;
        for (int i = 0; i < k.block; ++i)
            block.append("Zz\r\n"[i % 4]);
        TSkinReader r;
        ASSERT_TRUE(
            load(r, container(k.version, block, "Buttons.BMP\r\nsteel-GREY.ini\r\n", {3, 2}, "abcde")))
            << k.version;
        EXPECT_EQ(r.header().version, k.version);
        EXPECT_EQ(r.header().reserved1, 4839577);
        EXPECT_EQ(r.header().reserved2, 4839585);
        // Names are lower-cased on reading, and the lookups below find their data by the sizes 3
        // and 2 over "abcde".
        EXPECT_EQ(r.names(), QStringList({"buttons.bmp", "steel-grey.ini"})) << k.version;
        EXPECT_EQ(r.ExtractEntry("buttons.bmp"), "abc") << k.version;
        EXPECT_EQ(r.ExtractEntry("steel-grey.ini"), "de") << k.version;
    }
}

// An unknown version is refused with the message the user is shown, once
// per load; a known one says nothing.
TEST(SkinContainer, UnknownVersionsAreRefusedWithTheMessage)
{
    // Of these versions only 20000 is known; 20001, 0 and negative ones are refused like the far
    // ones.
    for (qint32 version : {10000, 80000, 0, 20001, -20000, 20000}) {
        const bool known = version == 20000;
        if (!known) {
            EXPECT_EQ(skin::SkinVersionBlockSize(version), -1) << version;
        }
        platform::ScriptedPrompter prompter;
        TSkinReader r;
        r.SetPrompter(&prompter);
        EXPECT_EQ(load(r, container(version, {}, "a.bmp\r\n", {1}, "x")), known) << version;
        EXPECT_EQ(r.count(), known ? 1 : 0) << version;
        EXPECT_EQ(r.ExtractEntry("a.bmp").isEmpty(), !known) << version;
        // Exactly one message per refused load, and none for the known version.
        ASSERT_EQ(prompter.count(QStringLiteral("message")), known ? 0 : 1) << version;
        if (!known) {
            EXPECT_EQ(prompter.asked().front().text,
                      QStringLiteral("This is Older Skin File\rPlease update to new version !"));
        }
        // Without a place to show it, the refusal stands all the same.
        TSkinReader quiet;
        EXPECT_EQ(load(quiet, container(version, {}, "a.bmp\r\n", {1}, "x")), known) << version;
    }
}

// A skin file cut short still loads: its entries before the damage read as
// in the whole file, and the damaged last one keeps its declared size.
TEST(SkinContainer, SkinFileCutShortStillLoads)
{
    // Bytes that do not pack: a cut of a few bytes takes as many off the end.
    std::mt19937 random(7);
    QByteArray data;
    for (int i = 0; i < 12000; ++i)
        data.append(static_cast<char>(random() & 0xFF));
    const QByteArray c =
        container(20000, {}, "buttons.bmp\r\ntab.bmp\r\nsteel-grey.ini\r\n", {5000, 5000, 2000}, data);
    const QByteArray file = skinpack::PackSkinFile(c);
    TSkinReader whole;
    ASSERT_TRUE(whole.LoadFromStream(file));
    for (const int cut : {2, 3, 4, 8, 64}) {
        SCOPED_TRACE(cut);
        TSkinReader r;
        ASSERT_TRUE(r.LoadFromStream(file.left(file.size() - cut)));
        EXPECT_EQ(r.names(), whole.names());
        EXPECT_EQ(r.ExtractEntry("buttons.bmp"), whole.ExtractEntry("buttons.bmp"));
        EXPECT_EQ(r.ExtractEntry("tab.bmp"), whole.ExtractEntry("tab.bmp"));
        // The last entry is damaged by the cut, yet it still comes back with its full declared
        // size.
        EXPECT_EQ(r.ExtractEntry("steel-grey.ini").size(), 2000);
    }
}

TEST(SkinContainer, NameListLines)
{
    const struct {
        const char* name;
        QByteArray list;
        QStringList names;
    } cases[] = {
        {"CR LF ends", "a\r\nb\r\n", {"a", "b"}},
        {"CR, LF and no end", "a\rb\nc", {"a", "b", "c"}},
        {"empty line inside", "a\r\n\r\nb\r\n", {"a", "", "b"}},
        {"empty list", "", {}},
        {"letters A-Z lower-cased only", "MiXed\xC9.BMP\r\n", {QString::fromUtf8("mixed\u00C9.bmp")}},
    };
    for (const auto& c : cases) {
        // All sizes are zero, so no data has to follow the names.
        QList<qint32> sizes(c.names.size(), 0);
        TSkinReader r;
        ASSERT_TRUE(load(r, container(20000, {}, c.list, sizes, {}))) << c.name;
        EXPECT_EQ(r.names(), c.names) << c.name;
        EXPECT_EQ(r.count(), c.names.size()) << c.name;
    }
}

// The names lower-case to a duplicate "tab.bmp"; the sizes 2, 0, 3 and 1 split "BBiniT" into "BB",
// "", "ini" and "T".
TEST(SkinContainer, EntriesAreFoundByName)
{
    TSkinReader r;
    ASSERT_TRUE(load(r, container(20000, {}, "Buttons.bmp\r\nTab.bmp\r\nsteel-grey.ini\r\ntab.bmp\r\n",
                                  {2, 0, 3, 1}, "BBiniT")));
    EXPECT_EQ(r.sizes(), QList<qint32>({2, 0, 3, 1}));
    EXPECT_EQ(r.data(), "BBiniT");
    EXPECT_EQ(r.ExtractEntry("BUTTONS.bmp"), "BB");
    EXPECT_EQ(r.ExtractEntry("Tab.bmp"), "") << "first equal name wins, even when empty";
    EXPECT_EQ(r.ExtractEntry("missing.bmp"), "");

    QString name = "unchanged";
    // The search is a substring match over the lower-cased names, and name is set to the matching
    // entry's name.
    EXPECT_EQ(r.ExtractEntryContaining(".ini", name), "ini");
    EXPECT_EQ(name, "steel-grey.ini");
    name = "unchanged";
    // On no match, name is left as it was.
    EXPECT_EQ(r.ExtractEntryContaining(".INI", name), "") << "the text is not lower-cased";
    EXPECT_EQ(name, "unchanged");
}

TEST(SkinContainer, InconsistentContainersAreRefused)
{
    QByteArray manyNames;
    for (int i = 0; i < 1002; ++i)
        manyNames += "n\r\n";
    // Each "n\r\n" is three bytes, so this keeps exactly 1001 names; 1001 is accepted and 1002
    // refused.
    const QByteArray names1001 = manyNames.left(3 * 1001);
    const struct {
        const char* name;
        QByteArray container;
        bool ok;
    } cases[] = {
        {"1001 names", container(20000, {}, names1001, QList<qint32>(1001, 0), {}), true},
        {"1002 names", container(20000, {}, manyNames, QList<qint32>(1002, 0), {}), false},
        {"negative size", container(20000, {}, "a\r\nb\r\n", {-1, 2}, "x"), false},
        {"sizes past the data", container(20000, {}, "a\r\nb\r\n", {2, 2}, "abc"), false},
        {"sizes overflowing 32 bits", container(20000, {}, "a\r\nb\r\n", {0x7FFFFFFF, 0x7FFFFFFF}, "abc"),
         false},
        {"size table cut short", container(20000, {}, "a\r\nb\r\n", {1}, {}), false},
        {"negative name list length", container(20000, {}, "a\r\n", {1}, "x", -5), false},
        {"name list past the end", container(20000, {}, "a\r\n", {}, {}, 100), false},
        {"version block cut short", container(30000, QByteArray(10, 'b'), {}, {}, {}), false},
        {"header cut short", QByteArray("\x20\x4E\x00\x00\x00\x00", 6), false},
        {"empty container", {}, false},
        {"data beyond the entries kept", container(20000, {}, "a\r\n", {1}, "xyz"), true},
    };
    for (const auto& c : cases) {
        TSkinReader r;
        EXPECT_EQ(load(r, c.container), c.ok) << c.name;
        if (!c.ok) {
            // A refused container leaves no entries behind.
            EXPECT_EQ(r.count(), 0) << c.name;
        }
    }
}

TEST(SkinContainer, ARefusedLoadDropsTheEntriesOfAnEarlierOne)
{
    TSkinReader r;
    ASSERT_TRUE(load(r, container(20000, {}, "a.bmp\r\n", {1}, "x")));
    // The refused load also clears what the earlier good one held.
    EXPECT_FALSE(load(r, container(80000, {}, "a.bmp\r\n", {1}, "x")));
    EXPECT_EQ(r.count(), 0);
    EXPECT_TRUE(r.ExtractEntry("a.bmp").isEmpty());
}

TEST(SkinContainer, WriterOutputReadsBack)
{
    const QList<skinpack::SkinEntry> entries = {
        {"Buttons.bmp", "BM12"}, {"empty.bmp", {}}, {"steel-grey.ini", "[A]"}};
    for (qint32 version : {20000, 30000, 40000, 50000, 60000, 70000}) {
        // Every known version is written and read back, including the empty entry.
        const auto c = skinpack::WriteContainer(entries, version);
        ASSERT_TRUE(c.has_value()) << version;
        TSkinReader r;
        ASSERT_TRUE(load(r, *c)) << version;
        EXPECT_EQ(r.names(), QStringList({"buttons.bmp", "empty.bmp", "steel-grey.ini"}));
        EXPECT_EQ(r.ExtractEntry("Buttons.bmp"), "BM12");
        EXPECT_EQ(r.ExtractEntry("steel-grey.ini"), "[A]");
    }
    EXPECT_FALSE(skinpack::WriteContainer(entries, 80000).has_value());
    // The writer refuses an unknown version, a name holding a line end, an empty name, and a name
    // with a character outside Latin-1.
    EXPECT_FALSE(skinpack::WriteContainer({{"two\r\nlines", "x"}}).has_value());
    EXPECT_FALSE(skinpack::WriteContainer({{"", "x"}}).has_value());
    EXPECT_FALSE(skinpack::WriteContainer({{QString::fromUtf8("\u4E2D.bmp"), "x"}}).has_value());
}
