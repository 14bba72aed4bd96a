/*
 * Reads the pixel size of a JPEG, PNG, BMP, TIFF or GIF image from its leading bytes without
 * decoding the image. ImageHeaderSize chooses the parser from the file name's extension. Each
 * parser checks its signature and walks the header through bounded readers, which return nothing
 * past the end of the buffer. A missing byte, a bad signature or an unknown extension each yield
 * an empty 0x0 size instead of an error.
 */
#include "dialogs/image_header.h"

#include <QFileInfo>
#include <cstdint>
#include <cstdlib>
#include <optional>

namespace dialogs
{
namespace
{

// Bounded readers: nothing when the value does not lie wholly inside the bytes.
std::optional<uint32_t> u8(const QByteArray& b, qsizetype at)
{
    if (at < 0 || at >= b.size())
        return std::nullopt;
    return static_cast<uint8_t>(b[at]);
}

std::optional<uint32_t> be16(const QByteArray& b, qsizetype at)
{
    const auto hi = u8(b, at), lo = u8(b, at + 1);
    if (!hi || !lo)
        return std::nullopt;
    // The first byte is the high one, so bytes 01 02 give 258.
    return (*hi << 8) | *lo;
}

std::optional<uint32_t> le16(const QByteArray& b, qsizetype at)
{
    const auto lo = u8(b, at), hi = u8(b, at + 1);
    if (!hi || !lo)
        return std::nullopt;
    // The second byte is the high one, so bytes 01 02 give 513.
    return (*hi << 8) | *lo;
}

std::optional<uint32_t> le32(const QByteArray& b, qsizetype at)
{
    const auto lo = le16(b, at), hi = le16(b, at + 2);
    if (!lo || !hi)
        return std::nullopt;
    return (*hi << 16) | *lo;
}

std::optional<uint32_t> be32(const QByteArray& b, qsizetype at)
{
    const auto hi = be16(b, at), lo = be16(b, at + 2);
    if (!lo || !hi)
        return std::nullopt;
    return (*hi << 16) | *lo;
}

QSize sizeOf(std::optional<uint32_t> w, std::optional<uint32_t> h)
{
    if (!w || !h)
        return {0, 0};
    return {static_cast<int>(*w), static_cast<int>(*h)};
}

// |v| of a signed 32-bit field; the one value without a magnitude is refused.
std::optional<uint32_t> magnitude(std::optional<uint32_t> v)
{
    if (!v || *v == 0x80000000u)
        return std::nullopt;
    const auto s = static_cast<int32_t>(*v);
    return static_cast<uint32_t>(std::abs(s));
}

} // namespace

QSize PngHeaderSize(const QByteArray& bytes)
{
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    // The eight signature bytes must open the data; width and height then follow as big-endian
    // words at offsets 16 and 20.
    if (!bytes.startsWith(signature))
        return {0, 0};
    const auto w = be32(bytes, 16), h = be32(bytes, 20);
    if (!w || !h)
        return {0, 0};
    // Only the low 16 bits are kept, so a stored width of 70000 becomes 4464.
    return sizeOf(*w & 0xFFFF, *h & 0xFFFF);
}

QSize JpegHeaderSize(const QByteArray& bytes)
{
    // An absent optional compares unequal, so input shorter than two bytes also returns 0x0 here.
    if (be16(bytes, 0) != 0xFFD8u)
        return {0, 0};
    qsizetype pos = 2;
    // Walks the marker segments, each of which starts with 0xFF and a code. Fill bytes and the
    // standalone markers 01 and D0-D7 carry no length; any other segment is skipped by its
    // two-byte length, which counts itself but not the marker.
    while (pos < bytes.size()) {
        if (u8(bytes, pos) != 0xFFu)
            return {0, 0};
        const auto code = u8(bytes, pos + 1);
        if (!code)
            return {0, 0};
        if (*code == 0xFF) { // fill byte before a marker
            pos += 1;
            continue;
        }
        if (*code == 0x01 || (*code >= 0xD0 && *code <= 0xD7)) {
            pos += 2;
            continue;
        }
        // Frame headers C0 to C2 end the walk; a frame cut off before its size fields yields 0x0
        // through sizeOf.
        if (*code == 0xC0 || *code == 0xC1 || *code == 0xC2) {
            // length, precision, height, width
            const auto h = be16(bytes, pos + 5), w = be16(bytes, pos + 7);
            return sizeOf(w, h);
        }
        const auto length = be16(bytes, pos + 2);
        if (!length || *length < 2) // a length below 2 would never move on
            return {0, 0};
        // A segment length of 16 found at pos 2 moves pos to 20.
        pos += 2 + *length;
    }
    return {0, 0};
}

QSize BmpHeaderSize(const QByteArray& bytes)
{
    if (!bytes.startsWith("BM"))
        return {0, 0};
    // The size of the info header at offset 14 decides which field layout follows.
    const auto headerSize = le32(bytes, 14);
    if (!headerSize)
        return {0, 0};
    if (*headerSize == 12) // the old core header: 16-bit width and height
        return sizeOf(le16(bytes, 18), le16(bytes, 20));
    const auto w = le32(bytes, 18);
    const auto h = magnitude(le32(bytes, 22)); // negative: rows stored top-down
    // A negative width is refused, unlike the height.
    if (!w || !h || static_cast<int32_t>(*w) < 0)
        return {0, 0};
    return sizeOf(*w & 0xFFFF, *h & 0xFFFF);
}

QSize TiffHeaderSize(const QByteArray& bytes)
{
    // Only little-endian ("II") files are read; the offset of the first IFD follows at byte 4.
    if (!bytes.startsWith(QByteArray("II\x2a\x00", 4)))
        return {0, 0};
    const auto ifd = le32(bytes, 4);
    // An offset equal to the size passes this test but fails the le16 read that follows.
    if (!ifd || *ifd > static_cast<uint32_t>(bytes.size()))
        return {0, 0};
    const auto count = le16(bytes, *ifd);
    if (!count)
        return {0, 0};
    std::optional<uint32_t> w, h;
    for (uint32_t i = 0; i < *count; ++i) {
        // Entries are 12 bytes each, after the IFD's 2-byte count: entry 3 of an IFD at offset 8
        // starts at 8 + 2 + 36 = 46, and its 4-byte value field is 8 bytes further on.
        const qsizetype entry = static_cast<qsizetype>(*ifd) + 2 + 12 * static_cast<qsizetype>(i);
        const auto tag = le16(bytes, entry);
        const auto value = le32(bytes, entry + 8);
        if (!tag || !value)
            return {0, 0};
        // Tags 256 and 257 hold width and height. The scan stops once both are found, and a count
        // of 0 leaves both unset, giving 0x0.
        if (*tag == 256)
            w = magnitude(value);
        else if (*tag == 257)
            h = magnitude(value);
        if (w && h)
            break;
    }
    if (!w || !h || *w > 0x7FFFFFFFu || *h > 0x7FFFFFFFu)
        return {0, 0};
    return sizeOf(w, h);
}

QSize GifHeaderSize(const QByteArray& bytes)
{
    if (!bytes.startsWith("GIF"))
        return {0, 0};
    // Bit 7 of the packed byte at offset 10 announces a global colour table of 3 * 2^(n+1) bytes
    // after the 13-byte header: packed 0x87 skips 768 bytes, to offset 781.
    const auto packed = u8(bytes, 10);
    if (!packed)
        return {0, 0};
    qsizetype pos = 13;
    if (*packed & 0x80)
        pos += 3 * (qsizetype(1) << ((*packed & 0x07) + 1));
    // Scans byte by byte for the first ',' that opens an image descriptor, whose width and height
    // are little-endian words at +5 and +7.
    for (; pos < bytes.size(); ++pos) {
        if (bytes[pos] == ',') {
            const auto w = le16(bytes, pos + 5), h = le16(bytes, pos + 7);
            return sizeOf(w, h);
        }
    }
    return {0, 0};
}

QSize ImageHeaderSize(const QByteArray& bytes, const QString& fileName)
{
    // Only the extension picks the parser, compared case-insensitively, and the bytes are not
    // sniffed, so a PNG named .jpg gives 0x0.
    const QString ext = QFileInfo(fileName).suffix().toUpper();
    if (ext == QLatin1String("JPG") || ext == QLatin1String("JPEG"))
        return JpegHeaderSize(bytes);
    if (ext == QLatin1String("PNG"))
        return PngHeaderSize(bytes);
    if (ext == QLatin1String("BMP"))
        return BmpHeaderSize(bytes);
    if (ext == QLatin1String("TIF") || ext == QLatin1String("TIFF"))
        return TiffHeaderSize(bytes);
    if (ext == QLatin1String("GIF"))
        return GifHeaderSize(bytes);
    return {0, 0};
}

} // namespace dialogs
