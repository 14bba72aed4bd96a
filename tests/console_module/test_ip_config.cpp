/*
 * Checks the text form of command frames and the IP configuration payload. A frame is colon-led
 * upper-case hex: an instruction byte and three parameter bytes, then data. Frames are split into
 * fields, rebuilt and turned into commands. The configuration data starts with a mode byte (00
 * fixed, 01 DHCP), followed by the MAC, address, mask and gateway, 20 bytes in all. When a part is
 * missing the data shrinks to the mode byte alone. MAC normalisation, the MAC check before a send,
 * the decoding of connection-info replies and the command menu are covered too.
 */
#include "module/address_fields.h"
#include "module/ip_config.h"

#include "print_helpers.h"

#include <gtest/gtest.h>

using namespace module;

namespace
{

QString configData(bool fixed, const QString& mac)
{
    return IPConfigData(fixed, mac, IPToHexText(QStringLiteral("192.168.0.9")),
                        IPToHexText(QStringLiteral("255.255.255.0")), QStringLiteral(":00:00:00:00"));
}

} // namespace

TEST(FrameFields, TextToFieldsAndBack)
{
    const FrameFields f = FrameTextToFields(QStringLiteral(":a9:03:00:20:00:01"));
    EXPECT_EQ(f, (FrameFields{"A9", "03", "00", "20", ":00:01"}));
    EXPECT_EQ(FieldsToFrameText(f), QStringLiteral(":A9:03:00:20:00:01"));

    // Four header bytes and no data give an empty data field, and the fields rebuild to the same
    // text.
    const FrameFields noData = FrameTextToFields(QStringLiteral(":37:00:02:00"));
    EXPECT_TRUE(noData.data.isEmpty());
    EXPECT_EQ(FieldsToFrameText(noData), QStringLiteral(":37:00:02:00"));

    // Typed data: dashes, blanks and packed digits.
    EXPECT_EQ(FieldsToFrameText({"15", " 01", "00", "00", "0a-0b"}), QStringLiteral(":15:01:00:00:0A:0B"));
    // Packed digits are split two by two, so "0A0B0C" gives three data bytes.
    EXPECT_EQ(FieldsToFrameText({"15", "01", "00", "00", "0A0B0C"}), QStringLiteral(":15:01:00:00:0A:0B:0C"));

    EXPECT_EQ(DataByteCount(QStringLiteral(":00:01:02")), 3);
    // DataByteCount accepts both the colon form and packed hex with trailing blanks; a null string
    // counts as 0.
    EXPECT_EQ(DataByteCount(QStringLiteral("000102 ")), 3);
    EXPECT_EQ(DataByteCount(QString()), 0);
}

TEST(FrameFields, TextToCommand)
{
    const auto c = FrameTextToCommand(QStringLiteral(":A9:03:00:20:00:01"));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->ins, 0xA9);
    EXPECT_EQ(c->p1, 0x03);
    EXPECT_EQ(c->p3, 0x20);
    EXPECT_EQ(c->data, QByteArray::fromHex("0001"));
    // Refused: empty text, fewer than four header bytes, a half byte, non-hex digits, and a
    // missing leading colon.
    for (const char* bad : {"", ":A9:03:00", ":A9:03:00:2", ":A9:03:00:ZZ", "A9:03:00:20"})
        EXPECT_FALSE(FrameTextToCommand(QString::fromLatin1(bad))) << bad;
}

TEST(MacField, NormalisedAndCheckedStrictly)
{
    EXPECT_EQ(NormaliseMacText(QStringLiteral("00-20-4a-11-22-33")), QStringLiteral(":00:20:4A:11:22:33"));
    // Text that is not hex, such as the "MAC" placeholder, is left as typed.
    EXPECT_EQ(NormaliseMacText(QStringLiteral("MAC")), QStringLiteral("MAC"));
    // A MAC shortened by one character stays as it is, ready to be typed again.
    EXPECT_EQ(NormaliseMacText(QStringLiteral(":00:20:4A:11:22:3")), QStringLiteral(":00:20:4A:11:22:3"));
    EXPECT_TRUE(IsValidMacText(QStringLiteral(":00:20:4A:11:22:33")));
    // Validity needs exactly six colon-led pairs of hex digits, so a missing byte, a non-hex
    // digit, a wrong first character and a trailing colon are each refused.
    for (const char* bad :
         {"MAC", ":00:20:4A:11:22", ":00:20:4A:11:22:3G", "x00:20:4A:11:22:33", ":00:20:4A:11:22:33:"})
        EXPECT_FALSE(IsValidMacText(QString::fromLatin1(bad))) << bad;
    EXPECT_EQ(MacBytes(QStringLiteral(":00:20:4A:11:22:33")), QByteArray::fromHex("00204A112233"));
}

