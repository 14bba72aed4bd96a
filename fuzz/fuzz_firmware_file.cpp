// Firmware files: the checker that stands before every update.
#include "firmware/firmware_file.h"

#include <cstdint>
#include <cstdlib>

namespace
{

void check(bool ok)
{
    if (!ok)
        std::abort();
}

// The records written back as the file's bytes (the reboot's unused byte as 0).
QByteArray Rewrite(const QList<firmware::FirmwareRecord>& records)
{
    using Kind = firmware::FirmwareRecord::Kind;
    QByteArray out;
    for (const auto& r : records) {
        const quint8 tag = r.kind == Kind::Block        ? firmware::kRecordBlock
                           : r.kind == Kind::Activation ? firmware::kRecordActivation
                                                        : firmware::kRecordReboot;
        out.append(static_cast<char>(tag));
        if (r.kind == Kind::Reboot) {
            out.append('\0');
            continue;
        }
        out.append(static_cast<char>(r.data.size()));
        out.append(r.data);
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const firmware::FirmwareImage image = firmware::CheckFirmware(bytes);
    check(image.size == bytes.size());
    // A grammar fault has its offset; a file that keeps the grammar may still
    // be refused (no activation), always with a reason.
    check(image.faultAt < 0 || !image.ok);
    check(image.ok == image.refusal.isEmpty());
    const firmware::FirmwareImage scrambled = firmware::CheckFirmware(bytes, true);
    check(!scrambled.ok || image.ok);
    if (scrambled.ok)
        for (const auto& r : scrambled.records)
            check(r.data.size() < 250);
    check(image.faultAt <= bytes.size());
    for (const auto& r : image.records) {
        check(r.data.size() <= 255);
        const pages::CommandBody c = firmware::RecordCommand(r);
        check(c.p3 == r.data.size() && c.data == r.data);
    }
    if (image.ok) {
        check(!image.records.isEmpty());
        check(image.records.first().kind == firmware::FirmwareRecord::Kind::Block);
        // A good file, written back from its records and closed, reads the same.
        const QByteArray again =
            Rewrite(image.records) + QByteArray(1, static_cast<char>(firmware::kRecordEnd));
        const firmware::FirmwareImage second = firmware::CheckFirmware(again);
        check(second.ok && second.records == image.records);
    }
    return 0;
}
