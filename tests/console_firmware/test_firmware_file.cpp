#include "fifo_writer.h"
#include "firmware/firmware_file.h"
#include "print_helpers.h"

#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace firmware;

namespace
{

using Kind = FirmwareRecord::Kind;

TEST(FirmwareFile, RecordGrammar)
{
    const QString format = QStringLiteral("Erreur format fichier");
    const QString tooLong = ScrambledRecordTooLongText();
    const QByteArray block248 = QByteArray(248, '\x11').toHex();
    const QByteArray block249 = QByteArray(249, '\x11').toHex();
    const QByteArray block250 = QByteArray(250, '\x11').toHex();
    struct Case {
        QByteArray file;
        bool scrambled;  // "Resynchro auto": the records go scrambled
        QString refusal; // empty: accepted
        int records;     // records read (before the fault when refused)
        int faultAt;
    } cases[] = {
        {"4c01aa410101520 0ff", false, {}, 3, -1},
        {"4c01aa4c01bb410100ff", false, {}, 3, -1},
        {"4c00410100ff", false, {}, 2, -1},             // a block without data
        {"4c01aa52ff4c01bb410100ff", false, {}, 4, -1}, // 'R' with its unused byte 0xFF
        {"4c0111410100ff0102", false, {}, 2, -1},       // what follows the end byte is not read
        // Blocks alone are sent as they stand.
        {"4c021122ff", false, {}, 1, -1},
        {"4c01aa4c01bbff", false, {}, 2, -1},
        {"4c01aa5200ff", false, {}, 2, -1},
        // After a whole group the buffer's 0xFF fill ends the stream.
        {"4c021122", false, {}, 1, -1},
        {"4c01aa41010152 00", false, {}, 3, -1},
        {"4c01aa52", false, {}, 2, -1}, // the reboot's unused byte is the fill
        // P3 of a scrambled frame wraps from 249 data bytes on (rounded up to even).
        {"4cf8" + block248 + "410100ff", true, {}, 2, -1},
        {"4cf9" + block249 + "410100ff", false, {}, 2, -1},
        {"4cf9" + block249 + "410100ff", true, tooLong, 2, -1},
        {"4cfa" + block250 + "410100ff", false, {}, 2, -1},
        {"4cfa" + block250 + "410100ff", true, tooLong, 2, -1},
        {"4c0100 41fa" + block250 + "ff", true, tooLong, 2, -1},
        {"", false, format, 0, 0},                    // empty
        {"ff", false, format, 0, 0},                  // the end byte first
        {"41010101ff", false, format, 0, 0},          // activation without a block
        {"52004c01aaff", false, format, 0, 0},        // reboot without a block
        {"4c01aa410101410102", false, format, 2, 6},  // two activations
        {"4c01aa520041010 1ff", false, format, 2, 5}, // activation after the reboot
        {"4c01aa07", false, format, 1, 3},            // unknown record
        // A record cut short by the file's end: the fill would be sent as its data.
        {"4c0511223344", false, format, 0, 0}, // block cut short
        {"4c", false, format, 0, 0},           // length byte missing
        {"4c01aa4103", false, format, 1, 3},   // activation cut short
        {"4cffaa", false, format, 0, 0},       // length past the end
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.left(40).toStdString() + (c.scrambled ? " scrambled" : ""));
        const QByteArray bytes = QByteArray::fromHex(QByteArray(c.file).replace(' ', ""));
        const FirmwareImage image = CheckFirmware(bytes, c.scrambled);
        EXPECT_EQ(image.ok, c.refusal.isEmpty());
        EXPECT_EQ(image.refusal, c.refusal);
        EXPECT_EQ(image.records.size(), c.records);
        EXPECT_EQ(image.faultAt, c.faultAt);
        EXPECT_EQ(image.size, bytes.size());
    }
}

