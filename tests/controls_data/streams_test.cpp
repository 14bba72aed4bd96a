// Stream helpers: short texts, sized entries, string lists, BMP files, WAVE
// headers and container headers.
#include "controls/ctl_lists.h"
#include "controls/ctl_streams.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include "le_bytes.h"

using namespace ctl;

namespace
{

// Runs the writer against an in-memory write-only buffer and hands back every byte it wrote, so
// each test can compare exact output without touching the disk.
template <typename F> QByteArray written(F&& write)
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    write(out);
    return out.data();
}

// Wraps bytes in a read-only QBuffer that is opened at once, so the readers under test start at
// position 0.
struct Reader {
    explicit Reader(const QByteArray& data)
    {
        buffer.setData(data);
        buffer.open(QIODevice::ReadOnly);
    }
    QBuffer buffer;
};

// Reads a 32-bit little-endian field at byte offset at; the BMP checks below use it at the
// standard header offsets 2, 10, 14, 18, 22 and 34.
quint32 le32At(const QByteArray& b, int at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}
quint16 le16At(const QByteArray& b, int at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}

// Gives each pixel a different colour from its coordinates, so a round trip that swaps rows,
// columns or channels changes the image and fails the comparison.
QImage colourImage(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(x * 40 % 256, y * 60 % 256, (x + y) * 20 % 256));
    return img;
}

// Builds a minimal WAVE file in which any of the three tags can be swapped for a wrong one, so
// each rejection case differs from the valid header in one tag only.
QByteArray waveHeader(const char* riff = "RIFF", const char* wave = "WAVE", const char* fmt = "fmt ")
{
    QByteArray h;
    // The RIFF size is written as 36 + 4 = 40, which the RiffSize check in
    // WaveCheckFindsTheFourTags reads back.
    h += riff + int32(36 + 4) + wave + fmt + int32(16);
    h += QByteArray::fromHex("0100"
                             "0200"
                             "44ac0000"
                             "10b10200"
                             "0400"
                             "1000");
    // A data chunk of 4 zero bytes follows, which matches the 4 extra bytes counted in the RIFF
    // size.
    h += "data" + int32(4) + QByteArray(4, '\0');
    return h;
}

} // namespace

TEST(Streams, ShortTextIsCutTo255Bytes)
{
    const QString longText(300, QLatin1Char('x'));
    const struct {
        QString text;
        QString back;
        int size;
    } cases[] = {
        {QString(), QString(), 1},
        {QStringLiteral("Lecteur é"), QStringLiteral("Lecteur é"), 1 + 9},
        {longText, longText.left(255), 256},
    };
    for (const auto& c : cases) {
        const QByteArray b = written([&](QIODevice& d) { WriteShortText(d, c.text); });
        EXPECT_EQ(b.size(), c.size);
        Reader r(b);
        EXPECT_EQ(ReadShortText(r.buffer), c.back);
    }
    // The length byte claims 5 bytes but only 2 follow, so the read must throw instead of
    // returning a short text.
    Reader cut(QByteArray("\x05"
                          "ab"));
    EXPECT_THROW((void)ReadShortText(cut.buffer), ECTLStreamError);
}

TEST(Streams, SizedEntryCountIsCheckedAgainstTheBytesLeft)
{
    const QByteArray good = written([](QIODevice& d) { WriteSizedEntry(d, "payload"); });
    EXPECT_EQ(good, int32(7) + "payload");
    Reader r(good);
    EXPECT_EQ(ReadSizedEntry(r.buffer), QByteArray("payload"));
    // Each bad entry has a count that the bytes left cannot hold: 8 for 7 bytes, a negative count,
    // the largest count with no data, and a lone byte too short to hold the count.
    for (const QByteArray& bad :
         {int32(8) + "payload", int32(-1) + "payload", int32(INT32_MAX), QByteArray("\x01")}) {
        Reader b(bad);
        EXPECT_THROW((void)ReadSizedEntry(b.buffer), ECTLStreamError);
    }
}

