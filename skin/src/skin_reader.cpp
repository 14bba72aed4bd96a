/*
 * Decodes a skin file into a container and indexes its named entries. Unpack reads a little-endian
 * 32-bit unpacked size and feeds the rest of the file to the LZH decoder. LoadFromContainer parses
 * a four-field header, skips a block whose size depends on the version, reads a line-separated
 * name list with ASCII letters lowered, then reads one size per name, and keeps the data area
 * together with a running offset for each entry. Each load clears first and assigns members only
 * after every check, so a failed load leaves the reader empty. Lookups slice the kept data by
 * those offsets.
 */
#include "skin/skin_reader.h"

#include "platform/codepage.h"
#include "platform/prompter.h"
#include "skin/lzh.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QtEndian>

#include <cstring>

namespace skin
{
namespace
{

Q_LOGGING_CATEGORY(lcSkin, "orvan.skin")

// Reads little-endian 32-bit values from a byte array, failing past its end.
class Cursor
{
public:
    // Holds only a reference, so the byte array must outlive the cursor.
    explicit Cursor(const QByteArray& bytes) : bytes_(bytes) {}

    bool int32(qint32& value)
    {
        // Tested against the remaining length, so a cursor near the end cannot read past it.
        if (bytes_.size() - pos_ < 4)
            return false;
        value = qFromLittleEndian<qint32>(bytes_.constData() + pos_);
        pos_ += 4;
        return true;
    }
    bool skip(qint64 n)
    {
        // Negative counts are refused along with ones past the end; on failure the position is
        // unchanged.
        if (n < 0 || bytes_.size() - pos_ < n)
            return false;
        pos_ += n;
        return true;
    }
    [[nodiscard]] qint64 pos() const { return pos_; }

private:
    const QByteArray& bytes_;
    qint64 pos_ = 0;
};

// Only ASCII A-Z change; other bytes reach the code-page conversion as they are.
QByteArray lowerAsciiLetters(QByteArray text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Lines end at CR LF, CR or LF; a final line end adds no empty line.
QStringList splitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        // "a\r\nb\n" gives "a" and "b", while "a\n\nb" keeps the empty middle line.
        lines.append(text.mid(start, i - start));
        if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

} // namespace

int SkinVersionBlockSize(qint32 version)
{
    // Extra block length after the 16-byte header for each known version; -1 marks a version
    // LoadFromContainer refuses.
    switch (version) {
    case 20000:
        return 0;
    case 30000:
        return 256;
    case 40000:
        return 80;
    case 50000:
        return 48;
    case 60000:
        return 117;
    case 70000:
        return 69;
    default:
        return -1;
    }
}

bool TSkinReader::Unpack(const QByteArray& skinFile, QByteArray& container)
{
    container.clear();
    qint32 size = 0;
    Cursor head(skinFile);
    // A negative or oversized declared size is refused before anything is reserved.
    if (!head.int32(size) || size < 0 || size > kLzhMaxUnpacked)
        return false;
    // Each input byte yields a bounded number of output bytes.
    container.reserve(qMin<qint64>(size, (skinFile.size() + 1) * 64));
    // Compressed data starts after the 4-byte size; the input callback hands out at most what is
    // left and returns 0 at the end.
    qsizetype pos = 4;
    TLZH lzh;
    // The decoder gets the expected size, an output callback appending one byte at a time, and an
    // input callback filling its buffer.
    const bool ok = lzh.Unpack(
        size, [&](quint8 b) { container.append(static_cast<char>(b)); },
        [&](quint8* buffer, int count) {
            const int n = static_cast<int>(qMin<qsizetype>(count, skinFile.size() - pos));
            std::memcpy(buffer, skinFile.constData() + pos, static_cast<size_t>(n));
            pos += n;
            return n;
        });
    // A failed decode leaves no partial output behind.
    if (!ok)
        container.clear();
    return ok;
}

void TSkinReader::clear()
{
    names_.clear();
    sizes_.clear();
    offsets_.clear();
    data_.clear();
    header_ = {};
}

bool TSkinReader::LoadFromStream(const QByteArray& skinFile)
{
    clear();
    QByteArray container;
    if (!Unpack(skinFile, container)) {
        qCWarning(lcSkin) << "skin file does not decode";
        return false;
    }
    return LoadFromContainer(container);
}

bool TSkinReader::LoadFromContainer(const QByteArray& container)
{
    clear();
    Cursor in(container);
    SkinHeader h;
    if (!in.int32(h.version) || !in.int32(h.nameListLength) || !in.int32(h.reserved1) ||
        !in.int32(h.reserved2)) {
        qCWarning(lcSkin) << "skin container too short";
        return false;
    }
    const int block = SkinVersionBlockSize(h.version);
    if (block < 0) {
        const QString text = QStringLiteral("This is Older Skin File\rPlease update to new version !");
        qCWarning(lcSkin).noquote() << "skin container version" << h.version << "refused:" << text;
        // The refusal is always logged; it is also shown, titled with the application name, when a
        // prompter is set.
        if (prompter_)
            prompter_->message(QGuiApplication::applicationDisplayName(), text);
        return false;
    }
    // Skipping the name list first proves all of it is present before it is sliced out below.
    if (!in.skip(block) || h.nameListLength < 0 || !in.skip(h.nameListLength)) {
        qCWarning(lcSkin) << "skin container name list cut short";
        return false;
    }
    // in.pos() now sits at the end of the list, so the slice starts nameListLength bytes back.
    const QStringList names = splitLines(platform::fromWin1252(
        lowerAsciiLetters(container.mid(in.pos() - h.nameListLength, h.nameListLength))));
    if (names.size() > kSkinMaxEntries) {
        qCWarning(lcSkin) << "skin container holds too many entries:" << names.size();
        return false;
    }
    QList<qint32> sizes;
    QList<qint64> offsets;
    qint64 total = 0;
    // One size per name follows the list; offsets are running totals, so sizes 10, 0, 5 give
    // offsets 0, 10, 10.
    for (qsizetype i = 0; i < names.size(); ++i) {
        qint32 size = 0;
        if (!in.int32(size) || size < 0) {
            qCWarning(lcSkin) << "skin container size table is bad";
            return false;
        }
        sizes.append(size);
        offsets.append(total);
        total += size;
    }
    const qint64 dataStart = in.pos();
    // Entries must fit in what follows the size table; trailing bytes beyond them are allowed and
    // kept in data_.
    if (total > container.size() - dataStart) {
        qCWarning(lcSkin) << "skin container entries run past its end";
        return false;
    }
    // Members change only here, once every check has passed.
    header_ = h;
    names_ = names;
    sizes_ = sizes;
    offsets_ = offsets;
    data_ = container.mid(dataStart);
    return true;
}

QByteArray TSkinReader::entryAt(qsizetype index) const
{
    // No bounds check: index must be a position in names_, which lines up with sizes_ and
    // offsets_.
    return data_.mid(offsets_[index], sizes_[index]);
}

QByteArray TSkinReader::ExtractEntry(const QString& name) const
{
    // Only ASCII letters are lowered, the same folding applied to stored names, so "Button.BMP"
    // finds "button.bmp".
    QString wanted = name;
    for (QChar& c : wanted)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() - 'A' + 'a');
    const qsizetype i = names_.indexOf(wanted);
    return i < 0 ? QByteArray() : entryAt(i);
}

QByteArray TSkinReader::ExtractEntryContaining(const QString& text, QString& name) const
{
    // The first name in list order that contains text wins; the match is case-sensitive against
    // the lowered names, and name is left untouched when nothing matches.
    for (qsizetype i = 0; i < names_.size(); ++i)
        if (names_[i].contains(text)) {
            name = names_[i];
            return entryAt(i);
        }
    return {};
}

} // namespace skin
