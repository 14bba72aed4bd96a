#pragma once

// Bluetooth levels (page 8), passage memory (page 7 and its records) and the
// reader's real-time clock (0x28 read, 0xA8 write).

#include "pages/info_pages.h"
#include "pages/log_lines.h"
#include "pages/operation.h"
#include "pages/reader_version.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace readertools
{

// ---- BLE levels ----

// "$63".
[[nodiscard]] QString LevelLabel(int level);
// The low level that follows a new high level: high - 5 (never below 0).
[[nodiscard]] int LowLevelFor(int high);
// The high level of a range position 1..10: (11 - p)^2 + 74.
[[nodiscard]] int HighLevelForRange(int position);

// "définir levels": A9 08 00 02 high low, forwarded in 0xA6 to the linked
// antenna when the big reader is addressed as itself (number up to 128).
[[nodiscard]] pages::CommandBody BleLevelWriteCommand(int high, int low, const pages::ReaderVersion& version,
                                                      int readerNumber);
// ">> set values 120 ($78) - 115 ($73)".
[[nodiscard]] QString BleLevelWriteLine(int high, int low);
// The firmware reads its levels: a big reader above 590, or a big reader
// with a linked antenna above 580 and an antenna of 563 or more.
[[nodiscard]] bool BleFirmwareRecentEnough(const pages::ReaderVersion& version);

// ---- passage memory ----

// "info mémoire" 15 07 00 00, "raz user" A9 07 00 00, "raz log" A9 07 01 00.
[[nodiscard]] pages::CommandBody PassageMemoryCommand();
[[nodiscard]] pages::CommandBody PassageClearCommand(bool log);
// The lines "!! mode dégradé non activé" and "!! log mode dégradé non activé"
// for the configuration bits that are off.
[[nodiscard]] QStringList DegradedModeWarnings(bool degradedMode, bool withLog);

inline constexpr int kPassageRecordSize = 16;
inline constexpr int kPassageRecordsPerReply = 5;
inline constexpr quint8 kPassageReplyBytes = kPassageRecordSize * kPassageRecordsPerReply;

// One record: identifier (7 bytes), type (1), date (6), state (1), a spare byte.
struct PassageRecord {
    quint64 cardId = 0;
    quint8 type = 0;
    quint64 date = 0;
    quint8 state = 0;
    friend bool operator==(const PassageRecord&, const PassageRecord&) = default;
};
// The records of one reply (up to 5, as many whole ones as it holds).
[[nodiscard]] QList<PassageRecord> DecodePassageRecords(const QByteArray& data);
// " #1", "IdCarte: ...", "type: ...", "date: ...", "state: ...".
[[nodiscard]] QStringList PassageRecordLines(int number, const PassageRecord& record);

// "récupérer passages": 15 07 02 00, then 15 07 03 80 while records come.
// Ends on a failed reply, a reply shorter than one record, or one whose first
// byte is 0; each other reply shows all its records.
class PassageFetch final : public pages::Operation
{
public:
    using Listener = std::function<void(const QStringList&)>;

    explicit PassageFetch(Listener onLines = {});

    [[nodiscard]] std::optional<pages::OperationStep> next() override;
    void onResult(const pages::CommandResult& result) override;

    [[nodiscard]] int recordsShown() const { return shown_; }

private:
    Listener onLines_;
    bool rewound_ = false;
    bool sentRewind_ = false;
    bool ended_ = false;
    int shown_ = 0;
};

// ---- reader clock ----

// 28 00 00 00.
[[nodiscard]] pages::CommandBody ClockReadCommand();
// A8 00 00 08 + year - 2000, month, day, day of week (1 Monday), hour,
// minute, second, 00. Empty for a year outside 2000..2255.
[[nodiscard]] std::optional<pages::CommandBody> ClockWriteCommand(const QDateTime& when);

struct ClockReading {
    QDateTime when;
    int dayOfWeek = 0; // byte 3 as the reader keeps it
};
// A good reply of 7 bytes or more whose date and time are valid; empty,
// with error set, otherwise.
[[nodiscard]] std::optional<ClockReading> DecodeClockReply(const pages::CommandResult& result,
                                                           QString* error = nullptr);
// "RTC timestamp: 15/03/2021 14:07:09 (1) - ±00:00:05".
[[nodiscard]] QString ClockReadLine(const ClockReading& reading, const QDateTime& now);
// ">> set rtc to 15/03/2021 14:07:09".
[[nodiscard]] QString ClockWriteLine(const QDateTime& when);
// The date-time text of the console's lines.
[[nodiscard]] QString DateTimeText(const QDateTime& when);

} // namespace readertools
