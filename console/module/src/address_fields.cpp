/*
 * Turns dotted IPv4 text into four octets, and octets back into text or into the ":XX:XX:XX:XX"
 * hex form. ParseDottedAddress is strict and gives an error text. IPOctets is lenient: it trims
 * blanks and reads a non-number as 255. IPToHexText and AnalyseNewAddress use IPOctets and call
 * the strict parser only for an error message. HostBitsForClass maps the netmask class choice to a
 * number of host bits.
 */
#include "module/address_fields.h"

#include <QStringList>

namespace module
{

ParsedAddress ParseDottedAddress(const QString& text)
{
    ParsedAddress out;
    const QString t = text.trimmed();
    const QStringList parts = t.split(QLatin1Char('.'));
    if (parts.size() != 4) {
        out.error = QStringLiteral("adresse \"%1\" : il faut 4 octets séparés par des points").arg(t);
        return out;
    }
    Octets octets{};
    for (int i = 0; i < 4; ++i) {
        const QString& p = parts.at(i);
        // More than three characters or any non-digit gives -1 and the same out-of-range error;
        // for example "25a" or "1000".
        bool digits = !p.isEmpty() && p.size() <= 3;
        for (const QChar c : p)
            digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        const int v = digits ? p.toInt() : -1;
        if (v < 0 || v > 255) {
            out.error = QStringLiteral("adresse \"%1\" : octet %2 invalide (\"%3\"), attendu 0 à 255")
                            .arg(t)
                            .arg(i + 1)
                            .arg(p);
            return out;
        }
        octets[static_cast<std::size_t>(i)] = static_cast<quint8>(v);
    }
    out.octets = octets;
    return out;
}

std::optional<Octets> IPOctets(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return std::nullopt;
    Octets octets{};
    for (int i = 0; i < 4; ++i) {
        const QString p = parts.at(i).trimmed();
        bool digits = !p.isEmpty();
        for (const QChar c : p)
            digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        // Not a number: 255. A number past 255 is never wrapped.
        const int v = digits ? (p.size() <= 3 ? p.toInt() : 256) : 255;
        if (v > 255)
            return std::nullopt;
        octets[static_cast<std::size_t>(i)] = static_cast<quint8>(v);
    }
    return octets;
}

QString OctetsText(const Octets& o)
{
    return QStringLiteral("%1.%2.%3.%4").arg(o[0]).arg(o[1]).arg(o[2]).arg(o[3]);
}

QString IPToHexText(const QString& text)
{
    if (text.size() <= 6 || text.count(QLatin1Char('.')) != 3)
        return {};
    const std::optional<Octets> octets = IPOctets(text);
    if (!octets || (*octets)[0] == 0)
        return {};
    QString out;
    for (const quint8 b : *octets)
        out += QStringLiteral(":%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    return out;
}

QString GatewayToHexText(const QString& text)
{
    const ParsedAddress parsed = ParseDottedAddress(text);
    if (parsed.octets && *parsed.octets == Octets{0, 0, 0, 0})
        return QStringLiteral(":00:00:00:00");
    return IPToHexText(text);
}

int HostBitsForClass(int classIndex)
{
    // Index 0 gives 24 host bits and 1 gives 16; any other index, -1 included, gives 8.
    switch (classIndex) {
    case 0:
        return 24;
    case 1:
        return 16;
    default:
        return 8;
    }
}

NewAddressView AnalyseNewAddress(const QString& text)
{
    NewAddressView v;
    // Short or wrongly dotted text leaves dotted and valid false, so the labels stay hidden.
    if (text.size() <= 6 || text.count(QLatin1Char('.')) != 3)
        return v;
    v.dotted = true;
    const std::optional<Octets> octets = IPOctets(text);
    if (!octets) {
        // The lenient read failed (a number past 255), and the strict parser supplies the message.
        v.error = ParseDottedAddress(text).error;
        return v;
    }
    v.valid = true;
    v.octets = *octets;
    v.fixed = v.octets != Octets{0, 0, 0, 0};
    v.configureNetwork = v.octets[0] != 0;
    v.showLabels = true;
    using C = NewAddressView::Colour;
    v.firstColour = v.octets[0] != 0 ? C::Blue : C::Red;
    v.lastColour = (v.octets[3] != 0 && v.octets[3] != 255) ? C::Blue : C::Orange;
    return v;
}

} // namespace module
