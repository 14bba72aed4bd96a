/*
 * Small decisions of the reader window: advice after a link opens, whether a link is already in
 * the wanted state, which buttons are enabled and what the indicators propose.
 */
#include "readers/reader_rules.h"

namespace
{

bool namesBootLoader(const QString& versionText)
{
    return versionText.contains(QLatin1String("boot"), Qt::CaseInsensitive);
}

} // namespace

LinkOpenedAdvice AdviceAfterLinkOpened(const QString& versionText, bool scriptRunning, bool usbPresent,
                                       int numLect)
{
    LinkOpenedAdvice a;
    // A version text naming a boot loader (in any case) or a running script suppresses both
    // advices.
    if (namesBootLoader(versionText) || scriptRunning)
        return a;
    a.compatibilityWarning = usbPresent && numLect != 1 && numLect != 129;
    a.renumberAdvice = numLect > 10 && numLect != 129;
    return a;
}

bool IpLinkAlreadyOpen(bool open, bool connected, const QString& remoteAddress, const QString& entryIp)
{
    return open && connected && remoteAddress == entryIp;
}

bool SerialLinkAlreadyInState(bool open, bool portOpen, int portNumber, TReaderLink entryLink)
{
    // The wanted open state must match too, so opening a closed port of the same number is not
    // counted as already done.
    return open == portOpen && portNumber == entryLink;
}

ReaderButtons ReaderButtonStates(int numLect, const TLecteur* selected, const QString& versionText)
{
    ReaderButtons b;
    b.readerButtons = (numLect >= 1 && numLect <= 255) || (selected && selected->Link == kLinkIp);
    b.numberButton = b.readerButtons && !namesBootLoader(versionText);
    return b;
}

int IndicatorReaderNumber(int numLect)
{
    return numLect == 0 ? 1 : numLect;
}

QString IpIndicatorProposal(const TLecteur* selected, const QString& addrIpLect)
{
    return selected ? selected->Ip : addrIpLect;
}

int ComIndicatorPort(const QString& answer, int currentPort)
{
    bool ok = false;
    const int n = answer.trimmed().toInt(&ok, 10);
    // " 5 " gives 5; "0", "-3" or non-numeric text keep currentPort.
    return ok && n > 0 ? n : currentPort;
}
