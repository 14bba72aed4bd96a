/*
 * Tests TQuickIni reading INI text: string lookups under the section and key rules, integer
 * parsing, the section list and kept lines, the static line helpers, and loading from a stream.
 * ini loads the bytes into a fresh reader, so each case starts from its own text alone.
 */
#include "skin/quick_ini.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace
{

using skin::TQuickIni;

TQuickIni ini(const QByteArray& text)
{
    TQuickIni i;
    i.LoadFromBytes(text);
    return i;
}

} // namespace

TEST(SkinIni, ReadsStringsByTheDescriptionRules)
{
    // Beyond a missing key, the cases expect the default for an empty value. Only the first [S]
    // section is searched, and a line like "[T] x" does not end the section. The NUL case needs
    // its explicit length 14 so the NUL stays in the QByteArray.
    const struct {
        const char* name;
        QByteArray text;
        const char* section;
        const char* key;
        const char* expected; // default is "def"
    } cases[] = {
        {"section case ignored", "[buttons]\nBitmap=b.bmp\n", "Buttons", "Bitmap", "b.bmp"},
        {"key case ignored", "[Buttons]\nRightwidth=8\n", "Buttons", "RightWidth", "8"},
        {"first line wins even when empty", "[S]\nTrans=\nTrans=1\n", "S", "Trans", "def"},
        {"comment line dropped", "[S]\n;Trans=1\n", "S", "Trans", "def"},
        {"indented comment dropped", "[S]\n   ;Trans=1\nTrans=2\n", "S", "Trans", "2"},
        {"blanks around key, sign and value", "[S]\n  Trans  =  1  \n", "S", "trans", "1"},
        {"tabs and control characters trimmed", "[S]\n\tk=\tv\x01\n", "S", "k", "v"},
        {"value keeps later signs", "[S]\nk=a=b\n", "S", "k", "a=b"},
        {"CR, LF and CR LF line ends", "[S]\ra=1\r\nk=2\nz=3", "S", "k", "2"},
        {"NUL ends the text", QByteArray("[S]\nk=1\0\nz=2\n", 14), "S", "z", "def"},
        {"duplicate section: only the first searched", "[S]\na=1\n[S]\nk=2\n", "S", "k", "def"},
        {"stops at the next section", "[S]\na=1\n[T]\nk=2\n", "S", "k", "def"},
        {"lines before the first section never read", "k=1\n[S]\n", "S", "k", "def"},
        {"missing section", "[S]\nk=1\n", "T", "k", "def"},
        {"line without sign has no key", "[S]\nk\nk=5\n", "S", "k", "5"},
        {"blanks inside brackets are part of the name", "[ S ]\nk=1\n", "S", "k", "def"},
        {"the same blanks find it", "[ S ]\nk=1\n", " S ", "k", "1"},
        {"a header with text after it is no header", "[S]\n[T] x\nk=1\n", "S", "k", "1"},
        {"empty text", "", "S", "k", "def"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ini(c.text).ReadString(c.section, c.key, "def"), QString::fromLatin1(c.expected)) << c.name;
}

TEST(SkinIni, ReadsIntegers)
{
    // Hex takes 0x, 0X or $, and $FFFFFFFF reads as the bit pattern -1. Yet $100000000, decimal
    // 2147483648, trailing text and a lone prefix or sign all give -7. A minus may come before $
    // but not after 0x.
    const struct {
        const char* value;
        qint32 expected; // default is -7
    } cases[] = {
        {"31", 31},
        {"0x1F", 31},
        {"0X1f", 31},
        {"$1F", 31},
        {"0x", -7},
        {"abc", -7},
        {"", -7},
        {"-12", -12},
        {"+12", 12},
        {"$FFFFFFFF", -1},
        {"2147483647", 2147483647},
        {"2147483648", -7},
        {"-2147483648", static_cast<qint32>(0x80000000)},
        {"$100000000", -7},
        {"12x", -7},
        {"1 2", -7},
        {"$", -7},
        {"-", -7},
        {"-$10", -16},
        {"0x-1", -7},
    };
    for (const auto& c : cases) {
        // The value is the whole line after "k=", so trailing text such as "12x" reaches the
        // parser.
        const TQuickIni i = ini(QByteArray("[S]\nk=") + c.value + "\n");
        EXPECT_EQ(i.ReadInteger("S", "k", -7), c.expected) << c.value;
    }
}

TEST(SkinIni, ListsSectionsAndKeepsLines)
{
    const TQuickIni i =
        ini("; skin\n[TitlebarSkin]\nSkinName=steel-GREY\n\n[ Colours ]\n[Buttons]\n[buttons]\n");
    // ReadSections lists "[ Colours ]" as Colours and keeps both Buttons spellings; the comment
    // line and blank line are not among lines().
    EXPECT_EQ(i.ReadSections(), QStringList({"TitlebarSkin", "Colours", "Buttons", "buttons"}));
    EXPECT_EQ(i.lines(), QStringList({"[TitlebarSkin]", "SkinName=steel-GREY", "[ Colours ]", "[Buttons]",
                                      "[buttons]"}));
    EXPECT_EQ(i.FindSection("titlebarskin"), 0);
    // FindSection returns an index into lines(): "[Buttons]" sits at 3 after [TitlebarSkin],
    // SkinName and [ Colours ], and the first of the two Buttons headers wins.
    EXPECT_EQ(i.FindSection("BUTTONS"), 3);
    // Lookup compares the name with its blanks, so the trimmed name misses "[ Colours ]".
    EXPECT_EQ(i.FindSection("Colours"), -1);
    EXPECT_EQ(i.ReadString("TitlebarSkin", "SkinName", {}), "steel-GREY");
}

TEST(SkinIni, LineHelpers)
{
    const struct {
        const char* line;
        const char* key;
        const char* valueOfKeyK;
        bool section;
    } cases[] = {
        {" K = v ", "k", "v", false}, {"k=", "k", "", false},    {"noequals", "", "", false},
        {"=v", "", "", false},        {"[S]", "", "", true},     {" [S] ", "", "", true},
        {"[S", "", "", false},        {"[k=1]", "[k", "", true}, {"", "", "", false},
    };
    for (const auto& c : cases) {
        // KeyOfLine trims and lowercases, so " K = v " gives k; "[k=1]" is both a section line and
        // a line with key "[k".
        EXPECT_EQ(TQuickIni::KeyOfLine(c.line), QString::fromLatin1(c.key)) << c.line;
        EXPECT_EQ(TQuickIni::ValueOfLine(c.line, "k"), QString::fromLatin1(c.valueOfKeyK)) << c.line;
        EXPECT_EQ(TQuickIni::IsSectionLine(c.line), c.section) << c.line;
    }
    // An empty wanted key matches nothing, even though k=1 has a value.
    EXPECT_EQ(TQuickIni::ValueOfLine("k=1", ""), "") << "empty wanted key";
}

TEST(SkinIni, LoadsFromTheStreamPosition)
{
    QBuffer buffer;
    buffer.setData("[Skip]\nk=0\n[S]\nk=1\n");
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    // "[Skip]\nk=0\n" is 11 bytes, so loading starts at "[S]" and the skipped section is never
    // seen.
    buffer.seek(11);
    TQuickIni i;
    i.LoadFromStream(&buffer);
    EXPECT_EQ(i.ReadSections(), QStringList({"S"}));
    i.LoadFromStream(nullptr);
    EXPECT_EQ(i.ReadInteger("S", "k", 0), 1) << "a null stream changes nothing";
    i.LoadFromBytes("[T]\n");
    EXPECT_EQ(i.ReadSections(), QStringList({"T"})) << "a new load replaces the text";
}
