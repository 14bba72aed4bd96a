/*
 * Checks the text grid standing for a card image, and its dump file format. Cells are addressed
 * column first, row second, both from 1; row and column 0 hold $00 to $0F headers, so cell (c, r)
 * is byte (r - 1) * 16 + (c - 1). image() parses the cells back to bytes and refuses the grid,
 * naming a bad cell by row and column. toText and LoadDump write and read the semicolon-separated
 * dump, and ShowChecksum labels the check of block 0x10.
 */
#include "cards/card_memory.h"

#include "cards/client_card.h"

#include "print_helpers.h"

#include <gtest/gtest.h>

using namespace cards;

namespace
{

// Each byte equals its own address, so any cell's expected text is its offset.
CardMemory counting()
{
    CardMemory m{};
    for (int i = 0; i < kCardSize; ++i)
        m[std::size_t(i)] = quint8(i);
    return m;
}

// A fresh grid has an empty corner, $ headers and 0 in every cell, which parse to a zeroed image.
TEST(CardGrid, ClearedGrid)
{
    const CardGrid g;
    EXPECT_EQ(g.cell(0, 0), QString());
    EXPECT_EQ(g.cell(1, 0), q("$00"));
    EXPECT_EQ(g.cell(16, 0), q("$0F"));
    EXPECT_EQ(g.cell(0, 16), q("$0F"));
    EXPECT_EQ(g.cell(5, 7), q("0"));
    EXPECT_EQ(g.image(), CardMemory{});
}

TEST(CardGrid, ImageCells)
{
    CardGrid g;
    g.setImage(counting());
    EXPECT_EQ(g.cell(1, 1), q("00"));
    EXPECT_EQ(g.cell(4, 3), q("23")); // byte (3 - 1) * 16 + (4 - 1)
    EXPECT_EQ(g.cell(16, 16), q("FF"));
    EXPECT_EQ(g.image(), counting());

    // A cell takes trimmed hex up to FF with no sign or $. A refusal names the zero-based hex row
    // and column, so cell (3, 2) is row $01, column $02 and byte 0x12.
    struct Case {
        const char* cell;
        int value; // -1: refused
    } cases[] = {{"7", 7},   {"0a", 10}, {" FF ", 255}, {"1FF", -1},
                 {"XY", -1}, {"", -1},   {"-1", -1},    {"$1", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell);
        CardGrid h;
        h.setCell(3, 2, q(c.cell));
        QString error;
        const auto image = h.image(&error);
        EXPECT_EQ(image.has_value(), c.value >= 0);
        if (image)
            EXPECT_EQ((*image)[0x12], c.value);
        else
            EXPECT_EQ(error, q("ligne $01, colonne $02 : \"") + q(c.cell) + q("\""));
    }
}

TEST(CardGrid, Fills)
{
    CardGrid g;
    g.fill(0xFF);
    CardMemory ff;
    ff.fill(0xFF);
    EXPECT_EQ(g.image(), ff);
    EXPECT_EQ(g.cell(1, 0), q("$00")); // headers stay
    // Random values are 0 to 254: never FF, even from a source giving 254 and 255.
    int n = 0;
    // The source alternates 254 and 255, so a fill that passed 255 through would leave FF cells.
    g.fillRandom([&n] { return quint8(254 + (n++ % 2)); });
    const auto image = g.image();
    ASSERT_TRUE(image);
    for (quint8 v : *image)
        EXPECT_NE(v, 0xFF);
}

// The text starts with the header row, and loading then saving again reproduces the same bytes.
TEST(CardDump, SavedAndLoadedIsIdentical)
{
    CardGrid g;
    g.setImage(counting());
    const QByteArray text = g.toText();
    EXPECT_TRUE(text.startsWith(";$00;$01;"));
    EXPECT_EQ(text.count("\r\n"), kGridSide);
    const auto back = LoadDump(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->image(), counting());
    EXPECT_EQ(back->toText(), text);
    // Quoted cells and LF line ends read too.
    QByteArray quoted = text;
    quoted.replace("\r\n", "\n");
    // Only the last row ends in FF, so this quotes the final cell just before a line end.
    quoted.replace(";FF\n", ";\"FF\"\n");
    EXPECT_EQ(LoadDump(quoted)->image(), counting());
}

TEST(CardDump, NotOneCardRefused)
{
    CardGrid g;
    g.setImage(counting());
    const QByteArray text = g.toText();
    QByteArray badCell = text;
    badCell.replace(";23;", ";XY;");
    QByteArray shortRow = text;
    shortRow.replace(";23;", ";");
    // Each entry breaks one rule: wrong size, not the grid's text, truncation, an extra row, a bad
    // cell, a short row, more than kMaxDumpFile bytes, or an unclosed quote. All fail with the
    // same leading message.
    const QList<QByteArray> files = {
        QByteArray(),
        QByteArray(255, 'a'),
        QByteArray(kCardSize, 'a'), // 256 bytes are not the grid's text
        QByteArray(257, 'a'),
        text.left(text.size() - 60),
        text + "1;2;3\r\n",
        badCell,
        shortRow,
        QByteArray(kMaxDumpFile + 1, ';'),
        QByteArray("\"unclosed;") + text,
    };
    for (const QByteArray& f : files) {
        SCOPED_TRACE(f.left(40).toStdString());
        QString error;
        EXPECT_FALSE(LoadDump(f, &error));
        EXPECT_TRUE(error.startsWith(q("Fichier refusé, ce n'est pas une carte")));
    }
}

// ShowChecksum compares byte 0x1F with CheckByte of 0x10 to 0x1E. A mismatch gives the expected
// byte as the hint, and a CC at 0x0F or 0x2F blanks the label.
TEST(CardGrid, BlockCheckLabel)
{
    auto withBlock = [](quint8 last) {
        CardMemory m{};
        for (int i = 0x10; i <= 0x1E; ++i)
            m[std::size_t(i)] = quint8(i);
        m[0x1F] = last;
        return m;
    };
    QByteArray block;
    for (int i = 0x10; i <= 0x1E; ++i)
        block.append(char(i));
    const quint8 good = CheckByte(block);
    EXPECT_EQ(ShowChecksum(withBlock(good)).text, q("chk ok"));
    EXPECT_EQ(ShowChecksum(withBlock(good)).hint, QString());
    const BlockCheck bad = ShowChecksum(withBlock(quint8(good + 1)));
    EXPECT_EQ(bad.text, q("err chk"));
    EXPECT_EQ(bad.hint, q("$") + CellText(good));
    CardMemory marked = withBlock(good + 1);
    marked[0x0F] = 0xCC;
    EXPECT_EQ(ShowChecksum(marked).text, QString());
    marked = withBlock(good + 1);
    marked[0x2F] = 0xCC;
    EXPECT_EQ(ShowChecksum(marked).text, QString());
}

TEST(CardDump, Path)
{
    // The file name is dump- followed by the time as hhmm.
    EXPECT_EQ(DumpPath(q("/home/t/Desktop"), QTime(9, 5)), q("/home/t/Desktop/dump-0905.txt"));
}

} // namespace