TEST(Streams, StringListEntryRoundTripsCompressedOrNot)
{
    const QStringList lines = {QStringLiteral("première ligne"), QString(), QStringLiteral("troisième")};
    const QByteArray plain = written([&](QIODevice& d) { WriteStringListEntry(d, lines, false); });
    // Lines are joined with CR LF, the last one included, and each é becomes one byte; the empty
    // middle line shows as two CR LF pairs in a row.
    const QByteArray text = "premi\xe8re ligne\r\n\r\ntroisi\xe8me\r\n";
    EXPECT_EQ(plain, int32(text.size()) + text);
    for (bool compressed : {false, true}) {
        Reader r(written([&](QIODevice& d) { WriteStringListEntry(d, lines, compressed); }));
        EXPECT_EQ(ReadStringListEntry(r.buffer, compressed), lines);
        // No bytes may be left over, so the count written must match exactly what the reader
        // takes, compressed or not.
        EXPECT_EQ(BytesLeft(r.buffer), 0);
    }
    // CR, LF and CR LF each end a line, so a CR LF pair gives one break, not two.
    EXPECT_EQ(SplitLines(QStringLiteral("a\rb\nc\r\nd")), QStringList({"a", "b", "c", "d"}));
}

TEST(Streams, BmpHeaderFollowsTheColourCount)
{
    const QImage img = colourImage(5, 3);
    const struct {
        int colours;
        int bits;
    } cases[] = {{2, 1}, {16, 4}, {256, 8}, {65536, 24}, {-1, 24}, {0, 24}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.colours);
        const QByteArray bmp = BuildBmpFile(img, c.colours);
        // The palette holds 4 bytes for each of 2^bits entries: 8 bytes at 1 bit, 64 at 4 and 1024
        // at 8; 24-bit files have none.
        const int table = c.bits == 24 ? 0 : 4 << c.bits;
        // Rows are padded to whole 32-bit words: at width 5 this gives 4 bytes at 1 or 4 bits, 8
        // bytes at 8 bits and 16 bytes at 24 bits (15 rounded up).
        const int row = ((5 * c.bits + 31) / 32) * 4;
        EXPECT_EQ(le16At(bmp, 0), 0x4D42);
        EXPECT_EQ(le32At(bmp, 2), quint32(bmp.size()));
        // The pixel data starts after the 14-byte file header, the 40-byte info header and the
        // palette.
        EXPECT_EQ(le32At(bmp, 10), quint32(14 + 40 + table));
        EXPECT_EQ(le32At(bmp, 14), 40u);
        EXPECT_EQ(le32At(bmp, 18), 5u);
        EXPECT_EQ(le32At(bmp, 22), 3u);
        EXPECT_EQ(le16At(bmp, 26), 1);
        EXPECT_EQ(le16At(bmp, 28), c.bits);
        EXPECT_EQ(le32At(bmp, 34), quint32(3 * row));
        EXPECT_EQ(bmp.size(), 14 + 40 + table + 3 * row);
        const QImage back = LoadBmpFile(bmp);
        EXPECT_EQ(back.size(), img.size());
    }
}

TEST(Streams, OwnFormKeepsTheAlphaOfA32BitBitmap)
{
    QImage img(3, 2, QImage::Format_ARGB32);
    const QRgb pixels[] = {qRgba(255, 0, 0, 255), qRgba(0, 255, 0, 128),  qRgba(0, 0, 255, 0),
                           qRgba(10, 20, 30, 40), qRgba(50, 60, 70, 200), qRgba(80, 90, 100, 255)};
    for (int i = 0; i < 6; ++i)
        img.setPixel(i % 3, i / 3, pixels[i]);
    // Code -1 gives a 32-bit file for this ARGB32 image, where the RGB32 image in the previous
    // test got 24 bits.
    const QByteArray own = BuildBmpFile(img, -1);
    EXPECT_EQ(le16At(own, 28), 32);
    // 14 + 40 + 2 rows × 3 pixels × 4 bytes = 78; rows of 12 bytes need no padding and there is no
    // palette.
    EXPECT_EQ(own.size(), 14 + 40 + 2 * 3 * 4);
    const QImage back = LoadBmpFile(own);
    ASSERT_TRUE(back.hasAlphaChannel());
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(back.pixel(i % 3, i / 3), pixels[i]) << i;
    // Any other code writes 24 bits: the alpha is gone.
    EXPECT_EQ(le16At(BuildBmpFile(img, 0), 28), 24);
    EXPECT_FALSE(LoadBmpFile(BuildBmpFile(img, 0)).hasAlphaChannel());
}