TEST(IPConfigData, TwentyBytesOnlyWhenEverythingIsThere)
{
    const QString mac = QStringLiteral(":00:20:4A:11:22:33");
    const QString fixed = configData(true, mac);
    EXPECT_EQ(fixed, QStringLiteral(":00:00:20:4A:11:22:33:C0:A8:00:09:FF:FF:FF:00:00:00:00:00:00"));
    EXPECT_EQ(DataByteCount(fixed), kConfigDataSize);
    // A whole configuration frame is the configuration header text followed by this data.
    EXPECT_EQ(FieldsToFrameText({"A9", "03", "00", "20", fixed}), QLatin1String(kConfigFrameText) + fixed);

    const QString dhcp = configData(false, mac);
    // Fixed and DHCP data differ only in the first byte, ":00" against ":01".
    EXPECT_EQ(dhcp.mid(3), fixed.mid(3));
    EXPECT_EQ(dhcp.left(3), QStringLiteral(":01"));

    // An invalid MAC, or a missing address, reduces the data to the mode byte alone.
    EXPECT_EQ(configData(true, QStringLiteral("MAC")), QStringLiteral(":00"));
    EXPECT_EQ(
        IPConfigData(true, mac, QString(), QStringLiteral(":FF:FF:FF:00"), QStringLiteral(":00:00:00:00")),
        QStringLiteral(":00"));
}

TEST(MacCheck, ConfigurationWithAnotherMacAsksFirst)
{
    const QString mac = QStringLiteral(":00:20:4A:11:22:33");
    const QString frame = QLatin1String(kConfigFrameText) + configData(true, mac);
    EXPECT_EQ(CheckMacForSend(frame, mac), MacCheck::Ok);
    // MacChanges means the MAC inside a configuration frame differs from the MAC field's; a frame
    // that is not a configuration, like ":37:00:02:00", passes whatever the MAC.
    EXPECT_EQ(CheckMacForSend(frame, QStringLiteral(":00:20:4A:11:22:44")), MacCheck::MacChanges);
    EXPECT_EQ(CheckMacForSend(frame, QStringLiteral("MAC")), MacCheck::NoMac);
    EXPECT_EQ(CheckMacForSend(QStringLiteral(":37:00:02:00"), QStringLiteral(":00:20:4A:11:22:44")),
              MacCheck::Ok);
}

TEST(ConnectionInfo, InterfaceTexts)
{
    EXPECT_EQ(ConnectionInfoText(QByteArray::fromHex("04C0A8000A2711")),
              QStringLiteral("Interface : TCP, port: 10001\n\ravec ip: 192.168.0.10"));
    EXPECT_EQ(ConnectionInfoText(QByteArray::fromHex("080000000000000A000001BEEF")),
              QStringLiteral("Interface : UDP, port: 48879\n\ravec ip: 10.0.0.1"));
    EXPECT_EQ(ConnectionInfoText(QByteArray::fromHex("00")), QStringLiteral("Interface : aucune active"));
    EXPECT_EQ(ConnectionInfoText(QByteArray::fromHex("02")), QStringLiteral("Interface : RS232"));
    // An unknown interface byte gives empty text, and so does a known byte followed by too few
    // bytes.
    EXPECT_EQ(ConnectionInfoText(QByteArray::fromHex("05")), QString());
    EXPECT_EQ(ConnectionInfoText(QByteArray::fromHex("04C0A8")), QString()); // too short: no garbage read
    // An empty reply gives no result at all, unlike the empty text of an unknown interface.
    EXPECT_FALSE(ConnectionInfoText(QByteArray()));
}

TEST(CommandMenu, ItemsFillTheFields)
{
    const auto items = CommandMenuItems();
    // There are nine items, and exactly one of them asks for the listing check; every item with
    // frame text must round-trip through the fields unchanged.
    ASSERT_EQ(items.size(), 9);
    int listing = 0;
    for (const CommandMenuItem& item : items) {
        listing += item.listingCheck;
        if (item.frameText.isEmpty())
            continue;
        EXPECT_EQ(FieldsToFrameText(FrameTextToFields(item.frameText)), item.frameText)
            << item.caption.toStdString();
    }
    EXPECT_EQ(listing, 1);
    // Instruction 0x54 targets reader 0 whatever the tab; for other instructions tab 0 gives
    // reader 1 and other tabs keep their number.
    EXPECT_EQ(TabReaderNumber(0x54, 3), 0);
    EXPECT_EQ(TabReaderNumber(0x37, 0), 1);
    EXPECT_EQ(TabReaderNumber(0x37, 4), 4);
}
