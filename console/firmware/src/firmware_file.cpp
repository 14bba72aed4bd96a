/*
 * Turns a firmware file into records and reader commands. ReadFirmwareFile reads the file within
 * the buffer size and passes the bytes to CheckFirmware. CheckFirmware splits them into block,
 * activation and reboot records and refuses bad layouts or records too long for scrambling.
 * FirmwareFileRefusal tests the file without reading it, and FirmwareReaderNumber maps a reader
 * number to the chosen target.
 */
#include "firmware/firmware_file.h"

#include "console/command_fields.h"
#include "platform/small_file.h"

#include <QFileInfo>

namespace firmware
{

// Blocks and activations carry their data with p3 set to its length, which fits in one byte
// because the file gives it in one byte. A reboot is sent with no data.
pages::CommandBody RecordCommand(const FirmwareRecord& record)
{
    pages::CommandBody c;
    switch (record.kind) {
    case FirmwareRecord::Kind::Block:
        c.ins = 0xD0;
        break;
    case FirmwareRecord::Kind::Activation:
        c.ins = 0xD1;
        break;
    case FirmwareRecord::Kind::Reboot:
        c.ins = 0x01;
        return c;
    }
    c.p3 = static_cast<quint8>(record.data.size());
    c.data = record.data;
    return c;
}

QString ScrambledRecordTooLongText()
{
    return QStringLiteral("Enregistrement de 249 octets ou plus : impossible avec Resynchro auto");
}

// Each group is a block record (marker, length byte n, n bytes), then an optional activation of
// the same layout, then an optional two-byte reboot. Groups repeat until the file ends or an end
// marker starts a group; bytes after that marker are ignored. For example, a block with n = 3
// moves p from 0 to 5.
FirmwareImage CheckFirmware(const QByteArray& file, bool scrambled)
{
    FirmwareImage image;
    image.size = file.size();
    const qsizetype size = file.size();
    qsizetype p = 0;
    const auto byteAt = [&](qsizetype i) { return static_cast<quint8>(file[i]); };
    // A record with its length byte and its data, all inside the file.
    const auto takeData = [&](FirmwareRecord::Kind kind) {
        // The length byte itself lies past the end.
        if (p + 1 >= size)
            return false;
        const qsizetype n = byteAt(p + 1);
        if (p + 2 + n > size)
            return false;
        image.records.append({kind, file.mid(p + 2, n)});
        p += 2 + n;
        return true;
    };
    // Records parsed so far stay in the image; ok stays false and faultAt holds the offset where
    // parsing stopped.
    const auto fault = [&] {
        image.faultAt = p;
        image.refusal = QStringLiteral("Erreur format fichier");
        return image;
    };

    do {
        // An empty file, or one not starting with a block marker, fails at offset 0.
        if (p >= size || byteAt(p) != kRecordBlock || !takeData(FirmwareRecord::Kind::Block))
            return fault();
        if (p < size && byteAt(p) == kRecordActivation && !takeData(FirmwareRecord::Kind::Activation))
            return fault();
        if (p < size && byteAt(p) == kRecordReboot) {
            // Its one unused byte may be the buffer's fill.
            image.records.append({FirmwareRecord::Kind::Reboot, {}});
            // Two bytes are taken even when only the marker is present; p then passes size by one
            // and the loop ends.
            p += 2;
        }
        // Past the file's end the buffer reads 0xFF: the end of the stream.
    } while (p < size && byteAt(p) != kRecordEnd);
    for (const FirmwareRecord& r : image.records) {
        // Checked only after the whole file parses; any non-reboot record that ScrambledDataWraps
        // flags refuses the whole image.
        if (scrambled && r.kind != FirmwareRecord::Kind::Reboot && ScrambledDataWraps(r.data.size())) {
            image.refusal = ScrambledRecordTooLongText();
            return image;
        }
    }
    image.ok = true;
    return image;
}

namespace
{
QString RefusalText(platform::SmallFileStatus status, const QString& path)
{
    return QStringLiteral("firmware non chargé, ") + platform::SmallFileRefusal(status, kFirmwareBufferSize) +
           QStringLiteral(" : ") + path;
}
} // namespace

FirmwareImage ReadFirmwareFile(const QString& path, bool scrambled)
{
    // Opened without blocking and sized on the open file: a pipe or a device
    // put in its place, or a file larger than the buffer, is refused unread.
    platform::SmallFileStatus status = platform::SmallFileStatus::Read;
    const std::optional<QByteArray> bytes = platform::ReadSmallFile(path, kFirmwareBufferSize, &status);
    if (!bytes) {
        const QFileInfo info(path);
        FirmwareImage refused;
        // A size is reported only for a regular file; for anything else it is 0.
        refused.size = info.isFile() ? info.size() : 0;
        refused.refusal = RefusalText(status, path);
        return refused;
    }
    return CheckFirmware(*bytes, scrambled);
}

QString FirmwareFileRefusal(const QString& path)
{
    const platform::SmallFileStatus status = platform::CheckSmallFile(path, kFirmwareBufferSize);
    // A missing file gives no text here; the caller's existence test handles it.
    if (status == platform::SmallFileStatus::Read || status == platform::SmallFileStatus::Missing)
        return {};
    return RefusalText(status, path);
}

int FirmwareReaderNumber(int readerNumber, FirmwareTarget target)
{
    // Zero and negative numbers are left as they are for either target.
    if (readerNumber <= 0)
        return readerNumber;
    if (target == FirmwareTarget::Reader)
        return readerNumber > 128 ? 1 : readerNumber;
    // Antenna: below 128 gains 128 (5 gives 133), and 128 or above is kept.
    return readerNumber < 128 ? readerNumber + 128 : readerNumber;
}

} // namespace firmware
