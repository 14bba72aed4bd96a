/*
 * Turns the centre memo into the write commands of the authorised-centre list and judges that
 * write from its replies. WriteCentreList trims the memo, checks its character count, and packs
 * each four-hex-digit line into two bytes. It then plans an A9 04 write of those bytes, an A9 04
 * erase with no data, or both. refuse empties data and steps, so a refused plan sends nothing.
 * CentreListPlan::result folds the replies of the planned steps into one verdict.
 */
#include "pages/centre_list.h"

#include "link/frame_codec.h"
#include "text_helpers.h"

namespace pages
{

namespace
{

bool isHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'F') || (u >= 'a' && u <= 'f');
}

// True only for exactly four hex digits of either case: "12ab" passes, while "12AB " and "12G4" do
// not.
bool isCentreLine(const QString& line)
{
    if (line.size() != 4)
        return false;
    for (QChar c : line) {
        if (!isHexDigit(c))
            return false;
    }
    return true;
}

QString errorPrefix()
{
    return QStringLiteral("Erreur : liste de centres\n\r");
}

// Takes the plan by copy and returns it with data and steps emptied, so a refused plan writes
// nothing; the same text goes to the status bar and to the debug log.
CentreListPlan refuse(CentreListPlan plan, const QString& detail)
{
    plan.refused = true;
    plan.error = errorPrefix() + detail;
    plan.lines << StatusLine(plan.error) << DebugLine(plan.error);
    plan.data.clear();
    plan.steps.clear();
    return plan;
}

} // namespace

// A refused plan fails. A plan with no steps, and so no replies, keeps the verdict of the reply
// before it. Otherwise every reply must be good.
bool CentreListPlan::result(const QList<bool>& replies, bool previousReplyOk) const
{
    if (refused)
        return false;
    if (replies.isEmpty())
        return previousReplyOk;
    for (bool ok : replies) {
        if (!ok)
            return false;
    }
    return true;
}

CentreListPlan WriteCentreList(const QString& memoText, bool clear)
{
    CentreListPlan plan;
    // The memo is read only without clear; a memo starting with FFFF becomes a clear with nothing
    // to write.
    if (!clear) {
        plan.memoText = TrimBlanks(memoText);
        // As typed: "ffff" is a centre like any other.
        if (plan.memoText.startsWith(QLatin1String("FFFF"))) {
            plan.memoText.clear();
            clear = true;
        }
    }

    if (!plan.memoText.isEmpty()) {
        QStringList lines = plan.memoText.split(QLatin1Char('\n'));
        // The count covers every line, centre or not, once its trailing \r is removed:
        // "12AB\r\n34CD" gives 8 and passes, "12AB\n3" gives 5 and is refused.
        int characters = 0;
        for (QString& line : lines) {
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
            characters += line.size();
        }
        if (characters % 4 != 0)
            return refuse(plan, QStringLiteral("%1 car.").arg(characters));
        for (const QString& line : lines) {
            // Other lines are skipped; a four-character line that is not hex
            // would give a centre nobody typed.
            if (!isCentreLine(line))
                continue;
            // Each centre line gives two bytes in order: "12AB" appends 0x12, then 0xAB.
            plan.data.append(static_cast<char>(HexToByte(line.left(2))));
            plan.data.append(static_cast<char>(HexToByte(line.mid(2, 2))));
        }
        if (plan.data.size() / 2 > kMaxCentres)
            return refuse(
                plan, QStringLiteral("%1 centres, %2 au plus").arg(plan.data.size() / 2).arg(kMaxCentres));
        plan.lines << DebugLine(QStringLiteral("-write centers:\"") + BytesToColonHex(plan.data) +
                                QLatin1Char('"'));
    }

    if (!plan.data.isEmpty()) {
        WriteStep centres;
        centres.status = QStringLiteral("Ecriture de la configuration des centres autorisés");
        centres.command.ins = 0xA9;
        centres.command.p1 = 0x04;
        centres.command.p3 = static_cast<quint8>(plan.data.size());
        centres.command.data = plan.data;
        plan.steps << centres;
    }
    // With both data and clear, the centres are written before the erase; clear alone gives only
    // the erase.
    if (clear) {
        WriteStep erase;
        erase.status = QStringLiteral("Ecriture de la configuration - effacement  des centres autorisés");
        erase.command.ins = 0xA9;
        erase.command.p1 = 0x04;
        plan.steps << erase;
    }
    return plan;
}

} // namespace pages
