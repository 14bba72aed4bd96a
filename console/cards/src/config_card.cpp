/*
 * Builds a configuration card's memory image from a form, reads such an image back into optional
 * fields, and builds the bytes of an administrator card. FormToConfigCard writes three separately
 * guarded regions: the reader number at 0x30 with a check byte at 0x32, the main block from 0x36
 * with its checksum at 0x40, and the release minutes at 0x45 with a check byte at 0x47. A two-byte
 * signature at 0x3E-0x3F comes from enciphering card bytes with serial bytes 4-7 under the session
 * key, so the serial must already be in the image. ConfigCardToForm takes each region only when
 * its own check passes.
 */
#include "cards/config_card.h"

#include "cards/client_card.h"

namespace cards
{

namespace
{

constexpr quint8 kConfigMarker = 0xCA;
// Application and type are stored as index plus one, so valid stored codes run from 1 to these
// counts.
constexpr int kApplications = 4;
constexpr int kTypes = 4;

// Big-endian, high byte first; bits above 16 are dropped. For example, 300 gives 0x01 then 0x2C.
void put16(CardMemory& m, int at, int value)
{
    m[static_cast<std::size_t>(at)] = static_cast<quint8>((value >> 8) & 0xFF);
    m[static_cast<std::size_t>(at + 1)] = static_cast<quint8>(value & 0xFF);
}

int get16(const CardMemory& m, int at)
{
    // The inverse of put16, so 0x01 0x2C reads back as 300.
    return m[static_cast<std::size_t>(at)] * 256 + m[static_cast<std::size_t>(at + 1)];
}

// Copies a run of image bytes so that CheckByte and the checksums can take them as one array.
QByteArray bytes(const CardMemory& m, int from, int count)
{
    QByteArray b;
    for (int i = 0; i < count; ++i)
        b.append(static_cast<char>(m[static_cast<std::size_t>(from + i)]));
    return b;
}

// Big-endian 32-bit word, the form the block routine takes.
quint32 word32(const CardMemory& m, int at)
{
    return (quint32(m[static_cast<std::size_t>(at)]) << 24) |
           (quint32(m[static_cast<std::size_t>(at + 1)]) << 16) |
           (quint32(m[static_cast<std::size_t>(at + 2)]) << 8) | m[static_cast<std::size_t>(at + 3)];
}

// A pair of hex characters of the centre code; 0 when they are not hex.
quint8 centreByte(const QString& code, int from)
{
    bool ok = false;
    // For example, "A3" gives 0xA3, so a four-character code fills two bytes.
    const uint v = code.mid(from, 2).toUInt(&ok, 16);
    return ok ? static_cast<quint8>(v) : 0;
}

QStringList teaLines(quint32 a, quint32 b)
{
    // Each word is logged in decimal after ">"; the log takes one pair before enciphering and one
    // after.
    return {QStringLiteral(">") + QString::number(a), QStringLiteral(">") + QString::number(b)};
}

} // namespace

TypeDefaults DefaultsForType(int type)
{
    // Type index 0 proposes reader 1 and 180 release minutes; every other type clears both to 0.
    if (type == 0)
        return {1, 180};
    return {0, 0};
}

ConfigCardForm FormToConfigCard(ConfigCardForm form, CardMemory& m, const SessionKey& key,
                                QStringList* teaLog)
{
    // A type-0 form left at reader 0 is written as 0xFFFF, and the changed form is returned so the
    // caller can show it.
    if (form.readerNumber == 0 && form.type == 0)
        form.readerNumber = 0xFFFF;
    put16(m, 0x30, form.readerNumber);
    // The check byte covers the two number bytes; ConfigCardToForm checks all three together.
    m[0x32] = CheckByte(bytes(m, 0x30, 2));
    m[0x36] = kConfigMarker;
    // For example, application index 2 is stored as 3.
    m[0x37] = static_cast<quint8>(form.application + 1);
    m[0x38] = static_cast<quint8>(form.mappingVersion);
    m[0x39] = static_cast<quint8>(form.type + 1);
    m[0x3A] = static_cast<quint8>(form.cardVersion);
    m[0x3B] = centreByte(form.centre, 0);
    m[0x3C] = centreByte(form.centre, 2);

    // Signature: bytes 0x3A-0x3D and serial bytes 4-7 through the block routine.
    quint32 y = word32(m, 0x3A);
    // y holds 0x3A-0x3D: the card version, the two centre bytes and 0x3D, which is left as the
    // image already held it. z ties the signature to the card's serial.
    quint32 z = word32(m, 0x04);
    QStringList log = teaLines(y, z);
    EncipherBlock(y, z, key);
    log += teaLines(y, z);
    if (teaLog)
        *teaLog = log;
    // Only the low byte of each enciphered word is kept.
    m[0x3E] = static_cast<quint8>(y & 0xFF);
    m[0x3F] = static_cast<quint8>(z & 0xFF);

    // Only the low eight configuration bits fit here, so bits 8-15 of the form are not stored.
    m[0x41] = static_cast<quint8>(form.configBits & 0xFF);
    put16(m, 0x42, form.points);
    // The checksum covers the signature and the points, so it must come after both are written;
    // computed earlier, it would no longer match.
    m[0x40] = ConfigCardChecksum(m);
    put16(m, 0x45, form.releaseMinutes);
    m[0x47] = CheckByte(bytes(m, 0x45, 2));
    return form;
}

bool CheckByteChecksum(const QByteArray& values)
{
    return CheckByteOk(values);
}

quint8 ConfigCardChecksum(const CardMemory& m)
{
    // Covers 0x36-0x3F and 0x41-0x43, skipping the checksum byte 0x40 itself.
    return CheckByte(bytes(m, 0x36, 10) + bytes(m, 0x41, 3));
}

bool CheckConfigCardChecksum(const CardMemory& m)
{
    return ConfigCardChecksum(m) == m[0x40];
}

ConfigCardRead ConfigCardToForm(const CardMemory& m)
{
    ConfigCardRead r;
    // Each region is checked on its own; a failing one leaves its optional empty, and the others
    // are still read.
    if (CheckByteChecksum(bytes(m, 0x45, 3)))
        r.releaseMinutes = get16(m, 0x45);
    if (CheckByteChecksum(bytes(m, 0x30, 3)))
        r.readerNumber = get16(m, 0x30);
    if (CheckConfigCardChecksum(m)) {
        ConfigCardRead::Main main;
        // An out-of-range code leaves application (or type) unset while the rest of the main block
        // is still filled.
        if (m[0x37] >= 1 && m[0x37] <= kApplications)
            main.application = m[0x37] - 1;
        main.mappingVersion = m[0x38];
        if (m[0x39] >= 1 && m[0x39] <= kTypes)
            main.type = m[0x39] - 1;
        main.cardVersion = m[0x3A];
        main.centre = CellText(m[0x3B]) + CellText(m[0x3C]);
        main.configBits = m[0x41];
        main.points = get16(m, 0x42);
        r.main = main;
    }
    return r;
}

std::optional<QString> ParseAdminPin(const QString& answer)
{
    // Exactly four characters, each '0' to '9'; anything else gives no value.
    if (answer.size() != 4)
        return std::nullopt;
    for (QChar c : answer)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    return answer;
}

QByteArray AdminCardBytes(const QString& pin, const QString& caption)
{
    QByteArray code;
    // The digits are read in pairs as hex, so "1234" gives 0x12 and 0x34.
    code.append(static_cast<char>(centreByte(pin, 0)));
    code.append(static_cast<char>(centreByte(pin, 2)));
    code.append(static_cast<char>(CheckByte(code)));
    // Upper-cased, cut to seven Latin-1 bytes and padded with spaces to seven.
    QByteArray text = caption.toUpper().toLatin1().left(7);
    text.append(QByteArray(7 - text.size(), ' '));
    // 16 bytes in all: the three code bytes twice, the seven text bytes, then three fixed bytes.
    return code + code + text + QByteArray("\x31\xFF\xFF", 3);
}

QString AdminCardLogLine(const QString& caption)
{
    return QStringLiteral("-ecriture centre, pin et texte \"") + caption + QStringLiteral("1\"");
}

} // namespace cards
