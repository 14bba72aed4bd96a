/*
 * Checks the new number typed for a reader, builds the command that sets it, and supplies the
 * texts shown while waiting for a card and after renumbering.
 */
#include "pages/renumbering.h"

namespace pages
{

std::optional<quint8> ParseNewReaderNumber(const QString& answer)
{
    bool ok = false;
    const int n = answer.trimmed().toInt(&ok, 10);
    // Surrounding spaces are allowed; non-decimal text or a number outside
    // kFirstReaderNumber..kLastReaderNumber gives no value.
    if (!ok || n < kFirstReaderNumber || n > kLastReaderNumber)
        return std::nullopt;
    return static_cast<quint8>(n);
}

QString InvalidReaderNumberStatus()
{
    return QStringLiteral("Numéro non valide");
}

CommandBody SetReaderNumberCommand(quint8 number)
{
    CommandBody c;
    c.ins = 0xD7;
    c.p2 = number;
    c.reader = 0;
    return c;
}

QString CardWaitCaption()
{
    return QStringLiteral("Attente de carte...");
}
QString CardWaitText()
{
    return QStringLiteral("Passez une carte");
}
QString RenumberedMessage()
{
    return QStringLiteral("Lecteur numéroté.");
}
QString RenumberFailedMessage()
{
    return QStringLiteral("Erreur.");
}
QString RenumberFailedStatus()
{
    return QStringLiteral("Erreur de numérotation.");
}

} // namespace pages
