#pragma once

// The client card: its memory map, the frames of the card buttons and the
// read-back of the client fields.

#include "pages/command_body.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>
#include <variant>

namespace cards
{

namespace addr
{
inline constexpr quint8 Index = 0x30;     // access index, one byte
inline constexpr quint8 Points = 0x38;    // points (2) + check
inline constexpr quint8 Access = 0x40;    // name (11), date stamp (3), 00, sessions
inline constexpr quint8 FirstName = 0xA0; // 16 bytes of 6-bit text
inline constexpr quint8 Name = 0xB0;      // 16 bytes of 6-bit text
inline constexpr quint8 Locker = 0xC0;    // locker number (2) + check
} // namespace addr

inline constexpr int kBlockSize = 16;
inline constexpr int kAccessChars = 14;
inline constexpr int kNameChars = 21;
inline constexpr int kMaxSessions = 16;

// NOT of the 8-bit sum: the check byte of a protected field.
[[nodiscard]] quint8 CheckByte(const QByteArray& bytes);
[[nodiscard]] bool CheckByteOk(const QByteArray& fieldWithCheck);

// 11 00 address count / A1 00 address count + data.
[[nodiscard]] pages::CommandBody CardReadCommand(quint8 address, quint8 count);
[[nodiscard]] pages::CommandBody CardWriteCommand(quint8 address, const QByteArray& data);
// 20 00 00 00 (encode) and 21 00 00 00 (de-encode).
[[nodiscard]] pages::CommandBody EncodeCommand();
[[nodiscard]] pages::CommandBody DecodeCommand();
// 28 00 00 00: RF information.
[[nodiscard]] pages::CommandBody RfInfoCommand();

// The points and their check: 300 -> 01 2C D2.
[[nodiscard]] QByteArray PointsBytes(quint16 points);
// Label16: the spin's text, " ($", four hex digits, ")".
[[nodiscard]] QString PointsLabel(int points);

// What the tab holds of the client data.
struct ClientFields {
    int index = 1;
    QString access;
    QDate endDate; // null: the date edit holds no date
    int sessions = 0;
    QString name;
    QString firstName;
    int points = 0;
};

// The five writes of "Ecriture carte", in order: points, index, access page,
// name, first name. A field the card cannot hold refuses the whole write.
struct ClientWrite {
    QList<pages::CommandBody> commands;
    QString error; // the message shown instead of writing
};
[[nodiscard]] ClientWrite PlanClientWrite(const ClientFields& fields);

// Access name (first 14 characters, blanks after), date stamp, 00, sessions.
[[nodiscard]] QByteArray AccessPageBytes(const QString& access, const QDate& end, int sessions);
// 6-bit text of the first 21 characters, NUL-padded: 16 bytes.
[[nodiscard]] QByteArray NameBytes(const QString& name);
// The dates a date stamp can hold (its year codes 2010 to 2025).
[[nodiscard]] QDate FirstCardDate();
[[nodiscard]] QDate LastCardDate();
[[nodiscard]] bool DateFitsCard(const QDate& date);
// The card date nearest to a day: a default the card can hold.
[[nodiscard]] QDate NearestCardDate(const QDate& day);
// What a write with a date outside them says.
[[nodiscard]] QString CardDatesRefusal();

// Read-back of the client reads; empty when the reply is not one whole block.
struct AccessPage {
    QString access;
    QDateTime endDate; // the zero date-time when the stamp holds no valid date
    int sessions = 0;
};
[[nodiscard]] std::optional<AccessPage> DecodeAccessPage(const QByteArray& data);
[[nodiscard]] std::optional<QString> DecodeNameBlock(const QByteArray& data);
// "*lecture carte: réponse mal formée (n octets)"
[[nodiscard]] QString MalformedReadLine(int address, int size);

// Locker field (3 bytes). The text is the number when its check is right;
// otherwise "libre" for 0, else the number and " #chk".
struct Locker {
    int number = 0;
    QString text;
};
[[nodiscard]] QString LockerText(int number, bool checkOk);
[[nodiscard]] std::optional<Locker> DecodeLocker(const QByteArray& data);

// The centre code typed in the "Centre" box: the text as typed when it holds
// exactly four decimal digits, whatever else it holds.
[[nodiscard]] std::optional<QString> ParseCentreCode(const QString& typed);
// ShowCentreLed: blue when the code reads as a decimal number above 0, else red.
inline constexpr quint32 kCentreBlue = 0xFF0000;
inline constexpr quint32 kCentreRed = 0x0000FF;
[[nodiscard]] quint32 CentreLedColour(const QString& code);

// Label31 after an encode or de-encode.
[[nodiscard]] QString EncodeResultText(bool ok, quint8 status);

} // namespace cards