TEST(Streams, BmpPixelsRoundTripBottomUp)
{
    const QImage img = colourImage(7, 4);
    const QByteArray bmp = BuildBmpFile(img, 65536);
    // The first row stored is the bottom one, blue first.
    const QRgb bottomLeft = img.pixel(0, 3);
    // At 24 bits there is no palette, so the first pixel starts at offset 54 = 14 + 40, and its
    // blue byte comes before its red byte at 56.
    EXPECT_EQ(uchar(bmp[54]), qBlue(bottomLeft));
    EXPECT_EQ(uchar(bmp[56]), qRed(bottomLeft));
    EXPECT_EQ(LoadBmpFile(bmp).convertToFormat(QImage::Format_RGB32), img);

    // Width 9 at 1 bit gives rows of 4 bytes, so the bits past the ninth are padding; black pixels
    // at opposite corners check both ends of both rows.
    QImage mono(9, 2, QImage::Format_RGB32);
    mono.fill(Qt::white);
    mono.setPixel(0, 0, qRgb(0, 0, 0));
    mono.setPixel(8, 1, qRgb(0, 0, 0));
    EXPECT_EQ(LoadBmpFile(BuildBmpFile(mono, 2)).convertToFormat(QImage::Format_RGB32), mono);

    // An empty image is refused with EInvalidGraphicOperation rather than producing a file.
    EXPECT_THROW((void)BuildBmpFile(QImage(), 2), EInvalidGraphicOperation);
    try {
        (void)BuildBmpFile(QImage(), -1);
    } catch (const EInvalidGraphicOperation& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Image bitmap incorrecte"));
    }
}

TEST(Streams, BmpReaderRefusesDamagedHeaders)
{
    const QByteArray good = BuildBmpFile(colourImage(4, 4), 256);
    // Copies the valid file and writes value little-endian over size bytes starting at offset at,
    // giving one damaged field per case.
    auto with = [&](int at, quint32 value, int size = 4) {
        QByteArray b = good;
        for (int i = 0; i < size; ++i)
            b[at + i] = static_cast<char>(value >> (8 * i));
        return b;
    };
    const struct {
        const char* name;
        QByteArray bmp;
    } cases[] = {
        {"cut pixel data", good.left(good.size() - 1)},
        {"cut header", good.left(40)},
        {"not BM", with(0, 0x4D41, 2)},
        {"width 0", with(18, 0)},
        {"negative width", with(18, 0xFFFFFFF0)},
        {"height 0", with(22, 0)},
        {"height beyond the data", with(22, 100000)},
        {"width beyond the data", with(18, 0x7FFFFFFF)},
        {"odd bit count", with(28, 7, 2)},
        {"run-length compressed", with(30, 1)},
        {"pixel offset beyond the file", with(10, 0x7FFFFFF0)},
    };
    EXPECT_NO_THROW((void)LoadBmpFile(good));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW((void)LoadBmpFile(c.bmp), ECTLStreamError);
    }
}

TEST(Streams, WaveCheckFindsTheFourTags)
{
    TCTLWaveHeader h;
    EXPECT_TRUE(CheckWaveData(waveHeader(), &h));
    EXPECT_EQ(h.SampleRate, 44100u);
    EXPECT_EQ(h.ChannelMode, 2);
    EXPECT_TRUE(h.Pcm);
    EXPECT_EQ(h.BlockAlign, 4);
    EXPECT_EQ(h.RiffSize, 40u);
    // A wrong RIFF, WAVE or fmt tag, or empty data, makes the check return false.
    EXPECT_FALSE(CheckWaveData(waveHeader("RIFX")));
    EXPECT_FALSE(CheckWaveData(waveHeader("RIFF", "AVI ")));
    EXPECT_FALSE(CheckWaveData(waveHeader("RIFF", "WAVE", "fmt_")));
    EXPECT_FALSE(CheckWaveData(QByteArray()));
    // A header cut to 20 bytes still has its tags but not its format fields, and this throws
    // instead of returning false.
    EXPECT_THROW((void)CheckWaveData(waveHeader().left(20)), EErrorCheckingWave);
}