TEST(FirmwareFile, RecordsAndTheirFrames)
{
    const FirmwareImage image = CheckFirmware(QByteArray::fromHex("4c021122410201025200ff"));
    ASSERT_TRUE(image.ok);
    ASSERT_EQ(image.records.size(), 3);
    EXPECT_EQ(image.records[0], (FirmwareRecord{Kind::Block, QByteArray::fromHex("1122")}));
    EXPECT_EQ(image.records[1], (FirmwareRecord{Kind::Activation, QByteArray::fromHex("0102")}));
    EXPECT_EQ(image.records[2], (FirmwareRecord{Kind::Reboot, {}}));
    EXPECT_EQ(RecordCommand(image.records[0]).bytes(), QByteArray::fromHex("d00000021122"));
    EXPECT_EQ(RecordCommand(image.records[1]).bytes(), QByteArray::fromHex("d10000020102"));
    EXPECT_EQ(RecordCommand(image.records[2]).bytes(), QByteArray::fromHex("01000000"));

    // 255 data bytes: the largest block, P3 255.
    QByteArray big = QByteArray::fromHex("4cff") + QByteArray(255, '\x5a') + QByteArray::fromHex("410100ff");
    const FirmwareImage largest = CheckFirmware(big);
    ASSERT_TRUE(largest.ok);
    EXPECT_EQ(RecordCommand(largest.records[0]).p3, 255);
    EXPECT_EQ(RecordCommand(largest.records[0]).data.size(), 255);
}

TEST(FirmwareFile, FilesAreSizedBeforeTheyAreRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    // 1 MiB exactly, ending with its activation and end byte: accepted.
    QByteArray full = QByteArray::fromHex("4c00410100");
    while (full.size() + 257 + 1 <= kFirmwareBufferSize)
        full += QByteArray::fromHex("4cff") + QByteArray(255, '\x01');
    full +=
        QByteArray::fromHex("4c") + QByteArray(1, static_cast<char>(kFirmwareBufferSize - full.size() - 3));
    full += QByteArray(kFirmwareBufferSize - full.size() - 1, '\x02') + QByteArray::fromHex("ff");
    ASSERT_EQ(full.size(), kFirmwareBufferSize);
    const FirmwareImage fits = ReadFirmwareFile(write(QStringLiteral("full.fvrn"), full));
    EXPECT_TRUE(fits.ok);
    EXPECT_EQ(fits.size, kFirmwareBufferSize);

    // One byte more: refused unread, even though it is good up to its end byte.
    const FirmwareImage over =
        ReadFirmwareFile(write(QStringLiteral("over.fvrn"), full + QByteArray(1, '\0')));
    EXPECT_FALSE(over.ok);
    EXPECT_TRUE(over.records.isEmpty());
    EXPECT_EQ(over.size, kFirmwareBufferSize + 1);

    const FirmwareImage missing = ReadFirmwareFile(dir.filePath(QStringLiteral("none.fvrn")));
    EXPECT_FALSE(missing.ok);

    const FirmwareImage small =
        ReadFirmwareFile(write(QStringLiteral("a.fvrn"), QByteArray::fromHex("4c021122410100ff")));
    EXPECT_TRUE(small.ok);
    EXPECT_EQ(small.size, 8);
}

// A pipe where the firmware file is expected: refused at once, never
// waited for.
TEST(FirmwareFile, APipeIsRefusedUnread)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("pipe.fvrn"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    const FifoWriter writer(path);
    const FirmwareImage image = ReadFirmwareFile(path);
    EXPECT_FALSE(image.ok);
    EXPECT_EQ(image.refusal, QStringLiteral("firmware non chargé, pas un fichier ordinaire : ") + path);
    EXPECT_FALSE(writer.unblocked());
}

TEST(FirmwareFile, ReaderNumberOfTheMenuEntries)
{
    struct Case {
        int number;
        FirmwareTarget target;
        int expected;
    } cases[] = {
        {5, FirmwareTarget::Antenna, 133},   {133, FirmwareTarget::Reader, 1},
        {1, FirmwareTarget::Reader, 1},      {128, FirmwareTarget::Reader, 128},
        {129, FirmwareTarget::Reader, 1},    {127, FirmwareTarget::Antenna, 255},
        {128, FirmwareTarget::Antenna, 128}, {133, FirmwareTarget::Antenna, 133},
        {0, FirmwareTarget::Antenna, 0},     {0, FirmwareTarget::Reader, 0},
        {-1, FirmwareTarget::Antenna, -1},   {252, FirmwareTarget::Reader, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.number << (c.target == FirmwareTarget::Reader ? " reader" : " antenna"));
        EXPECT_EQ(FirmwareReaderNumber(c.number, c.target), c.expected);
    }
}

} // namespace
