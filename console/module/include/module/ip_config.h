#pragma once

// The IP configuration of IP readers (write of information page 6 with 0xA9 03)
// and the frame fields of the UDP client tab: frame text <-> fields, the MAC
// field, the configuration data, the link information reply.

#include "pages/command_body.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace module
{

inline constexpr auto kConfigFrameText = ":A9:03:00:20";
inline constexpr auto kRebootFrameText = ":01:00:00:00";
inline constexpr auto kListingFrameText = ":54:00:00:00";
inline constexpr auto kLinkInfoFrameText = ":AC:01:00:00";
inline constexpr int kConfigDataSize = 20;

// The five frame fields of the tab: Ins, P1, P2, P3 (two hex digits each) and
// the data in colon hex.
struct FrameFields {
    QString ins, p1, p2, p3, data;
    friend bool operator==(const FrameFields&, const FrameFields&) = default;
};

// ":A9:03:00:20:00:01" -> A9 03 00 20 / ":00:01". Missing bytes give empty fields.
[[nodiscard]] FrameFields FrameTextToFields(const QString& text);
// '-' of the data turned into ':'.
[[nodiscard]] QString DataFieldText(const QString& data);
// ":" Ins ":" P1 ":" P2 ":" P3 and the data in colon hex, blanks removed.
[[nodiscard]] QString FieldsToFrameText(const FrameFields& fields);
// The count of data bytes: without blanks, divided by 3 with a ':', else by 2.
[[nodiscard]] int DataByteCount(const QString& data);
// The frame text as a command (P3 as written, not the data length); none when
// it holds fewer than the four header bytes or a field is not hex.
[[nodiscard]] std::optional<pages::CommandBody> FrameTextToCommand(const QString& text);
[[nodiscard]] bool IsConfigFrame(const QString& frameText);

// The MAC field: a bare MAC of 17 characters (six hex pairs between '-' or
// ':') has its '-' turned into ':' and gets a leading ':'. Other texts are
// kept, so that a valid MAC shortened by one character can be typed again.
[[nodiscard]] QString NormaliseMacText(const QString& text);
// Six hex pairs, each after a colon (":00:20:4A:11:22:33").
[[nodiscard]] bool IsValidMacText(const QString& text);
[[nodiscard]] std::optional<QByteArray> MacBytes(const QString& text);

// The data of the configuration frame in colon hex: the addressing byte (00
// fixed, 01 DHCP), then the MAC, address, mask, gateway and 00 when all are
// there; the addressing byte alone otherwise. Hex fields as IPToHexText gives.
[[nodiscard]] QString IPConfigData(bool fixed, const QString& macText, const QString& addressHex,
                                   const QString& maskHex, const QString& gatewayHex);

// What every send checks first.
enum class MacCheck {
    Ok,
    NoMac,      // "Pas d'adresse MAC"
    MacChanges, // the configuration data holds another MAC: ask first
};
[[nodiscard]] MacCheck CheckMacForSend(const QString& frameText, const QString& macText);

inline constexpr auto kNoMacText = "Pas d'adresse MAC";
inline constexpr auto kMacChangeText =
    "ATTENTION ! Vous allez reprogrammer l'adresse MAC du lecteur\r\ncontinuer ?";

// The reply to 0xAC P1 1: which interface the module uses. Empty for an
// unknown interface byte; none for an empty reply.
[[nodiscard]] std::optional<QString> ConnectionInfoText(const QByteArray& data);

// An item of the UDP client's "Commandes" menu.
struct CommandMenuItem {
    QString action; // object name of the menu action
    QString caption;
    QString frameText; // empty: no action ("Version")
    bool listingCheck = false;
};
[[nodiscard]] QList<CommandMenuItem> CommandMenuItems();

// Reader number of a frame sent from the tab: 0 for the listings (0x54,
// 0x55), else the reader field when it is 1 or more, else 1.
[[nodiscard]] quint8 TabReaderNumber(quint8 ins, int readerField);

} // namespace module