TEST(Streams, ContainerHeaderChecksCountAndOffsets)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("c.iml"));
    auto file = [&](const QByteArray& bytes) {
        QFile f(name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    // The index of each magic in this list is the container type that ReadContainerHeader is
    // expected to return.
    const QByteArray magics[] = {"CTLIML30", "CTLBML30", "CTLWVL30", "CTLSLL30", "CTLGLL50", "CTLRTL50"};
    for (int t = 0; t < 6; ++t) {
        // Layout: a length byte of 8, the 8-byte magic, a count of 1 and one offset; the offset 17
        // = 1 + 8 + 4 + 4 points just past the header, at the item bytes.
        file('\x08' + magics[t] + int32(1) + int32(17) + "item");
        QList<qint32> offsets;
        qint32 count = -1;
        EXPECT_EQ(ReadContainerHeader(name, &offsets, count), t);
        EXPECT_EQ(count, 1);
        EXPECT_EQ(offsets, QList<qint32>({17}));
    }
    const QString exts[] = {"iml", "bmp", "wav", "txt", "*", "rtf"};
    for (int t = 0; t < 6; ++t) {
        EXPECT_EQ(ContainerExtension(TCTLContainerType(t), false), exts[t]);
        EXPECT_EQ(ContainerExtension(TCTLContainerType(t), true), QLatin1Char('.') + exts[t]);
    }

    qint32 count = 0;
    file("\x08"
         "CTLXXX30" +
         int32(3));
    // An unknown magic gives ctUnknown rather than an exception, and the offsets list may be null.
    EXPECT_EQ(ReadContainerHeader(name, nullptr, count), ctUnknown);
    const QByteArray iml = QByteArray(1, 8) + "CTLIML30";
    // Rejected: a negative count, a count of 1000 with one offset written, a count far beyond the
    // file size, an offset inside the 17-byte header, an offset past the 21-byte file, and a
    // header with no count.
    const QByteArray bad[] = {
        iml + int32(-1),
        iml + int32(1000) + int32(17),
        iml + int32(0x40000001),
        iml + int32(1) + int32(5) + "item",   // inside the header
        iml + int32(1) + int32(400) + "item", // past the end
        iml,
    };
    for (const QByteArray& b : bad) {
        file(b);
        QList<qint32> offsets;
        EXPECT_THROW(ReadContainerHeader(name, &offsets, count), ECTLStreamError) << b.toHex().constData();
    }
    // A missing file raises ECTLFileError, which is kept separate from the stream errors raised
    // for damaged contents.
    EXPECT_THROW(ReadContainerHeader(dir.filePath(QStringLiteral("none.iml")), nullptr, count),
                 ECTLFileError);
}

TEST(Streams, BitmapListRefusesAHugeBitmapInASmallContainer)
{
    // One bitmap item holding a 1 x 1 bitmap, then its header made to claim
    // 0x7FFFFFFF pixels a row at 1, 24 and 32 bits a pixel.
    TCTLBitmapList source;
    auto* item = new TCTLBitmapListItem;
    source.AddItem(item);
    QImage dot(1, 1, QImage::Format_RGB32);
    dot.fill(Qt::red);
    item->SetBitmap(dot);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    source.SaveToStream(out, false);
    const QByteArray good = out.data();
    // Finds the embedded bitmap file inside the saved list; the width, height and bit-count fields
    // are changed at offsets 18, 22 and 28 from its start.
    const qsizetype bmp = good.indexOf("BM");
    ASSERT_GT(bmp, 0);
    for (const quint16 bits : {1, 24, 32}) {
        // Height 1 and -1 (a top-down bitmap) plus INT32_MIN, whose magnitude does not fit in a
        // positive 32-bit value.
        for (const qint32 height : {1, -1, INT32_MIN}) {
            QByteArray bytes = good;
            bytes.replace(bmp + 18, 4, int32(0x7FFFFFFF));
            bytes.replace(bmp + 22, 4, int32(height));
            bytes[bmp + 28] = static_cast<char>(bits);
            QBuffer in;
            in.setData(bytes);
            in.open(QIODevice::ReadOnly);
            TCTLBitmapList list;
            EXPECT_THROW(list.LoadFromStream(in, false), ECTLStreamError) << bits << " " << height;
            // A failed load must leave the list empty, with no half-read item added.
            EXPECT_EQ(list.ItemCount(), 0);
        }
    }
}
