/*
 * Converts between colon-hex frame text and the tab's fields (Ins, P1, P2, P3 and data), and
 * builds the IP configuration data for an IP reader. It also checks MAC texts, decodes the
 * connection-info reply and lists the "Commandes" menu items. FieldsToFrameText builds text from
 * the fields. FrameTextToCommand checks the text's shape before reading the four header bytes. The
 * frame codec's helpers do the byte and hex conversions.
 */
#include "module/ip_config.h"

#include "link/frame_codec.h"

#include <QRegularExpression>

namespace module
{

namespace
{

QString withoutBlanks(QString s)
{
    s.remove(QLatin1Char(' '));
    return s;
}

QString hexByte(quint8 b)
{
    return QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
}

QString dotted(const QByteArray& data, int from)
{
    QStringList parts;
    for (int i = from; i < from + 4; ++i)
        parts << QString::number(static_cast<quint8>(data.at(i)));
    return parts.join(QLatin1Char('.'));
}

int port(const QByteArray& data, int at)
{
    // Big-endian: bytes 0x1F and 0x90 give 8080.
    return static_cast<quint8>(data.at(at)) * 256 + static_cast<quint8>(data.at(at + 1));
}

} // namespace

FrameFields FrameTextToFields(const QString& text)
{
    const QByteArray bytes = ColonHexToBytes(text);
    FrameFields f;
    QString* header[] = {&f.ins, &f.p1, &f.p2, &f.p3};
    // Missing bytes leave their fields empty; for example ":37:00" fills only Ins and P1.
    for (int i = 0; i < 4 && i < bytes.size(); ++i)
        *header[i] = hexByte(static_cast<quint8>(bytes.at(i)));
    if (bytes.size() > 4)
        f.data = BytesToColonHex(bytes.mid(4));
    return f;
}

QString DataFieldText(const QString& data)
{
    QString d = data.toUpper();
    d.replace(QLatin1Char('-'), QLatin1Char(':'));
    return d;
}

QString FieldsToFrameText(const FrameFields& f)
{
    const QString data = withoutBlanks(DataFieldText(f.data));
    return QLatin1Char(':') + withoutBlanks(f.ins) + QLatin1Char(':') + withoutBlanks(f.p1) +
           QLatin1Char(':') + withoutBlanks(f.p2) + QLatin1Char(':') + withoutBlanks(f.p3) +
           (data.isEmpty() ? QString() : NormalizeColonHex(data));
}

int DataByteCount(const QString& data)
{
    const QString d = withoutBlanks(data);
    // With separators, each byte takes three characters, otherwise two, so ":01:02" and "0102"
    // both count 2. A trailing odd character is dropped by the integer division.
    return d.contains(QLatin1Char(':')) ? int(d.size() / 3) : int(d.size() / 2);
}

std::optional<pages::CommandBody> FrameTextToCommand(const QString& text)
{
    // Blanks are removed first. At least four ":XX" groups are required, so the reads of bytes 0
    // to 3 below stay in range.
    static const QRegularExpression shape(QStringLiteral("^(:[0-9A-Fa-f]{2}){4,}$"));
    const QString t = withoutBlanks(text);
    if (!shape.match(t).hasMatch())
        return std::nullopt;
    const QByteArray bytes = ColonHexToBytes(t);
    pages::CommandBody body;
    body.ins = static_cast<quint8>(bytes.at(0));
    body.p1 = static_cast<quint8>(bytes.at(1));
    body.p2 = static_cast<quint8>(bytes.at(2));
    body.p3 = static_cast<quint8>(bytes.at(3));
    body.data = bytes.mid(4);
    return body;
}

bool IsConfigFrame(const QString& frameText)
{
    return frameText.startsWith(QLatin1String(kConfigFrameText));
}

QString NormaliseMacText(const QString& text)
{
    static const QRegularExpression bare(QStringLiteral("^[0-9A-Fa-f]{2}([:-][0-9A-Fa-f]{2}){5}$"));
    // Only a bare MAC is rewritten, for example "00-20-4a-12-34-56" to ":00:20:4A:12:34:56".
    // Anything else, including a MAC that already starts with a colon, is returned as it came.
    if (!bare.match(text).hasMatch())
        return text;
    QString t = text.toUpper();
    t.replace(QLatin1Char('-'), QLatin1Char(':'));
    return QLatin1Char(':') + t;
}

bool IsValidMacText(const QString& text)
{
    static const QRegularExpression shape(QStringLiteral("^(:[0-9A-Fa-f]{2}){6}$"));
    return shape.match(text).hasMatch();
}

std::optional<QByteArray> MacBytes(const QString& text)
{
    if (!IsValidMacText(text))
        return std::nullopt;
    return ColonHexToBytes(text);
}

QString IPConfigData(bool fixed, const QString& macText, const QString& addressHex, const QString& maskHex,
                     const QString& gatewayHex)
{
    QString text = fixed ? QStringLiteral(":00") : QStringLiteral(":01");
    // ":00" means fixed and ":01" automatic. The MAC, address, mask and gateway, then ":00", are
    // appended only when the MAC is valid and all three hex texts are non-empty; otherwise the
    // data is the one mode byte.
    if (IsValidMacText(macText) && !addressHex.isEmpty() && !maskHex.isEmpty() && !gatewayHex.isEmpty())
        text += macText.toUpper() + addressHex + maskHex + gatewayHex + QStringLiteral(":00");
    return text;
}

MacCheck CheckMacForSend(const QString& frameText, const QString& macText)
{
    if (!IsValidMacText(macText))
        return MacCheck::NoMac;
    // The MAC inside the configuration data: after ":A9:03:00:20" and ":00".
    if (frameText.size() > 32 && IsConfigFrame(frameText) &&
        frameText.mid(15, 18).compare(macText, Qt::CaseInsensitive) != 0)
        return MacCheck::MacChanges;
    return MacCheck::Ok;
}

std::optional<QString> ConnectionInfoText(const QByteArray& data)
{
    // Empty data gives no value. An unknown interface byte, or data too short for its addresses,
    // gives an empty string instead.
    if (data.isEmpty())
        return std::nullopt;
    switch (static_cast<quint8>(data.at(0))) {
    case 0x00:
        return QStringLiteral("Interface : aucune active");
    case 0x02:
        return QStringLiteral("Interface : RS232");
    case 0x04:
        // TCP: the address is in bytes 1 to 4 and the port in bytes 5 and 6. UDP: the address is
        // in bytes 7 to 10 and the port in bytes 11 and 12.
        if (data.size() < 7)
            return QString();
        return QStringLiteral("Interface : TCP, port: %1\n\ravec ip: %2")
            .arg(port(data, 5))
            .arg(dotted(data, 1));
    case 0x08:
        if (data.size() < 13)
            return QString();
        return QStringLiteral("Interface : UDP, port: %1\n\ravec ip: %2")
            .arg(port(data, 11))
            .arg(dotted(data, 7));
    default:
        return QString();
    }
}

QList<CommandMenuItem> CommandMenuItems()
{
    // Each item holds the action's object name, its caption, its frame text and a flag, which only
    // "Listage" sets. "Version" has no frame text.
    return {
        {QStringLiteral("actBip"), QStringLiteral("Bip"), QStringLiteral(":37:00:02:00"), false},
        {QStringLiteral("actGache1sOk"), QStringLiteral("Gache 1s ok"), QStringLiteral(":34:00:01:00"),
         false},
        {QStringLiteral("actGache0sNok"), QStringLiteral("Gache 0s nok"), QStringLiteral(":34:01:00:00"),
         false},
        {QStringLiteral("Synchro1"), QStringLiteral("Synchro"), QStringLiteral(":E0:00:00:00"), false},
        {QStringLiteral("actListage"), QStringLiteral("Listage"), QString::fromLatin1(kListingFrameText),
         true},
        {QStringLiteral("actVersion"), QStringLiteral("Version"), QString(), false},
        {QStringLiteral("actCartePres"), QStringLiteral("Carte?"), QStringLiteral(":64:00:00:00"), false},
        {QStringLiteral("actRead8"), QStringLiteral("Read 8o@0"), QStringLiteral(":11:00:00:08"), false},
        {QStringLiteral("actReboot2"), QStringLiteral("Reboot"), QString::fromLatin1(kRebootFrameText),
         false},
    };
}

quint8 TabReaderNumber(quint8 ins, int readerField)
{
    // Ins 0x54 and 0x55 go to reader 0. Any other Ins takes the field's value, with values below 1
    // raised to 1; for example 0 gives 1 and 3 gives 3.
    if (ins == 0x54 || ins == 0x55)
        return 0;
    return static_cast<quint8>(readerField >= 1 ? readerField : 1);
}

} // namespace module
