#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <stdexcept>

class QFile;
class QIODevice;
class TCTLListItem;

// Errors of the container files and their entries. Every read refuses data
// that does not fit what is left of its stream, and reports it with one of
// these; nothing read is trusted.
class ECTLDataError : public std::runtime_error
{
public:
    explicit ECTLDataError(const QString& message);
    [[nodiscard]] QString Message() const { return QString::fromUtf8(what()); }
};
// Damaged or truncated stream data.
class ECTLStreamError : public ECTLDataError
{
public:
    using ECTLDataError::ECTLDataError;
};
// A file that cannot be opened, or a container file of another type.
class ECTLFileError : public ECTLDataError
{
public:
    using ECTLDataError::ECTLDataError;
};
class EInvalidWave : public ECTLDataError
{
public:
    using ECTLDataError::ECTLDataError;
};
class EErrorCheckingWave : public ECTLDataError
{
public:
    using ECTLDataError::ECTLDataError;
};
class EInvalidGraphicOperation : public ECTLDataError
{
public:
    using ECTLDataError::ECTLDataError;
};

// Container types, in the order of their magics; ctUnknown for any other file.
enum TCTLContainerType : quint8 {
    ctImageList,
    ctBitmapList,
    ctWaveList,
    ctStringList,
    ctGeneric,
    ctRichText,
    ctUnknown
};

// Pixel format of a saved bitmap.
enum TCTLSavePixelFormat : qint8 { spfDefault, spfMono, spf4bit, spf8bit, spf16bit };

// Header of a WAVE file.
struct TCTLWaveHeader {
    quint32 RiffSize = 0;
    quint32 SampleRate = 0;
    quint8 ChannelMode = 0; // 1 mono, 2 stereo, 0 other
    bool Pcm = false;
    quint16 BlockAlign = 0;
};
namespace ctl
{

// "Impossible d'ouvrir le fichier <name>".
[[nodiscard]] QString CannotOpenText(const QString& fileName);
// "Impossible d'enregistrer le fichier <name> : <reason>".
[[nodiscard]] QString CannotSaveText(const QString& fileName, const QString& reason);

// The bytes of a file of at most maxBytes, opened without blocking and read
// only when it is a regular file of that size; otherwise ECTLFileError
// "Impossible d'ouvrir le fichier <name> : <why>" (platform::SmallFileRefusal).
[[nodiscard]] QByteArray ReadBoundedFile(const QString& fileName, qint64 maxBytes);
// The same checks, the file left open in `file` for reading in place.
void OpenBoundedFile(const QString& fileName, qint64 maxBytes, QFile& file);

// Bytes that can still be read from the device.
[[nodiscard]] qint64 BytesLeft(const QIODevice& dev);

// Little-endian numbers and short texts (a length byte and at most 255 bytes
// of Windows-1252 text). Reads throw ECTLStreamError when the stream ends.
void WriteByte(QIODevice& dev, quint8 v);
void WriteInt32(QIODevice& dev, qint32 v);
void WriteShortText(QIODevice& dev, const QString& text);
void WriteBytes(QIODevice& dev, const QByteArray& bytes);
[[nodiscard]] quint8 ReadByte(QIODevice& dev);
[[nodiscard]] qint32 ReadInt32(QIODevice& dev);
[[nodiscard]] QString ReadShortText(QIODevice& dev);
// Exactly n bytes; n beyond what is left is refused before anything is read.
[[nodiscard]] QByteArray ReadBytes(QIODevice& dev, qint64 n);

// Sized entry: an int32 count and that many bytes.
void WriteSizedEntry(QIODevice& dev, const QByteArray& bytes);
[[nodiscard]] QByteArray ReadSizedEntry(QIODevice& dev);

// Largest output one compressed stream may decode to.
constexpr qint64 kMaxDecodedSize = qint64(256) * 1024 * 1024;
// Most pixels the bitmaps of one stream read may decode to, all entries
// together, and most bytes its compressed entries may decode to.
constexpr qint64 kMaxDecodedPixels = qint64(16) * 1024 * 1024;
constexpr qint64 kMaxDecodedBytes = kMaxDecodedSize;
// Most items one container holds: an item is found by its 16-bit Ident.
constexpr qint64 kMaxContainerItems = 65536;
// Most bytes a wave file may hold: the largest wave a compressed wave entry
// decodes to.
constexpr qint64 kMaxWaveFileBytes = kMaxDecodedSize;
// Most text and lines the string-list entries of one stream read may hold,
// all entries together: a line costs a string of its own, so the lines are
// bounded besides the bytes.
constexpr qint64 kMaxStringListText = qint64(16) * 1024 * 1024;
constexpr qint64 kMaxStringListLines = qint64(1) << 20;

// While one is alive, the bitmaps, compressed entries and string lists read on
// this thread count against one budget of kMaxDecodedPixels, kMaxDecodedBytes,
// kMaxStringListText and kMaxStringListLines; an inner one shares the
// outermost. Without one, each read has a budget of its own. Going over throws
// ECTLStreamError "Image trop grande" (pixels), "Données décompressées trop
// longues" (bytes) or "Texte trop long" (string lists) before anything is
// decoded.
class DecodeBudget
{
public:
    DecodeBudget();
    ~DecodeBudget();
    DecodeBudget(const DecodeBudget&) = delete;
    DecodeBudget& operator=(const DecodeBudget&) = delete;

    static void ChargePixels(qint64 pixels);
    static void ChargeBytes(qint64 bytes);
    static void ChargeText(qint64 bytes, qint64 lines);
    // String-list text bytes still allowed.
    [[nodiscard]] static qint64 TextLeft();

private:
    static void charge(qint64 DecodeBudget::*spent, qint64 amount, qint64 limit, const char* refusal);

