/*
 * Checks ImageHeaderSize, which takes the leading bytes of a file and its name and is expected to
 * return the image size from the header, or QSize(0, 0) when the extension is unknown or the bytes
 * are not a well-formed header of the format that extension names. Small integer encoders feed
 * builders for PNG, JPEG, BMP, TIFF and GIF headers. The first test pairs built buffers with file
 * names and expected sizes. The second cuts good headers at every length and accepts only zero or
 * the full size.
 */
#include "dialogs/image_header.h"

#include <gtest/gtest.h>
#include <initializer_list>

using namespace dialogs;

namespace
{

QByteArray bytes(std::initializer_list<int> list)
{
    // static_cast<char> keeps the low eight bits, so each value from 0 to 255 gives exactly one
    // byte.
    QByteArray b;
    for (int v : list)
        b.append(static_cast<char>(v));
    return b;
}

QByteArray be32(quint32 v)
{
    // Most significant byte first: be32(0x12345) gives 00 01 23 45.
    return bytes({int(v >> 24), int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF)});
}
QByteArray le16(quint32 v)
{
    return bytes({int(v & 0xFF), int((v >> 8) & 0xFF)});
}
QByteArray le32(quint32 v)
{
    // Low half first, so le32(54) gives 36 00 00 00.
    return le16(v & 0xFFFF) + le16(v >> 16);
}

QByteArray png(quint32 w, quint32 h)
{
    // Signature, then a 13-byte IHDR chunk with big-endian width and height and five more bytes,
    // and no CRC: 29 bytes in all, so left(23) stops three bytes into the height.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + be32(13) + "IHDR" + be32(w) + be32(h) +
           bytes({8, 6, 0, 0, 0});
}

QByteArray jpegSof(int code, int w, int h)
{
    // Ten bytes whose declared length is 0x11, with height before width, both big-endian; left(7)
    // keeps the height but drops the width.
    return bytes({0xFF, code, 0x00, 0x11, 8, h >> 8, h & 0xFF, w >> 8, w & 0xFF, 3});
}
const QByteArray kSoi = bytes({0xFF, 0xD8});
const QByteArray kApp0 = bytes({0xFF, 0xE0, 0x00, 0x06, 'J', 'F', 'I', 'F'});

QByteArray bmp(quint32 headerSize, QByteArray dims)
{
    // The dimensions start at byte 18, after the magic, three 32-bit fields and the header size,
    // so with a 40-byte header left(25) cuts the last height byte.
    return QByteArray("BM") + le32(1000) + le32(0) + le32(54) + le32(headerSize) + dims +
           QByteArray(20, '\0');
}

QByteArray tiffEntry(int tag, int type, quint32 value)
{
    // One 12-byte directory entry with a count of 1.
    return le16(tag) + le16(type) + le32(1) + le32(value);
}

QByteArray gif(int packed, QByteArray table, int w, int h)
{
    // The screen size of 300 by 200 is never the expected result; the size comes from the
    // descriptor after the comma. With no table the width starts at byte 18, so left(19) cuts it.
    return QByteArray("GIF89a") + le16(300) + le16(200) + bytes({packed, 0, 0}) + table + QByteArray(",") +
           le16(0) + le16(0) + le16(w) + le16(h) + bytes({0});
}

struct Case {
    const char* name;
    QByteArray data;
    const char* file;
    QSize size;
};

} // namespace

