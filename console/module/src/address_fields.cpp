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

QString OctetsText(const Octets& o)
{
    return QStringLiteral("%1.%2.%3.%4").arg(o[0]).arg(o[1]).arg(o[2]).arg(o[3]);
}

QString IPToHexText(const QString& text)
{
    if (text.size() <= 6 || text.count(QLatin1Char('.')) != 3)
        return {};
    const ParsedAddress parsed = ParseDottedAddress(text);
    if (!parsed.octets || (*parsed.octets)[0] == 0)
        return {};
    QString out;
    for (const quint8 b : *parsed.octets)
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
    if (text.size() <= 6 || text.count(QLatin1Char('.')) != 3)
        return v;
    v.dotted = true;
    const ParsedAddress parsed = ParseDottedAddress(text);
    if (!parsed.octets) {
        v.error = parsed.error;
        return v;
    }
    v.valid = true;
    v.octets = *parsed.octets;
    v.fixed = v.octets != Octets{0, 0, 0, 0};
    v.configureNetwork = v.octets[0] != 0;
    v.showLabels = true;
    using C = NewAddressView::Colour;
    v.firstColour = v.octets[0] != 0 ? C::Blue : C::Red;
    v.lastColour = (v.octets[3] != 0 && v.octets[3] != 255) ? C::Blue : C::Orange;
    return v;
}

} // namespace module
