/*
 * Builds the reader commands and byte layouts for the client card and decodes what the card sends
 * back. Every command goes through one helper that fills ins, p1, p2, p3 and data; reads and
 * writes put the card address in p2 and the byte count in p3. Points and locker fields carry a
 * trailing check byte from CheckByte. PlanClientWrite validates the form fields before it produces
 * any write command, and the decoders return an empty optional when a reply has the wrong length,
 * so callers can tell a malformed read from real data.
 */
#include "cards/client_card.h"

#include "link/card_text.h"
#include "link/frame_codec.h"
#include "platform/codepage.h"

#include <algorithm>

namespace cards
{

namespace
{

constexpr int kMaxIndex = 255; // one byte at 0x30

QByteArray byte1(int v)
{
    return QByteArray(1, static_cast<char>(v));
}

quint8 at(const QByteArray& b, int i)
{
    return static_cast<quint8>(b[i]);
}

// Every command is built here; data defaults to empty.
pages::CommandBody command(quint8 ins, quint8 p1, quint8 p2, quint8 p3, const QByteArray& data = {})
{
    pages::CommandBody c;
    c.ins = ins;
    c.p1 = p1;
    c.p2 = p2;
    c.p3 = p3;
    c.data = data;
    return c;
}

} // namespace

// The byte sum modulo 256, complemented: 0x01 and 0x2C sum to 0x2D, which gives 0xD2. An empty
// array gives 0xFF.
quint8 CheckByte(const QByteArray& bytes)
{
    quint8 sum = 0;
    for (char c : bytes)
        sum = static_cast<quint8>(sum + static_cast<quint8>(c));
    return static_cast<quint8>(~sum);
}

// The last byte must equal CheckByte of the bytes before it; an empty field fails.
bool CheckByteOk(const QByteArray& fieldWithCheck)
{
    if (fieldWithCheck.isEmpty())
        return false;
    return CheckByte(fieldWithCheck.chopped(1)) == static_cast<quint8>(fieldWithCheck.back());
}

// Reads put the card address in p2 and the byte count in p3.
pages::CommandBody CardReadCommand(quint8 address, quint8 count)
{
    return command(0x11, 0x00, address, count);
}

pages::CommandBody CardWriteCommand(quint8 address, const QByteArray& data)
{
    // p3 carries the data length, cut to one byte.
    return command(0xA1, 0x00, address, static_cast<quint8>(data.size()), data);
}

pages::CommandBody EncodeCommand()
{
    return command(0x20, 0, 0, 0);
}

pages::CommandBody DecodeCommand()
{
    return command(0x21, 0, 0, 0);
}

pages::CommandBody RfInfoCommand()
{
    return command(0x28, 0, 0, 0);
}

// High byte, low byte, then the check byte: 300 gives 0x01 0x2C 0xD2.
QByteArray PointsBytes(quint16 points)
{
    QByteArray b = byte1(points >> 8) + byte1(points & 0xFF);
    return b + byte1(CheckByte(b));
}

// Negative values show their low 16 bits: -1 gives "-1 ($FFFF)".
QString PointsLabel(int points)
{
    return QString::number(points) + QStringLiteral(" ($") +
           QStringLiteral("%1").arg(points & 0xFFFF, 4, 16, QLatin1Char('0')).toUpper() + QStringLiteral(")");
}

QDate FirstCardDate()
{
    return {2010, 1, 1};
}

QDate LastCardDate()
{
    return {2025, 12, 31};
}

bool DateFitsCard(const QDate& date)
{
    return date.isValid() && date >= FirstCardDate() && date <= LastCardDate();
}

// An invalid day gives the last card date; any other day is clamped into the card's range.
QDate NearestCardDate(const QDate& day)
{
    if (!day.isValid())
        return LastCardDate();
    return std::clamp(day, FirstCardDate(), LastCardDate());
}

QString CardDatesRefusal()
{
    return QStringLiteral("Date de fin hors des dates de la carte (%1 à %2)")
        .arg(FirstCardDate().year())
        .arg(LastCardDate().year());
}

// The access text is cut or space-padded to kAccessChars and packed. It is followed by the end
// date as a three-byte big-endian stamp, then a zero byte, then the sessions byte.
QByteArray AccessPageBytes(const QString& access, const QDate& end, int sessions)
{
    const QString text =
        (access.left(kAccessChars) + QString(kAccessChars, QLatin1Char(' '))).left(kAccessChars);
    QByteArray out = PackText6(platform::toWin1252(text));
    const quint32 stamp = EncodeDateStamp(QDateTime(end, QTime(0, 0)));
    out += byte1(stamp >> 16) + byte1(stamp >> 8) + byte1(stamp);
    out += byte1(0) + byte1(sessions);
    return out;
}

QByteArray NameBytes(const QString& name)
{
    // Names are padded with NUL characters, not spaces.
    const QString text = (name.left(kNameChars) + QString(kNameChars, QChar(0))).left(kNameChars);
    return PackText6(platform::toWin1252(text));
}

// The checks run in order, and the first failure returns with no commands. The index must fit the
// single byte it is written as, the end date must be set and storable, and sessions and points
// must stay within their limits. The commands then write points, index, access, name and first
// name, in that order.
ClientWrite PlanClientWrite(const ClientFields& f)
{
    ClientWrite w;
    if (f.index < 0 || f.index > kMaxIndex) {
        w.error = QStringLiteral("Indice accès trop grand : la carte en garde un octet (%1 au plus)")
                      .arg(kMaxIndex);
        return w;
    }
    if (f.endDate.isNull()) {
        w.error = QStringLiteral("Date de fin vide");
        return w;
    }
    if (!DateFitsCard(f.endDate)) {
        w.error = CardDatesRefusal();
        return w;
    }
    if (f.sessions < 0 || f.sessions > kMaxSessions || f.points < 0 || f.points > 0xFFFF) {
        w.error = QStringLiteral("Valeur hors limites");
        return w;
    }
    w.commands << CardWriteCommand(addr::Points, PointsBytes(static_cast<quint16>(f.points)))
               << CardWriteCommand(addr::Index, byte1(f.index))
               << CardWriteCommand(addr::Access, AccessPageBytes(f.access, f.endDate, f.sessions))
               << CardWriteCommand(addr::Name, NameBytes(f.name))
               << CardWriteCommand(addr::FirstName, NameBytes(f.firstName));
    return w;
}

std::optional<AccessPage> DecodeAccessPage(const QByteArray& data)
{
    // Only a full block is decoded. The text comes from the first 11 bytes and the stamp from
    // bytes 11 to 13; byte 14, which AccessPageBytes writes as zero, is skipped.
    if (data.size() != kBlockSize)
        return std::nullopt;
    AccessPage p;
    p.access = platform::fromWin1252(UnpackText6(data.left(11)));
    const quint32 stamp = (quint32(at(data, 11)) << 16) | (quint32(at(data, 12)) << 8) | at(data, 13);
    p.endDate = DecodeDateStamp(stamp);
    p.sessions = at(data, 15);
    return p;
}

std::optional<QString> DecodeNameBlock(const QByteArray& data)
{
    if (data.size() != kBlockSize)
        return std::nullopt;
    return platform::fromWin1252(UnpackText6(data));
}

QString MalformedReadLine(int address, int size)
{
    // The address is written as two lowercase hex digits: 10 and 5 give "$0a" and "(5 octets)".
    return QStringLiteral("*lecture carte $%1: réponse mal formée (%2 octets)")
        .arg(address, 2, 16, QLatin1Char('0'))
        .arg(size);
}

// A good check shows the number. A bad check shows "libre" for 0 and marks any other number with "
// #chk".
QString LockerText(int number, bool checkOk)
{
    if (checkOk)
        return QString::number(number);
    if (number == 0)
        return QStringLiteral("libre");
    return QString::number(number) + QStringLiteral(" #chk");
}

std::optional<Locker> DecodeLocker(const QByteArray& data)
{
    if (data.size() != 3)
        return std::nullopt;
    Locker l;
    // A big-endian number from the first two bytes, with the third byte as its check: 0x00 0x05
    // gives 5.
    l.number = at(data, 0) * 256 + at(data, 1);
    l.text = LockerText(l.number, CheckByteOk(data));
    return l;
}

// Counts the decimal digits and accepts exactly four; the text is returned as typed, so "0123"
// passes and "123" does not.
std::optional<QString> ParseCentreCode(const QString& typed)
{
    const auto digits = std::count_if(typed.begin(), typed.end(),
                                      [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
    if (digits != 4)
        return std::nullopt;
    return typed;
}

quint32 CentreLedColour(const QString& code)
{
    bool ok = false;
    const int v = code.trimmed().toInt(&ok, 10);
    // Blue only for a positive number: "0042" is blue, while "0000" or text that is not a number
    // is red.
    return ok && v > 0 ? kCentreBlue : kCentreRed;
}

// For example, false with status 3 gives "erreur (3)".
QString EncodeResultText(bool ok, quint8 status)
{
    return ok ? QStringLiteral("ok")
              : QStringLiteral("erreur (") + QString::number(status) + QStringLiteral(")");
}

} // namespace cards