TEST(ImageHeader, SizesFromHeadersAndMalformedHeadersGiveZero)
{
    const QSize zero(0, 0);
    // Extensions match regardless of case. Only the low 16 bits count: 70000 expects 70000 &
    // 0xFFFF = 4464. A BMP height of -8 gives 8, but 0x80000000 has no positive magnitude and
    // gives zero. Packed 0x81 declares a 4-colour, 12-byte table whose last byte is a comma, so
    // the table must be skipped by its size. Packed 0x87 declares 768 bytes, past the end.
    const Case cases[] = {
        // PNG: width and height of the header chunk, low 16 bits.
        {"png", png(300, 20), "a.png", {300, 20}},
        {"png low 16 bits", png(0x12345, 7), "a.PNG", {0x2345, 7}},
        {"png truncated", png(300, 20).left(23), "a.png", zero},
        {"png bad signature", QByteArray("\x89PNX\r\n\x1a\n", 8) + png(1, 1).mid(8), "a.png", zero},
        // JPEG: markers walked up to the frame header.
        {"jpeg baseline", kSoi + kApp0 + jpegSof(0xC0, 64, 32), "a.jpg", {64, 32}},
        {"jpeg progressive, .jpeg", kSoi + kApp0 + jpegSof(0xC2, 640, 480), "b.JPEG", {640, 480}},
        {"jpeg stand-alone and fill bytes",
         kSoi + bytes({0xFF, 0xD3, 0xFF}) + jpegSof(0xC1, 5, 6),
         "a.jpg",
         {5, 6}},
        {"jpeg segment length 0", kSoi + bytes({0xFF, 0xE1, 0x00, 0x00}) + jpegSof(0xC0, 1, 1), "a.jpg",
         zero},
        {"jpeg segment length 1", kSoi + bytes({0xFF, 0xE1, 0x00, 0x01}) + jpegSof(0xC0, 1, 1), "a.jpg",
         zero},
        {"jpeg segment past the end", kSoi + bytes({0xFF, 0xE1, 0x7F, 0xFF}), "a.jpg", zero},
        {"jpeg frame header cut", kSoi + jpegSof(0xC0, 64, 32).left(7), "a.jpg", zero},
        {"jpeg garbage between markers", kSoi + bytes({0x12, 0x34}) + jpegSof(0xC0, 1, 1), "a.jpg", zero},
        {"jpeg without start marker", kApp0 + jpegSof(0xC0, 64, 32), "a.jpg", zero},
        {"jpeg without frame header", kSoi + kApp0, "a.jpg", zero},
        // BMP: info header, or the old core header.
        {"bmp", bmp(40, le32(16) + le32(8)), "a.bmp", {16, 8}},
        {"bmp top-down", bmp(40, le32(16) + le32(quint32(-8))), "a.bmp", {16, 8}},
        {"bmp low 16 bits", bmp(40, le32(70000) + le32(3)), "a.bmp", {70000 & 0xFFFF, 3}},
        {"bmp core header", bmp(12, le16(5) + le16(7)), "a.bmp", {5, 7}},
        {"bmp negative width", bmp(40, le32(quint32(-16)) + le32(8)), "a.bmp", zero},
        {"bmp height without magnitude", bmp(40, le32(16) + le32(0x80000000u)), "a.bmp", zero},
        {"bmp truncated", bmp(40, le32(16) + le32(8)).left(25), "a.bmp", zero},
        {"bmp bad magic", QByteArray("XM") + bmp(40, le32(16) + le32(8)).mid(2), "a.bmp", zero},
        // TIFF: tags 256 and 257 of the first directory.
        {"tiff",
         QByteArray("II*\0", 4) + le32(8) + le16(2) + tiffEntry(256, 3, 100) + tiffEntry(257, 4, 50),
         "a.tif",
         {100, 50}},
        {"tiff directory later, .tiff",
         QByteArray("II*\0", 4) + le32(12) + le32(0) + le16(3) + tiffEntry(254, 4, 0) + tiffEntry(257, 3, 9) +
             tiffEntry(256, 3, 11),
         "a.tiff",
         {11, 9}},
        {"tiff directory past the end", QByteArray("II*\0", 4) + le32(0xFFFFFF00u) + le16(0), "a.tif", zero},
        {"tiff entry count past the end", QByteArray("II*\0", 4) + le32(8) + le16(500) + tiffEntry(256, 3, 1),
         "a.tif", zero},
        {"tiff without height", QByteArray("II*\0", 4) + le32(8) + le16(1) + tiffEntry(256, 3, 100), "a.tif",
         zero},
        {"tiff big-endian", QByteArray("MM\0*", 4) + be32(8), "a.tif", zero},
        // GIF: the first image descriptor after the colour table.
        {"gif", gif(0, {}, 10, 12), "a.gif", {10, 12}},
        {"gif colour table holding a comma", gif(0x81, QByteArray(11, '\0') + ",", 7, 9), "a.gif", {7, 9}},
        {"gif descriptor cut", gif(0, {}, 10, 12).left(19), "a.gif", zero},
        {"gif colour table past the end", gif(0x87, {}, 10, 12), "a.gif", zero},
        {"gif without descriptor", QByteArray("GIF89a") + le16(1) + le16(1) + bytes({0, 0, 0}), "a.gif",
         zero},
        // Other names.
        {"unknown extension", png(300, 20), "a.dat", zero},
        {"no extension", png(300, 20), "png", zero},
        {"format by extension only", png(300, 20), "a.bmp", zero},
        {"empty", QByteArray(), "a.png", zero},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ImageHeaderSize(c.data, QString::fromLatin1(c.file)), c.size) << c.name;
}

TEST(ImageHeader, EveryPrefixOfAGoodHeaderIsReadSafely)
{
    // Each sample describes a 3 by 4 image; the GIF one carries the full 12-byte table that packed
    // 0x81 declares.
    const QByteArray samples[] = {
        png(3, 4),
        kSoi + kApp0 + jpegSof(0xC0, 3, 4),
        bmp(40, le32(3) + le32(4)),
        QByteArray("II*\0", 4) + le32(8) + le16(2) + tiffEntry(256, 3, 3) + tiffEntry(257, 3, 4),
        gif(0x81, QByteArray(12, '\0'), 3, 4),
    };
    const char* names[] = {"a.png", "a.jpg", "a.bmp", "a.tif", "a.gif"};
    for (int i = 0; i < 5; ++i) {
        const QByteArray& whole = samples[i];
        EXPECT_EQ(ImageHeaderSize(whole, QString::fromLatin1(names[i])), QSize(3, 4)) << names[i];
        // Every prefix, from empty to one byte short, must give zero or the full size, never a
        // partly read value.
        for (qsizetype n = 0; n < whole.size(); ++n) {
            const QSize s = ImageHeaderSize(whole.left(n), QString::fromLatin1(names[i]));
            EXPECT_TRUE(s == QSize(0, 0) || s == QSize(3, 4)) << names[i] << " cut at " << n;
        }
    }
}
