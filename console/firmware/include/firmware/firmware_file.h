#pragma once

// The firmware file (.fvrn): a stream of records for the reader's boot loader.
// Groups of one 'L' block, an optional 'A' activation and an optional 'R'
// reboot, in that order, closed by the end byte 0xFF.

#include "pages/command_body.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace firmware
{

// The most a firmware file may hold; a larger file is refused unread.
inline constexpr qint64 kFirmwareBufferSize = 1048576;

inline constexpr quint8 kRecordBlock = 0x4C;      // 'L'
inline constexpr quint8 kRecordActivation = 0x41; // 'A'
inline constexpr quint8 kRecordReboot = 0x52;     // 'R'
inline constexpr quint8 kRecordEnd = 0xFF;

struct FirmwareRecord {
    enum class Kind { Block, Activation, Reboot };
    Kind kind = Kind::Block;
    QByteArray data; // the data bytes of 'L' and 'A'; empty for 'R'

    friend bool operator==(const FirmwareRecord&, const FirmwareRecord&) = default;
};

// The frame a record is sent as: D0 00 00 n data, D1 00 00 n data, 01 00 00 00.
[[nodiscard]] pages::CommandBody RecordCommand(const FirmwareRecord& record);

// A whole file checked against the grammar before anything is sent.
struct FirmwareImage {
    bool ok = false;
    QList<FirmwareRecord> records; // the records before the fault when not ok
    qint64 size = 0;               // bytes of the file
    qint64 faultAt = -1;           // offset of the first byte that breaks the grammar
    QString refusal;               // why it is refused, for the status line
};

// Checks the bytes of a file: every record whole inside the file (a reboot's
// unused byte aside), the group order, the end byte after the last group or
// the file's end there (the buffer reads 0xFF past it; bytes after the end
// byte are not read), and, when the records go scrambled ("Resynchro auto"),
// no record whose data the scrambled frame cannot carry.
[[nodiscard]] FirmwareImage CheckFirmware(const QByteArray& file, bool scrambled = false);

// Reads and checks a file. Larger than kFirmwareBufferSize, not a regular
// file, unreadable or missing: refused without reading it (ok false, no
// records), the refusal saying why.
[[nodiscard]] FirmwareImage ReadFirmwareFile(const QString& path, bool scrambled = false);

// Why the file cannot be read as it stands, found without reading it
// ("firmware non chargé, pas un fichier ordinaire : <path>", ...); empty
// when it can, or when it is missing.
[[nodiscard]] QString FirmwareFileRefusal(const QString& path);

// The refusals of a checked file.
[[nodiscard]] QString ScrambledRecordTooLongText();

// Which of the "Firmware" menu entries was chosen.
enum class FirmwareTarget {
    Reader, // "Firmware lecteur" and the button itself
    Antenna // "Firmware antenne active"
};

// The reader number the update goes to. A reader above 128 is taken back to 1
// for the reader; the antenna answers at reader + 128. 0 and below stay.
[[nodiscard]] int FirmwareReaderNumber(int readerNumber, FirmwareTarget target);

} // namespace firmware
