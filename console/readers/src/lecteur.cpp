#include "readers/lecteur.h"

QString CutReaderName(const QString& name)
{
    return name.left(kReaderNameMax);
}

QString ReaderItemText(const TLecteur& reader, bool withFmi)
{
    const QString number = QString::number(reader.Number);
    QString text;
    if (reader.Link == kLinkIp)
        text = QStringLiteral("IP - lecteur ") + number + QStringLiteral(" (") + reader.Ip + QLatin1Char(')');
    else if (reader.Link == kLinkUsb)
        text =
            QStringLiteral("usb - lecteur ") + number + QStringLiteral(" (") + reader.Name + QLatin1Char(')');
    else if (IsSerialLink(reader.Link))
        text = QStringLiteral("com ") + QString::number(reader.Link) + QStringLiteral(" - lecteur ") + number;
    else
        return QString();
    if (withFmi && reader.Fmi)
        text += QStringLiteral(" (fmi)");
    return text;
}

TLecteur ListingReplyEntry(TReaderLink link, int number, bool fmi, const QString& remoteAddress,
                           const QString& versionText)
{
    TLecteur r;
    r.Number = number;
    r.Fmi = fmi;
    r.Link = link;
    if (link == kLinkIp) {
        r.Name = QString::fromUtf8(kIpIndicatorName);
        r.Ip = remoteAddress;
    } else if (link == kLinkUsb && versionText.contains(QLatin1String("mini"), Qt::CaseInsensitive)) {
        r.Name = QStringLiteral("mini");
        r.Mini = true;
    } else {
        r.Name = QString::fromUtf8(kComIndicatorName);
    }
    return r;
}
