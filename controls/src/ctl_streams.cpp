/*
 * Reads and writes the library's binary data as little-endian streams: bytes, 32-bit integers,
 * short Windows-1252 texts, sized or block-compressed entries, string lists stored as CRLF text,
 * and bitmaps stored as whole BMP files. Every read-side check throws ECTLStreamError through
 * damaged, so a truncated or inconsistent stream stops at the first bad field. A DecodeBudget on
 * the stack makes the outermost one on the thread add up the pixels, decompressed bytes and text
 * lines of every decode run inside it. Container files hold a 9-byte magic, an item count and an
 * offset table; ReadContainerHeader checks these, and LoadContainerItem hands one item's bytes to
 * the item.
 */
#include "controls/ctl_streams.h"

#include "controls/ctl_block_codec.h"
#include "controls/ctl_container.h"
#include "platform/codepage.h"
#include "platform/small_file.h"

#include <QBuffer>
#include <QFile>
#include <QtEndian>

#include <array>

ECTLDataError::ECTLDataError(const QString& message) : std::runtime_error(message.toStdString()) {}

namespace ctl
{

namespace
{

[[noreturn]] void damaged(const char* what)
{
    throw ECTLStreamError(QString::fromUtf8(what));
}

// Stores the low byte first whatever the host's byte order; writeLE32 does the same with four
// bytes.
void writeLE16(QByteArray& out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void writeLE32(QByteArray& out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

// No bounds check here: each caller has already made sure two or four bytes are present at p.
quint16 le16(const char* p)
{
    return qFromLittleEndian<quint16>(p);
}

quint32 le32(const char* p)
{
    return qFromLittleEndian<quint32>(p);
}

// The sixteen colours of a 4-bit display.
QList<QRgb> vgaColorTable()
{
    return {qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
            qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
            qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
            qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
}

// Explicit counts map to fixed depths, and 65536 yields 24 because BuildBmpFile writes no 16-bit
// form. Any other count, such as -1 for spfDefault, keeps a 1-, 4- or 8-bit image's own depth and
// turns every other depth into 24 bits. For example, a Format_RGB16 image with -1 gives 24.
int bitsFor(const QImage& bitmap, int colorCount)
{
    switch (colorCount) {
    case 2:
        return 1;
    case 16:
        return 4;
    case 256:
        return 8;
    case 65536:
        return 24;
    default:
        break;
    }
    const int depth = bitmap.depth();
    if (colorCount == -1 && bitmap.hasAlphaChannel())
        return 32; // its own form: the alpha kept
    return depth == 1 || depth == 4 || depth == 8 ? depth : 24;
}

// The bitmap as an indexed image of at most 2^bits colours.
QImage indexedFor(const QImage& bitmap, int bits)
{
    // Colours are matched to the nearest table entry without dithering. Every result is
    // Format_Indexed8, even at 1 or 4 bits, because BuildBmpFile packs the indexes itself.
    const auto flags = Qt::ThresholdDither | Qt::AvoidDither;
    const qsizetype maxColors = qsizetype(1) << bits;
    const bool indexed = bitmap.format() == QImage::Format_Indexed8 ||
                         bitmap.format() == QImage::Format_Mono || bitmap.format() == QImage::Format_MonoLSB;
    // An image that is already indexed and has no more than 2^bits colours keeps its own table.
    // Otherwise 1 bit maps to black and white, 4 bits to the VGA table, and 8 bits to a table that
    // Qt chooses.
    if (indexed && bitmap.colorCount() <= maxColors)
        return bitmap.convertToFormat(QImage::Format_Indexed8, bitmap.colorTable(), flags);
    if (bits == 1)
        return bitmap.convertToFormat(QImage::Format_Indexed8, {qRgb(0, 0, 0), qRgb(255, 255, 255)}, flags);
    if (bits == 4)
        return bitmap.convertToFormat(QImage::Format_Indexed8, vgaColorTable(), flags);
    return bitmap.convertToFormat(QImage::Format_Indexed8, flags);
}

} // namespace

// trimmed() removes the trailing space when the name is empty, as it is for the calls in
// CheckWaveData and LoadContainerItem.
QString CannotOpenText(const QString& fileName)
{
    return QStringLiteral("Impossible d'ouvrir le fichier %1").arg(fileName).trimmed();
}

QString CannotSaveText(const QString& fileName, const QString& reason)
{
    return QStringLiteral("Impossible d'enregistrer le fichier %1 : %2").arg(fileName, reason);
}

// Any status other than Read becomes an ECTLFileError. Its reason text comes from SmallFileRefusal
// and uses the same byte limit.
void OpenBoundedFile(const QString& fileName, qint64 maxBytes, QFile& file)
{
    const platform::SmallFileStatus status = platform::OpenSmallFile(fileName, maxBytes, file);
    if (status != platform::SmallFileStatus::Read)
        throw ECTLFileError(CannotOpenText(fileName) + QStringLiteral(" : ") +
                            platform::SmallFileRefusal(status, maxBytes));
}

QByteArray ReadBoundedFile(const QString& fileName, qint64 maxBytes)
{
    platform::SmallFileStatus status = platform::SmallFileStatus::Read;
    std::optional<QByteArray> bytes = platform::ReadSmallFile(fileName, maxBytes, &status);
    if (!bytes)
        throw ECTLFileError(CannotOpenText(fileName) + QStringLiteral(" : ") +
                            platform::SmallFileRefusal(status, maxBytes));
    return *std::move(bytes);
}

// On a sequential device this counts only the bytes available right now, so a size check there
// also rejects data that has not arrived yet. On a random-access device it is the size minus the
// position, and it is never negative.
qint64 BytesLeft(const QIODevice& dev)
{
    if (dev.isSequential())
        return dev.bytesAvailable();
    return qMax<qint64>(0, dev.size() - dev.pos());
}

// A short write counts as a failure and carries the device's own error text.
void WriteBytes(QIODevice& dev, const QByteArray& bytes)
{
    if (dev.write(bytes) != bytes.size())
        throw ECTLStreamError(QStringLiteral("Erreur d'écriture: %1").arg(dev.errorString()));
}

void WriteByte(QIODevice& dev, quint8 v)
{
    WriteBytes(dev, QByteArray(1, static_cast<char>(v)));
}

void WriteInt32(QIODevice& dev, qint32 v)
{
    QByteArray b;
    writeLE32(b, static_cast<quint32>(v));
    WriteBytes(dev, b);
}

// The text is encoded first and then cut to 255 bytes, so its length fits the leading byte. For
// example, a 300-character text is written as the byte 255 followed by 255 bytes.
void WriteShortText(QIODevice& dev, const QString& text)
{
    const QByteArray bytes = platform::toWin1252(text).left(255);
    WriteByte(dev, static_cast<quint8>(bytes.size()));
    WriteBytes(dev, bytes);
}

QByteArray ReadBytes(QIODevice& dev, qint64 n)
{
    // The size is checked before reading, so a corrupt length never makes read() allocate a large
    // buffer. The second check catches a device that returns fewer bytes than it reported.
    if (n < 0 || n > BytesLeft(dev))
        damaged("Données tronquées");
    QByteArray bytes = dev.read(n);
    if (bytes.size() != n)
        damaged("Données tronquées");
    return bytes;
}

quint8 ReadByte(QIODevice& dev)
{
    return static_cast<quint8>(ReadBytes(dev, 1).at(0));
}

qint32 ReadInt32(QIODevice& dev)
{
    return static_cast<qint32>(le32(ReadBytes(dev, 4).constData()));
}

QString ReadShortText(QIODevice& dev)
{
    // n comes from a single byte, so it is 0 to 255 and at most that many bytes are read.
    const int n = ReadByte(dev);
    return platform::fromWin1252(ReadBytes(dev, n));
}

void WriteSizedEntry(QIODevice& dev, const QByteArray& bytes)
{
    WriteInt32(dev, static_cast<qint32>(bytes.size()));
    WriteBytes(dev, bytes);
}

// The 32-bit length comes first. A negative length or one past the remaining bytes is reported as
// a bad entry size rather than as truncation.
QByteArray ReadSizedEntry(QIODevice& dev)
{
    const qint32 n = ReadInt32(dev);
    if (n < 0 || n > BytesLeft(dev))
        damaged("Taille d'entrée incorrecte");
    return ReadBytes(dev, n);
}

// Layout: a 32-bit total, then for each block a 32-bit compressed size c and c bytes. The source
// is read in pieces of at most kMaxBlockInput bytes. The total is written as 0 first and patched
// afterwards by seeking back, so dst must be seekable. If src runs dry before count bytes, the
// loop stops early.
qint64 CompressToStream(QIODevice& src, QIODevice& dst, qint64 count)
{
    const qint64 start = dst.pos();
    WriteInt32(dst, 0);
    qint64 total = 0;
    QByteArray block(kMaxBlockInput + 6, Qt::Uninitialized);
    while (count > 0) {
        const QByteArray piece = src.read(qMin<qint64>(count, kMaxBlockInput));
        if (piece.isEmpty())
            break;
        count -= piece.size();
        const int c = CompressBlock(reinterpret_cast<const uchar*>(piece.constData()),
                                    static_cast<int>(piece.size()), reinterpret_cast<uchar*>(block.data()));
        WriteInt32(dst, c);
        WriteBytes(dst, block.left(c));
        // total covers each block's header and data but not the leading total field, while the
        // return value includes it. For example, blocks of 100 and 50 bytes give a total of 158
        // and a return value of 162.
        total += 4 + c;
    }
    if (total > INT32_MAX)
        throw ECTLStreamError(QStringLiteral("Données trop longues"));
    const qint64 end = dst.pos();
    dst.seek(start);
    WriteInt32(dst, static_cast<qint32>(total));
    dst.seek(end);
    return end - start;
}

qint64 CompressToStream(const QByteArray& bytes, QIODevice& dst)
{
    QBuffer src;
    src.setData(bytes);
    src.open(QIODevice::ReadOnly);
    return CompressToStream(src, dst, bytes.size());
}

// The caller's limit is capped at kMaxDecodedSize. Each block is checked in turn: there must be
// room for its 4-byte header, its size must be 1 to kMaxBlockSize, and it must fit in what is left
// of the total. Only then is it decoded into piece.
QByteArray DecompressFromStream(QIODevice& src, qint64 limit)
{
    limit = qMin(limit, kMaxDecodedSize);
    const qint32 total = ReadInt32(src);
    if (total < 0 || total > BytesLeft(src))
        damaged("Taille de flux compressé incorrecte");
    QByteArray out;
    QByteArray piece(kMaxBlockInput, Qt::Uninitialized);
    qint64 left = total;
    while (left > 0) {
        if (left < 4)
            damaged("Bloc compressé tronqué");
        const qint32 c = ReadInt32(src);
        left -= 4;
        if (c < 1 || c > kMaxBlockSize || c > left)
            damaged("Taille de bloc compressé incorrecte");
        const QByteArray block = ReadBytes(src, c);
        left -= c;
        const int n = DecompressBlock(reinterpret_cast<const uchar*>(block.constData()), c,
                                      reinterpret_cast<uchar*>(piece.data()));
        if (n < 0)
            damaged("Bloc compressé endommagé");
        // The limit is tested before appending, so out never grows past it. The bytes are also
        // charged to the thread's DecodeBudget, which may throw even within the limit.
        if (out.size() + n > limit)
            damaged("Données décompressées trop longues");
        DecodeBudget::ChargeBytes(n);
        out.append(piece.constData(), n);
    }
    return out;
}

void WriteEntry(QIODevice& dev, const QByteArray& bytes, bool compressed)
{
    if (compressed)
        CompressToStream(bytes, dev);
    else
        WriteSizedEntry(dev, bytes);
}

QByteArray ReadEntry(QIODevice& dev, bool compressed)
{
    return compressed ? DecompressFromStream(dev) : ReadSizedEntry(dev);
}

// CR, LF and CRLF each end one line. A trailing terminator adds no empty line, and text after the
// last terminator becomes the final line. For example, "a\r\nb\n\nc" gives "a", "b", "" and "c".
QStringList SplitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines.append(text.mid(start, i - start));
            if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

// Every line, including the last, is followed by CRLF, so SplitLines returns the same list for
// lines that contain no CR or LF.
void WriteStringListEntry(QIODevice& dev, const QStringList& lines, bool compressed)
{
    QByteArray text;
    for (const QString& line : lines)
        text += platform::toWin1252(line) + "\r\n";
    WriteEntry(dev, text, compressed);
}

namespace
{

// The lines SplitLines makes of the text.
qint64 countLines(const QByteArray& text)
{
    // Applies the same CR, LF and CRLF rules to the raw bytes, so the charged line count equals
    // the size of the list that SplitLines returns. Windows-1252 stores CR and LF as single bytes.
    qint64 lines = 0;
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char c = text.at(i);
        if (c != '\r' && c != '\n')
            continue;
        ++lines;
        if (c == '\r' && i + 1 < n && text.at(i + 1) == '\n')
            ++i;
        start = i + 1;
    }
    return start < n ? lines + 1 : lines;
}

[[noreturn]] void textTooLong()
{
    damaged("Texte trop long");
}

} // namespace

QStringList ReadStringListEntry(QIODevice& dev, bool compressed)
{
    // room is what remains of the text budget. A compressed entry is decompressed up to room, and
    // a plain entry's size is compared with room before its bytes are read. The budget then takes
    // the bytes and the lines together, and it refuses a list that has too many lines.
    const qint64 room = DecodeBudget::TextLeft();
    QByteArray text;
    if (compressed) {
        text = DecompressFromStream(dev, room);
    } else {
        const qint32 n = ReadInt32(dev);
        if (n < 0 || n > BytesLeft(dev))
            damaged("Taille d'entrée incorrecte");
        if (n > room)
            textTooLong();
        text = ReadBytes(dev, n);
    }
    DecodeBudget::ChargeText(text.size(), countLines(text));
    return SplitLines(platform::fromWin1252(text));
}

int PixelFormatColorCount(TCTLSavePixelFormat format)
{
    switch (format) {
    case spfMono:
        return 2;
    case spf4bit:
        return 16;
    case spf8bit:
        return 256;
    case spf16bit:
        return 65536;
    case spfDefault:
        break;
    }
    // -1 for spfDefault lets bitsFor choose the depth from the image.
    return -1;
}

quint8 PixelFormatFlag(TCTLSavePixelFormat format)
{
    // A format k places after spfMono gets 0x10 << k, so spfDefault is 0 and the other formats
    // never use the low four bits.
    return format == spfDefault ? 0 : static_cast<quint8>(0x10 << (format - spfMono));
}

TCTLSavePixelFormat PixelFormatFromFlags(quint8 flags)
{
    // The first format from spfMono upward whose flag bit is set wins. If no flag bit is set, the
    // result is spfDefault.
    for (int f = spfMono; f <= spf16bit; ++f)
        if (flags & PixelFormatFlag(static_cast<TCTLSavePixelFormat>(f)))
            return static_cast<TCTLSavePixelFormat>(f);
    return spfDefault;
}

QByteArray BuildBmpFile(const QImage& bitmap, int colorCount)
{
    if (bitmap.isNull())
        throw EInvalidGraphicOperation(QStringLiteral("Image bitmap incorrecte"));
    const int bits = bitsFor(bitmap, colorCount);
    const int width = bitmap.width();
    const int height = bitmap.height();
    // Rows are padded to whole 32-bit words. For example, width 10 at 4 bits gives (40 + 31) / 32
    // * 4 = 8 bytes, and at 24 bits it gives 32 bytes.
    const qint64 rowSize = ((qint64(width) * bits + 31) / 32) * 4;
    const qint64 imageSize = rowSize * height;
    const int tableSize = bits >= 24 ? 0 : 4 * (1 << bits);
    const int infoSize = 40 + tableSize;
    // The file-size field is 32 bits, so larger images are refused before anything is written.
    if (14 + infoSize + imageSize > INT32_MAX)
        throw EInvalidGraphicOperation(QStringLiteral("Image bitmap incorrecte"));

    QByteArray out;
    out.reserve(static_cast<qsizetype>(14 + infoSize + imageSize));
    // The BMP file-type signature, then the file size, a reserved word, and the offset of the
    // pixel data.
    writeLE16(out, 0x4D42);
    writeLE32(out, static_cast<quint32>(14 + infoSize + imageSize));
    writeLE32(out, 0);
    writeLE32(out, static_cast<quint32>(14 + infoSize));
    // A 40-byte info header. The positive height means rows are stored bottom-up. Compression 0
    // means none, and the four zeros leave resolution and colour counts unset.
    writeLE32(out, 40);
    writeLE32(out, static_cast<quint32>(width));
    writeLE32(out, static_cast<quint32>(height));
    writeLE16(out, 1);
    writeLE16(out, static_cast<quint16>(bits));
    writeLE32(out, 0);
    writeLE32(out, static_cast<quint32>(imageSize));
    for (int i = 0; i < 4; ++i)
        writeLE32(out, 0);

    QByteArray row(static_cast<qsizetype>(rowSize), '\0');
    // row is reused without clearing, because each pixel rewrites its bytes and the padding bytes
    // stay zero.
    if (bits >= 24) {
        // Blue, green, red and, at 32 bits, the alpha.
        const int bytes = bits / 8;
        const QImage rgb = bitmap.convertToFormat(bits == 32 ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        for (int y = height - 1; y >= 0; --y) {
            const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
            for (int x = 0; x < width; ++x) {
                const int at = bytes * x;
                row[at] = static_cast<char>(qBlue(line[x]));
                row[at + 1] = static_cast<char>(qGreen(line[x]));
                row[at + 2] = static_cast<char>(qRed(line[x]));
                if (bytes == 4)
                    row[at + 3] = static_cast<char>(qAlpha(line[x]));
            }
            out += row;
        }
        return out;
    }

    const QImage indexed = indexedFor(bitmap, bits);
    const QList<QRgb> table = indexed.colorTable();
    // The palette always has 2^bits entries, and any entry past the image's own table is written
    // as zero.
    for (int i = 0; i < (1 << bits); ++i) {
        const QRgb c = i < table.size() ? table.at(i) : 0;
        out.append(static_cast<char>(qBlue(c)));
        out.append(static_cast<char>(qGreen(c)));
        out.append(static_cast<char>(qRed(c)));
        out.append('\0');
    }
    // With 8 / bits pixels per byte, the first pixel goes in the high bits. At 4 bits, x = 0
    // shifts by 4 and x = 1 by 0. row is cleared on each line because the pixels are ORed in.
    const int perByte = 8 / bits;
    for (int y = height - 1; y >= 0; --y) {
        row.fill('\0');
        const uchar* line = indexed.constScanLine(y);
        for (int x = 0; x < width; ++x) {
            const int shift = (perByte - 1 - x % perByte) * bits;
            row[x / perByte] = static_cast<char>(static_cast<uchar>(row[x / perByte]) | (line[x] << shift));
        }
        out += row;
    }
    return out;
}

QSize BmpFileSize(const QByteArray& bytes)
{
    // Checks the headers and sizes without decoding any pixels. A negative height means rows
    // stored top-down, and the result height is always positive. Compression 3 (bit fields) is
    // accepted only at 16 or 32 bits.
    if (bytes.size() < 54)
        damaged("Fichier BMP incorrect");
    const char* d = bytes.constData();
    const qint64 offBits = le32(d + 10);
    const qint64 infoSize = le32(d + 14);
    const qint64 width = static_cast<qint32>(le32(d + 18));
    const qint64 height = static_cast<qint32>(le32(d + 22));
    const int planes = le16(d + 26);
    const int bits = le16(d + 28);
    const quint32 compression = le32(d + 30);
    const bool bitsOk = bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    const bool compressionOk = compression == 0 || (compression == 3 && (bits == 16 || bits == 32));
    if (le16(d) != 0x4D42 || infoSize < 40 || infoSize > bytes.size() || width <= 0 || height == 0 ||
        planes != 1 || !bitsOk || !compressionOk)
        damaged("Fichier BMP incorrect");
    const qint64 rows = height < 0 ? -height : height;
    const qint64 rowSize = ((width * bits + 31) / 32) * 4;
    if (offBits < 14 + infoSize || offBits > bytes.size())
        damaged("Fichier BMP incorrect");
    // Divided, not multiplied: row size times rows may pass 64 bits.
    const qint64 present = bytes.size() - offBits;
    // For example, 1000 bytes of pixel data with 8-byte rows allow at most 125 rows.
    if (rowSize > present || rows > present / rowSize)
        damaged("Fichier BMP incorrect");
    return {static_cast<int>(width), static_cast<int>(rows)};
}

QImage LoadBmpFile(const QByteArray& bytes)
{
    const QSize size = BmpFileSize(bytes);
    // The pixels are charged before Qt decodes, so an over-budget image is refused before any
    // allocation. The decoded size must then equal the header's size.
    DecodeBudget::ChargePixels(qint64(size.width()) * size.height());
    QImage image;
    if (!image.loadFromData(bytes, "BMP") || image.size() != size)
        damaged("Fichier BMP incorrect");
    // 32 bits without bit fields: the fourth byte is the alpha, unless every
    // one is 0 (files that leave it unused).
    const char* d = bytes.constData();
    if (le16(d + 28) != 32 || le32(d + 30) != 0)
        return image;
    const qint64 offBits = le32(d + 10);
    const bool topDown = static_cast<qint32>(le32(d + 22)) < 0;
    // At 32 bits a row is exactly 4 bytes per pixel, with no padding.
    const qint64 rowSize = qint64(size.width()) * 4;
    auto alphaAt = [&](int x, int y) {
        // Maps image row y to its row in the file: the same row when top-down, counted from the
        // bottom otherwise.
        const qint64 row = topDown ? y : size.height() - 1 - y;
        return static_cast<uchar>(d[offBits + row * rowSize + 4 * x + 3]);
    };
    bool anyAlpha = false;
    for (int y = 0; y < size.height() && !anyAlpha; ++y)
        for (int x = 0; x < size.width() && !anyAlpha; ++x)
            anyAlpha = alphaAt(x, y) != 0;
    if (!anyAlpha)
        return image;
    // Each pixel keeps the colour Qt decoded and takes its alpha byte straight from the file.
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), alphaAt(x, y));
    }
    return image;
}

void WriteBitmapEntry(QIODevice& dev, const QImage& bitmap, int colorCount, bool compressed)
{
    WriteEntry(dev, BuildBmpFile(bitmap, colorCount), compressed);
}

QImage ReadBitmapEntry(QIODevice& dev, bool compressed, QSize expected)
{
    const QByteArray bytes = ReadEntry(dev, compressed);
    // The expected size is checked from the headers before any pixel is decoded.
    if (expected.isValid() && BmpFileSize(bytes) != expected)
        damaged("Taille d'image incorrecte");
    return LoadBmpFile(bytes);
}

namespace
{
// One per thread. Only a DecodeBudget built while none is active becomes the owner, so nested ones
// share the outermost one's totals.
thread_local DecodeBudget* tOutermostBudget = nullptr;
} // namespace

DecodeBudget::DecodeBudget() : owner_(tOutermostBudget == nullptr)
{
    if (owner_)
        tOutermostBudget = this;
}

DecodeBudget::~DecodeBudget()
{
    if (owner_)
        tOutermostBudget = nullptr;
}

// The member pointer selects which counter to charge. With no active budget, each amount is
// checked alone against the limit and nothing is recorded. Comparing with limit minus before
// avoids overflowing the sum.
void DecodeBudget::charge(qint64 DecodeBudget::*spent, qint64 amount, qint64 limit, const char* refusal)
{
    DecodeBudget* b = tOutermostBudget;
    const qint64 before = b ? b->*spent : 0;
    if (amount < 0 || amount > limit - before)
        damaged(refusal);
    if (b)
        b->*spent += amount;
}

void DecodeBudget::ChargePixels(qint64 pixels)
{
    charge(&DecodeBudget::pixels_, pixels, kMaxDecodedPixels, "Image trop grande");
}

void DecodeBudget::ChargeBytes(qint64 bytes)
{
    charge(&DecodeBudget::bytes_, bytes, kMaxDecodedBytes, "Données décompressées trop longues");
}

void DecodeBudget::ChargeText(qint64 bytes, qint64 lines)
{
    // Both bytes and lines are checked before either is recorded, so a refused text leaves the
    // totals unchanged.
    DecodeBudget* b = tOutermostBudget;
    const qint64 lineRoom = kMaxStringListLines - (b ? b->lines_ : 0);
    if (bytes < 0 || lines < 0 || bytes > TextLeft() || lines > lineRoom)
        damaged("Texte trop long");
    if (b) {
        b->text_ += bytes;
        b->lines_ += lines;
    }
}

qint64 DecodeBudget::TextLeft()
{
    // With no active budget this is always the full kMaxStringListText.
    const DecodeBudget* b = tOutermostBudget;
    return kMaxStringListText - (b ? b->text_ : 0);
}

bool CheckWaveData(const QByteArray& data, TCTLWaveHeader* header)
{
    // Empty data returns false without throwing, but data of 1 to 33 bytes throws. Fields are read
    // at the fixed offsets of a canonical RIFF header: format tag 1 means PCM, and a channel count
    // other than 1 or 2 is stored as 0. header is filled even when the tags turn out wrong.
    if (data.isEmpty())
        return false;
    if (data.size() < 34)
        throw EErrorCheckingWave(QStringLiteral("GetWaveData: ") + CannotOpenText({}));
    const char* d = data.constData();
    TCTLWaveHeader h;
    h.RiffSize = le32(d + 4);
    h.Pcm = le16(d + 20) == 1;
    const int channels = le16(d + 22);
    h.ChannelMode = channels == 1 || channels == 2 ? static_cast<quint8>(channels) : 0;
    h.SampleRate = le32(d + 24);
    h.BlockAlign = le16(d + 32);
    if (header)
        *header = h;
    return data.startsWith("RIFF") && data.mid(8, 4) == "WAVE" && data.mid(12, 4) == "fmt ";
}

qint64 ContainerFileMaxBytes(TCTLContainerType type)
{
    qint64 entries = 0;
    switch (type) {
    case ctImageList:
    case ctBitmapList:
        entries = 4 * kMaxDecodedPixels;
        break;
    case ctStringList:
        entries = kMaxStringListText;
        break;
    default: // waves, and the types of items this library does not read
        entries = kMaxDecodedBytes;
        break;
    }
    // 9 bytes of magic and 4 of count, then the type's entry bound, a sixty-fourth of that bound,
    // and 512 bytes for each allowed item.
    return 9 + 4 + entries + entries / 64 + kMaxContainerItems * 512;
}

QString ContainerExtension(TCTLContainerType type, bool withDot)
{
    static const std::array<const char*, 6> ext = {"iml", "bmp", "wav", "txt", "*", "rtf"};
    // The type value indexes the table directly, and a type past its end gives an empty string.
    if (type >= ext.size())
        return {};
    const QString e = QString::fromLatin1(ext.at(type));
    return withDot ? QLatin1Char('.') + e : e;
}

QByteArray ContainerMagic(TCTLContainerType type)
{
    static const std::array<const char*, 6> magic = {"CTLIML30", "CTLBML30", "CTLWVL30",
                                                     "CTLSLL30", "CTLGLL50", "CTLRTL50"};
    return type < magic.size() ? QByteArray(magic.at(type)) : QByteArray();
}

namespace
{

// Any container file is opened within the largest bound of the types; its
// own is checked once its type is known.
qint64 anyContainerMaxBytes()
{
    return ContainerFileMaxBytes(ctUnknown);
}

TCTLContainerType readHeader(QIODevice& dev, QList<qint32>* offsets, qint32& count)
{
    // The magic is a length byte of 8 followed by the type's magic text. An unrecognised magic
    // still consumes the count but returns ctUnknown without checking it.
    const QByteArray magic = ReadBytes(dev, 9);
    TCTLContainerType type = ctUnknown;
    for (int t = ctImageList; t < ctUnknown; ++t) {
        if (magic == char(8) + ContainerMagic(static_cast<TCTLContainerType>(t))) {
            type = static_cast<TCTLContainerType>(t);
            break;
        }
    }
    count = ReadInt32(dev);
    if (type == ctUnknown)
        return type;
    if (count < 0 || count > kMaxContainerItems || qint64(count) * 4 > BytesLeft(dev))
        damaged("Nombre d'éléments incorrect");
    if (offsets) {
        offsets->clear();
        // first is the position just after the offset table. Each offset must lie between it and
        // the end of the device, so no item can point into the headers.
        const qint64 first = dev.pos() + qint64(count) * 4;
        const QByteArray table = ReadBytes(dev, qint64(count) * 4);
        for (qint32 i = 0; i < count; ++i) {
            const qint32 at = static_cast<qint32>(le32(table.constData() + 4 * i));
            if (at < first || at >= dev.size())
                damaged("Position d'élément incorrecte");
            offsets->append(at);
        }
    }
    return type;
}

} // namespace

TCTLContainerType ReadContainerHeader(const QString& fileName, QList<qint32>* offsets, qint32& count)
{
    QFile file;
    // The file is first opened under the largest bound, and the bound of its own type is checked
    // once the header has given that type.
    OpenBoundedFile(fileName, anyContainerMaxBytes(), file);
    const TCTLContainerType type = readHeader(file, offsets, count);
    if (type != ctUnknown && file.size() > ContainerFileMaxBytes(type))
        throw ECTLFileError(
            CannotOpenText(fileName) + QStringLiteral(" : ") +
            platform::SmallFileRefusal(platform::SmallFileStatus::TooLarge, ContainerFileMaxBytes(type)));
    return type;
}

bool LoadContainerItem(const QString& fileName, TCTLContainerType expected, const QList<qint32>* offsets,
                       int index, TCTLListItem& item)
{
    QList<qint32> own;
    // Without a table, the header is read here and must be of the expected type. An index out of
    // range returns false rather than throwing.
    if (!offsets) {
        qint32 count = 0;
        if (ReadContainerHeader(fileName, &own, count) != expected)
            throw ECTLFileError(QStringLiteral("%1: %2").arg(CannotOpenText({}), fileName));
        offsets = &own;
    }
    if (index < 0 || index >= offsets->size())
        return false;
    QFile file;
    OpenBoundedFile(fileName, ContainerFileMaxBytes(expected), file);
    const qint64 size = file.size();
    const qint32 at = offsets->at(index);
    if (at < 0 || at >= size || !file.seek(at))
        damaged("Position d'élément incorrecte");
    // The item's bytes, up to the next item or the end the file had when
    // opened: a file that grows meanwhile is not read further.
    qint64 end = size;
    // The next offset is used as the end only when it lies after this one; otherwise the item runs
    // to the end of the file.
    if (index + 1 < offsets->size() && offsets->at(index + 1) > at)
        end = qMin(end, qint64(offsets->at(index + 1)));
    QBuffer bytes;
    // Copying into a buffer keeps ReadItem from reading past this item's bytes.
    bytes.setData(file.read(end - at));
    bytes.open(QIODevice::ReadOnly);
    item.ReadItem(bytes);
    return true;
}

} // namespace ctl
