/*
 * Carries out the reader's tool commands that need state beyond the page array: screen text,
 * pictures and uploaded files, the clock, and the passage log. execute decodes the four header
 * bytes of a command and returns an outcome (status, reply data, note) only for what it takes
 * over; std::nullopt leaves the command to the caller. File uploads are a start, chunks and a
 * named end, tracked by transfer_ and receiving_. Passages are 16-byte records read five at a time
 * through cursor_, and their count is mirrored into page 7.
 */
#include "readersim/reader_tools.h"

#include "link/frame_codec.h"

namespace readersim
{

namespace
{

constexpr quint8 kBadP1P2 = 0x61;
constexpr quint8 kBadP3 = 0x62;
constexpr quint8 kNotFound = 0x6A;
constexpr int kRecordSize = 16;
constexpr int kRecordsPerReply = 5;

// No bounds check; every caller checks the size first.
quint8 at(const QByteArray& b, qsizetype i)
{
    return static_cast<quint8>(b[i]);
}

// Three bytes, most significant first.
QByteArray Counter(quint32 v)
{
    // The value is masked to 24 bits, written as hex, padded to six digits and turned back into
    // bytes: 0x1234 gives "001234", so 00 12 34.
    return QByteArray::fromHex(QByteArray::number(v & 0xFFFFFF, 16).rightJustified(6, '0'));
}

// Secured data of odd length arrives with its filler byte: a name has none.
QByteArray Name(QByteArray data)
{
    // Every trailing NUL is stripped, so "LOGO\0" gives "LOGO" and a name of only NULs becomes
    // empty.
    while (data.endsWith('\0'))
        data.chop(1);
    return data;
}

ReaderTools::Outcome Refused(quint8 status, const QString& note)
{
    return {status, {}, note};
}

} // namespace

std::optional<ReaderTools::Outcome>
ReaderTools::execute(const QByteArray& cmd, std::array<QByteArray, 9>& pages, bool antenna, qint64 nowMs)
{
    // Under four bytes there is no full header to decode. The data starts after the four header
    // bytes, and byte 3 is not read here.
    if (cmd.size() < 4)
        return std::nullopt;
    const quint8 ins = at(cmd, 0);
    const quint8 p1 = at(cmd, 1);
    const quint8 p2 = at(cmd, 2);
    const QByteArray data = cmd.mid(4);

    switch (ins) {
    case 0xC1:
        return screen(p1, p2, data);
    case 0x28: {
        const QDateTime now = clock(nowMs);
        QByteArray out;
        // Seven bytes: year less 2000, month, day, day of week (Qt's 1 for Monday to 7), hour,
        // minute, second.
        for (int v : {now.date().year() - 2000, now.date().month(), now.date().day(), now.date().dayOfWeek(),
                      now.time().hour(), now.time().minute(), now.time().second()})
            out.append(static_cast<char>(v));
        return Outcome{0x90, out, {}};
    }
    case 0xA8: {
        if (data.size() < 7)
            return Refused(kBadP3, QStringLiteral("clock write too short"));
        // Same layout as the clock read; the day-of-week byte at index 3 is skipped, and the date
        // and time are checked by Qt before being kept.
        const QDate d(2000 + at(data, 0), at(data, 1), at(data, 2));
        const QTime t(at(data, 4), at(data, 5), at(data, 6));
        if (!d.isValid() || !t.isValid())
            return Refused(kBadP1P2, QStringLiteral("clock write invalid"));
        setClock(QDateTime(d, t), nowMs);
        return Outcome{
            0x90, {}, QStringLiteral("clock set to %1").arg(QDateTime(d, t).toString(Qt::ISODate))};
    }
    case 0x15:
        if (p1 == 7 && (p2 == 2 || p2 == 3))
            return passages(p2);
        return std::nullopt;
    case 0xA9:
        // Clearing the log memory empties the passage log (page 7 is reset by the page write).
        if (p1 == 7 && p2 == 1) {
            passages_.clear();
            cursor_ = 0;
        }
        return std::nullopt;
    case 0xA6:
        // The levels written to the linked antenna.
        if (antenna && data.size() >= 6 && at(data, 0) == 0xA9 && at(data, 1) == 0x08) {
            pages[8] = data.mid(4, 2);
            return Outcome{0x90, {}, QStringLiteral("antenna levels %1").arg(BytesToColonHex(pages[8]))};
        }
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

std::optional<ReaderTools::Outcome> ReaderTools::screen(quint8 p1, quint8 p2, const QByteArray& data)
{
    if (p1 == 0xC1) {
        if (data.isEmpty())
            return Refused(kBadP3, QStringLiteral("screen text without data"));
        // The text is p2 as a character, then the first data byte as seconds, then the rest of the
        // data as Latin-1.
        lastScreen_ =
            QStringLiteral("%1 %2s %3").arg(QChar(p2)).arg(at(data, 0)).arg(QString::fromLatin1(data.mid(1)));
        return Outcome{0x90, {}, QStringLiteral("screen text ") + lastScreen_};
    }
    if (p1 == 0xC3) {
        const QByteArray name = Name(data);
        if (!files_.contains(name))
            return Refused(kNotFound, QStringLiteral("no file %1").arg(QString::fromLatin1(name)));
        lastScreen_ = QStringLiteral("picture %1s %2").arg(p2).arg(QString::fromLatin1(name));
        return Outcome{0x90, {}, QStringLiteral("screen ") + lastScreen_};
    }
    if (p1 != 0xC2)
        return Refused(kBadP1P2, QStringLiteral("screen command %1").arg(p1));
    switch (p2) {
    case 'D':
        receiving_.clear();
        transfer_ = true;
        return Outcome{0x90, {}, QStringLiteral("file transfer started")};
    case 'C':
        if (!transfer_)
            return Refused(kBadP1P2, QStringLiteral("file chunk without a start"));
        // A chunk that would pass kMaxFileBytes aborts the whole transfer, so a later 'C' or 'F'
        // needs a new 'D'.
        if (receiving_.size() + data.size() > kMaxFileBytes) {
            transfer_ = false;
            receiving_.clear();
            return Refused(kBadP3, QStringLiteral("file too large"));
        }
        receiving_ += data;
        return Outcome{0x90, {}, QStringLiteral("file chunk %1").arg(data.size())};
    case 'F': {
        const QByteArray name = Name(data);
        if (!transfer_ || name.isEmpty())
            return Refused(kBadP1P2, QStringLiteral("file end without a transfer"));
        // Replacing a file that already exists is allowed even at kMaxFiles; the refusal leaves
        // the transfer and its bytes open.
        if (!files_.contains(name) && files_.size() >= kMaxFiles)
            return Refused(kBadP3, QStringLiteral("too many files"));
        files_.insert(name, receiving_);
        transfer_ = false;
        const qsizetype size = receiving_.size();
        receiving_.clear();
        return Outcome{
            0x90, {}, QStringLiteral("file %1 stored, %2 bytes").arg(QString::fromLatin1(name)).arg(size)};
    }
    case 'S': {
        const QByteArray name = Name(data);
        if (files_.remove(name) == 0)
            return Refused(kNotFound, QStringLiteral("no file %1").arg(QString::fromLatin1(name)));
        return Outcome{0x90, {}, QStringLiteral("file %1 deleted").arg(QString::fromLatin1(name))};
    }
    default:
        return Refused(kBadP1P2, QStringLiteral("file command %1").arg(p2));
    }
}

std::optional<ReaderTools::Outcome> ReaderTools::passages(quint8 p2)
{
    if (p2 == 2) {
        cursor_ = 0;
        return Outcome{0x90, {}, QStringLiteral("passage log rewound")};
    }
    QByteArray out;
    // Each read takes up to five records from the cursor and pads with NULs to 80 bytes. With
    // seven records, the first read returns five, the second two plus 48 zero bytes, and any later
    // read all zeros until a rewind.
    for (int i = 0; i < kRecordsPerReply && cursor_ < passages_.size(); ++i)
        out += passages_[cursor_++];
    out.append(QByteArray(kRecordSize * kRecordsPerReply - out.size(), '\0'));
    return Outcome{0x90, out, {}};
}

void ReaderTools::setClock(const QDateTime& when, qint64 nowMs)
{
    // The set time is paired with the caller's millisecond count at that moment.
    clockBase_ = when;
    clockBaseMs_ = nowMs;
}

void ReaderTools::addPassage(const QByteArray& record, std::array<QByteArray, 9>& pages)
{
    // A full log drops new passages without notice; each record is cut or NUL-padded to exactly 16
    // bytes.
    if (passages_.size() >= kMaxPassages)
        return;
    passages_.append(record.left(kRecordSize).leftJustified(kRecordSize, '\0'));
    countPassages(pages[7], passages_.size());
}

void ReaderTools::countPassages(QByteArray& page7, qsizetype n)
{
    // A page 7 shorter than 12 bytes is left as it is.
    if (page7.size() < 12)
        return;
    // Bytes 0 to 2 hold the log's capacity. The page is rebuilt as capacity, free, zero, used, and
    // anything past byte 12 is dropped. With capacity 100 and 3 passages: 100, 97, 0, 3.
    const quint32 total = (at(page7, 0) << 16) | (at(page7, 1) << 8) | at(page7, 2);
    // Used never exceeds the capacity, so the free count cannot wrap.
    const auto used = static_cast<quint32>(std::min<qsizetype>(n, total));
    page7 = page7.left(3) + Counter(total - used) + Counter(0) + Counter(used);
}

} // namespace readersim
