/*
 * Builds reader commands and operator log lines for Bluetooth levels, passage memory and the
 * real-time clock, and decodes the replies. Most functions are pure: they turn values into a
 * pages::CommandBody or text, and turn replies back into values. PassageFetch is the one stateful
 * piece. It is an operation that first sends a rewind command, then keeps asking for a reply of
 * passage records until the reader signals the end, and hands each reply's decoded lines to its
 * listener. Clock commands store the year as an offset from 2000, and the clock decoder rejects
 * replies whose bytes do not form a valid date and time.
 */
#include "readertools/ble_passage.h"

#include "link/frame_codec.h"

namespace readertools
{

QString LevelLabel(int level)
{
    // The level is clamped to 0..255 so it fits one byte; the label is "$" followed by BytesToHex
    // of that byte.
    return QStringLiteral("$") + BytesToHex(QByteArray(1, static_cast<char>(qBound(0, level, 255))));
}

int LowLevelFor(int high)
{
    // The low level trails the high one by 5 and never goes below 0: high 174 gives 169, high 3
    // gives 0.
    return std::max(0, high - 5);
}

int HighLevelForRange(int position)
{
    const int p = qBound(1, position, 10);
    // The position is clamped to 1..10 and mapped on a square curve: position 1 gives 10*10+74 =
    // 174, and position 10 gives 1+74 = 75.
    return (11 - p) * (11 - p) + 74;
}

pages::CommandBody BleLevelWriteCommand(int high, int low, const pages::ReaderVersion& version,
                                        int readerNumber)
{
    QByteArray levels;
    levels.append(static_cast<char>(qBound(0, high, 255)));
    levels.append(static_cast<char>(qBound(0, low, 255)));
    pages::CommandBody write{0xA9, 0x08, 0x00, 2, levels, {}};
    // Big readers with a linked antenna get the write wrapped for the antenna when the reader
    // number is 128 or less; every other case sends the plain write.
    if (version.readerType == pages::ReaderType::BigLinkedAntenna && readerNumber <= 128)
        return pages::ForwardToAntenna(write);
    return write;
}

QString BleLevelWriteLine(int high, int low)
{
    return QStringLiteral(">> set values %1 (%2) - %3 (%4)")
        .arg(high)
        .arg(LevelLabel(high))
        .arg(low)
        .arg(LevelLabel(low));
}

bool BleFirmwareRecentEnough(const pages::ReaderVersion& version)
{
    // Only Big and BigLinkedAntenna readers can qualify; the linked-antenna case also needs an
    // antenna version of 563 or more.
    if (version.readerType == pages::ReaderType::Big)
        return version.versionNumber > 590;
    if (version.readerType == pages::ReaderType::BigLinkedAntenna)
        return version.versionNumber > 580 && version.antennaVersion >= 563;
    return false;
}

pages::CommandBody PassageMemoryCommand()
{
    return pages::CommandBody{0x15, 0x07, 0x00, 0x00, {}, {}};
}

pages::CommandBody PassageClearCommand(bool log)
{
    // The log flag goes in the third byte, as 1 or 0.
    return pages::CommandBody{0xA9, 0x07, static_cast<quint8>(log ? 1 : 0), 0x00, {}, {}};
}

QStringList DegradedModeWarnings(bool degradedMode, bool withLog)
{
    // The list is empty when both modes are on; otherwise it holds one warning for each mode that
    // is off.
    QStringList out;
    if (!degradedMode)
        out << QStringLiteral("!! mode dégradé non activé");
    if (!withLog)
        out << QStringLiteral("!! log mode dégradé non activé");
    return out;
}

namespace
{

quint64 BigEndian(const QByteArray& b, qsizetype from, int count)
{
    quint64 v = 0;
    // Folds count bytes in, most significant first: bytes 01 02 give 0x0102 = 258. The callers
    // pass 7 and 6, which fit in 64 bits.
    for (int i = 0; i < count; ++i)
        v = (v << 8) | static_cast<quint8>(b[from + i]);
    return v;
}

} // namespace

QList<PassageRecord> DecodePassageRecords(const QByteArray& data)
{
    QList<PassageRecord> out;
    // Only whole records are decoded, at most kPassageRecordsPerReply of them; a trailing partial
    // record is dropped.
    const qsizetype whole = std::min<qsizetype>(data.size() / kPassageRecordSize, kPassageRecordsPerReply);
    for (qsizetype n = 0; n < whole; ++n) {
        const qsizetype at = n * kPassageRecordSize;
        PassageRecord r;
        // Record layout: a 7-byte big-endian card id, a type byte at offset 7, a 6-byte big-endian
        // date from offset 8, and a state byte at offset 14.
        r.cardId = BigEndian(data, at, 7);
        r.type = static_cast<quint8>(data[at + 7]);
        r.date = BigEndian(data, at + 8, 6);
        r.state = static_cast<quint8>(data[at + 14]);
        out.append(r);
    }
    return out;
}

QStringList PassageRecordLines(int number, const PassageRecord& record)
{
    // Gives five lines per record; number is the caller's 1-based index.
    return {QStringLiteral(" #%1").arg(number), QStringLiteral("IdCarte: %1").arg(record.cardId),
            QStringLiteral("type: %1").arg(record.type), QStringLiteral("date: %1").arg(record.date),
            QStringLiteral("state: %1").arg(record.state)};
}

PassageFetch::PassageFetch(Listener onLines) : onLines_(std::move(onLines)) {}

std::optional<pages::OperationStep> PassageFetch::next()
{
    // Once finished or failed, the operation yields no more steps.
    if (state() == State::Failed || state() == State::Done)
        return std::nullopt;
    start();
    // The first step rewinds the passage memory; its reply only marks the rewind as answered.
    if (!sentRewind_) {
        sentRewind_ = true;
        return pages::OperationStep{pages::CommandBody{0x15, 0x07, 0x02, 0x00, {}, {}}};
    }
    // Stops when the rewind reply never came or when a later reply marked the end.
    if (!rewound_ || ended_) {
        finish();
        return std::nullopt;
    }
    return pages::OperationStep{pages::CommandBody{0x15, 0x07, 0x03, kPassageReplyBytes, {}, {}}};
}

void PassageFetch::onResult(const pages::CommandResult& result)
{
    // The first reply answers the rewind and is accepted whatever its outcome.
    if (!rewound_) {
        rewound_ = true;
        return;
    }
    // A failed command, a reply shorter than one record, or a first byte of 0 ends the fetch; only
    // a failed command also fails the operation.
    if (!result.ok || result.data.size() < kPassageRecordSize || static_cast<quint8>(result.data[0]) == 0) {
        ended_ = true;
        if (!result.ok)
            fail(QStringLiteral("< err"));
        return;
    }
    // Every record of the reply: an identifier may well begin with a 0 byte.
    QStringList lines;
    const QList<PassageRecord> records = DecodePassageRecords(result.data);
    // Numbering restarts at 1 for each reply, while shown_ keeps the total across replies.
    for (int i = 0; i < records.size(); ++i) {
        lines << PassageRecordLines(i + 1, records[i]);
        ++shown_;
    }
    if (onLines_)
        onLines_(lines);
}

pages::CommandBody ClockReadCommand()
{
    return pages::CommandBody{0x28, 0x00, 0x00, 0x00, {}, {}};
}

std::optional<pages::CommandBody> ClockWriteCommand(const QDateTime& when)
{
    const QDate d = when.date();
    const QTime t = when.time();
    // The year must fit one byte once 2000 is subtracted, so years 2000..2255 map to 0..255;
    // invalid date-times are refused as well.
    if (!when.isValid() || d.year() < 2000 || d.year() > 2255)
        return std::nullopt;
    QByteArray data;
    // Eight bytes: year offset, month, day, Qt day of week (1 for Monday up to 7), hour, minute,
    // second, and a trailing 0.
    for (int v : {d.year() - 2000, d.month(), d.day(), d.dayOfWeek(), t.hour(), t.minute(), t.second(), 0})
        data.append(static_cast<char>(v));
    return pages::CommandBody{0xA8, 0x00, 0x00, 8, data, {}};
}

std::optional<ClockReading> DecodeClockReply(const pages::CommandResult& result, QString* error)
{
    // Stores the reason through error when a pointer is given, and returns no reading.
    auto refuse = [error](const QString& text) -> std::optional<ClockReading> {
        if (error)
            *error = text;
        return std::nullopt;
    };
    if (!result.ok)
        return refuse(QStringLiteral("< err"));
    if (result.data.size() < 7)
        return refuse(QStringLiteral("!! réponse horloge trop courte"));
    const auto b = [&result](int i) { return static_cast<quint8>(result.data[i]); };
    // Bytes 0..2 hold the date and bytes 4..6 the time; byte 3, the day of week, is passed through
    // unchecked.
    const QDate date(2000 + b(0), b(1), b(2));
    const QTime time(b(4), b(5), b(6));
    if (!date.isValid() || !time.isValid())
        return refuse(QStringLiteral("!! date ou heure invalide"));
    return ClockReading{QDateTime(date, time), b(3)};
}

QString DateTimeText(const QDateTime& when)
{
    return when.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
}

QString ClockReadLine(const ClockReading& reading, const QDateTime& now)
{
    // Takes the absolute drift between the reading and now, folded into one day: a drift of 90000
    // s shows as 3600 s, that is 01:00:00.
    const qint64 seconds = std::llabs(reading.when.secsTo(now)) % 86400;
    const QTime diff = QTime(0, 0).addSecs(static_cast<int>(seconds));
    return QStringLiteral("RTC timestamp: %1 (%2) - ±%3")
        .arg(DateTimeText(reading.when))
        .arg(reading.dayOfWeek)
        .arg(diff.toString(QStringLiteral("hh:mm:ss")));
}

QString ClockWriteLine(const QDateTime& when)
{
    return QStringLiteral(">> set rtc to ") + DateTimeText(when);
}

} // namespace readertools
