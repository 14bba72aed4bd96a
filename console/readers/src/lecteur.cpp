/*
 * Formats reader entries as list texts and trims their names to kReaderNameMax.
 */
#include "readers/lecteur.h"

QString CutReaderName(const QString& name)
{
    return name.left(kReaderNameMax);
}

QString ReaderItemText(const TLecteur& reader, bool withFmi)
{
    const QString number = QString::number(reader.Number);
    QString text;
    // The text is also the identity of an entry in the readers list. Any other link value gives an
    // empty text, which AddReaderEntry refuses.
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