    bool owner_;
    qint64 pixels_ = 0;
    qint64 bytes_ = 0;
    qint64 text_ = 0;
    qint64 lines_ = 0;
};

// Compressed block stream: an int32 total, then blocks (int32 size and the
// codec block) of pieces of at most 32781 bytes. CompressToStream takes count
// bytes from src (fewer when src runs dry) and returns the bytes written.
qint64 CompressToStream(QIODevice& src, QIODevice& dst, qint64 count);
qint64 CompressToStream(const QByteArray& bytes, QIODevice& dst);
// Refuses a total below 0 or beyond the bytes left, a block below 1 byte, above
// 32782 or past the total, a damaged block, and output above limit (at most
// kMaxDecodedSize), before the block that would pass it is kept.
[[nodiscard]] QByteArray DecompressFromStream(QIODevice& src, qint64 limit = kMaxDecodedSize);

// An entry compressed or sized, by the flag.
void WriteEntry(QIODevice& dev, const QByteArray& bytes, bool compressed);
[[nodiscard]] QByteArray ReadEntry(QIODevice& dev, bool compressed);

// String-list entry: the lines, each ending with CR LF, in Windows-1252.
// Reading charges its text and lines to the decode budget; an entry beyond
// it throws ECTLStreamError before its lines are made (a compressed one stops
// decoding as soon as it passes the text left).
void WriteStringListEntry(QIODevice& dev, const QStringList& lines, bool compressed);
[[nodiscard]] QStringList ReadStringListEntry(QIODevice& dev, bool compressed);
// Lines of a text as a string list reads them (CR, LF or CR LF end a line).
[[nodiscard]] QStringList SplitLines(const QString& text);

// Colour count of a pixel format: -1 (the bitmap as it is), 2, 16, 256, 65536.
[[nodiscard]] int PixelFormatColorCount(TCTLSavePixelFormat format);

// Header flag bit of a pixel format (0x10, 0x20, 0x40, 0x80; none for
// spfDefault), and the format of a flags byte: the first of those bits set.
[[nodiscard]] quint8 PixelFormatFlag(TCTLSavePixelFormat format);
[[nodiscard]] TCTLSavePixelFormat PixelFormatFromFlags(quint8 flags);

// BMP file of the bitmap for a colour count: 2, 16, 256 give 1, 4, 8 bits a
// pixel with a colour table; 0 and -1 the bitmap's own depth; 16 and 32 bits
// and 65536 colours are written as 24 bits. Rows bottom-up, padded to 4 bytes.
// A null bitmap throws EInvalidGraphicOperation "Image bitmap incorrecte".
[[nodiscard]] QByteArray BuildBmpFile(const QImage& bitmap, int colorCount);
// Width and height (rows) a BMP file declares, its header checked against the
// bytes given: refuses pixel data that does not fit them, sizes <= 0 and
// compressed forms (ECTLStreamError "Fichier BMP incorrect").
[[nodiscard]] QSize BmpFileSize(const QByteArray& bytes);
// A BMP file read back: the header checked as above and its pixels charged to
// the decode budget before the pixels are decoded.
[[nodiscard]] QImage LoadBmpFile(const QByteArray& bytes);

// Bitmap entry: the BMP bytes (BuildBmpFile with the code) as an entry.
void WriteBitmapEntry(QIODevice& dev, const QImage& bitmap, int colorCount, bool compressed);
// With a valid expected size, a header of another size throws
// ECTLStreamError "Taille d'image incorrecte" before anything is decoded.
[[nodiscard]] QImage ReadBitmapEntry(QIODevice& dev, bool compressed, QSize expected = {});

// True when the four tags of a WAVE header are found. Empty data is not
// valid; data shorter than the header throws EErrorCheckingWave.
[[nodiscard]] bool CheckWaveData(const QByteArray& data, TCTLWaveHeader* header = nullptr);

// Largest container file of a type: what its entries may decode to (text,
// wave bytes, bitmaps at 4 bytes a pixel) with 1/64 more for the block
// framing of compressed entries, and 512 bytes for each of kMaxContainerItems
// items (offset, header, description, sizes, BMP headers). Other types, whose
// items this library does not read, have the largest bound (the wave list's).
[[nodiscard]] qint64 ContainerFileMaxBytes(TCTLContainerType type);
// Largest single BMP file: the most pixels decoded at 4 bytes each, with
// 64 KiB for its headers and colour table.
constexpr qint64 kMaxBmpFileBytes = 4 * kMaxDecodedPixels + 64 * 1024;

// File extension of a container type ("iml", "bmp", "wav", "txt", "*", "rtf").
[[nodiscard]] QString ContainerExtension(TCTLContainerType type, bool withDot);
// The magic of a container type (8 characters), or empty for ctUnknown.
[[nodiscard]] QByteArray ContainerMagic(TCTLContainerType type);

// Reads the magic and the item count of a container file. With a known type
// and an offsets list, the list receives the count's item offsets. The count
// and every offset are checked against the file's size (ECTLStreamError); a
// file that cannot be opened throws ECTLFileError.
TCTLContainerType ReadContainerHeader(const QString& fileName, QList<qint32>* offsets, qint32& count);
// Reads the item at index of a container file into item. Without an offsets
// list, the header is read first and a file of another type throws
// ECTLFileError. False for an index outside the file's items.
bool LoadContainerItem(const QString& fileName, TCTLContainerType expected, const QList<qint32>* offsets,
                       int index, TCTLListItem& item);

} // namespace ctl
