// The reply dispatcher's view of the main window and the module.
#include "dispatch_host.h"

#include "readertools_area.h"
#include "tfprincipale.h"
#include "ui_tfprincipale.h"

#include "link/script_state.h"
#include "link/tdm01.h"

#include <QRadioButton>

void DispatchHost::logDebug(const QString& text)
{
    w_.LogDebug(text);
}
void DispatchHost::showStatus(const QString& text)
{
    w_.ShowStatus(text);
}

bool DispatchHost::ask(const QString& question)
{
    return w_.Prompter && w_.Prompter->question(w_.windowTitle(), question);
}

void DispatchHost::delay(int ms)
{
    w_.Delay(ms);
}
void DispatchHost::setReplyOk(bool ok)
{
    dm_.ReplyOk = ok;
}
bool DispatchHost::listingCheck() const
{
    return dm_.ListingCheck;
}
bool DispatchHost::usbReaderPresent() const
{
    return dm_.UsbReaderPresent;
}
void DispatchHost::setUsbReaderPresent(bool present)
{
    dm_.UsbReaderPresent = present;
}
bool DispatchHost::udpMode() const
{
    return dm_.UdpMode;
}
int DispatchHost::scriptState() const
{
    return dm_.ScriptState;
}
void DispatchHost::setScriptState(int state)
{
    dm_.ScriptState = static_cast<TScriptState>(state);
}
int DispatchHost::scriptStep() const
{
    return dm_.ScriptStep;
}

QString DispatchHost::scriptPosition() const
{
    return ScriptStateName(dm_.ScriptState) + QLatin1Char('/') + ScriptStepName(dm_.ScriptStep);
}

void DispatchHost::startTimerReSynch()
{
    dm_.TimerReSynch.start();
}
void DispatchHost::startTimerScan()
{
    dm_.TimerScan.start();
}
void DispatchHost::stopTimerScan()
{
    dm_.TimerScan.stop();
}
int DispatchHost::readerNumberField() const
{
    return w_.readerNumber();
}
int DispatchHost::currentLink() const
{
    return w_.CurrentReader.Link;
}
int DispatchHost::currentReaderNumber() const
{
    return w_.CurrentReader.Number;
}
QString DispatchHost::tcpAddress() const
{
    return dm_.TcpAddress();
}

int DispatchHost::strikeOption() const
{
    const auto buttons = w_.form().rgGache->findChildren<QRadioButton*>();
    for (QRadioButton* b : buttons) {
        if (!b->isChecked())
            continue;
        bool ok = false;
        const int index = b->objectName().section(QLatin1Char('_'), -1).toInt(&ok);
        return ok ? index : -1;
    }
    return -1;
}

void DispatchHost::setFmiChecked(bool on)
{
    w_.form().cbFMI->setChecked(on);
}
void DispatchHost::setResynchroAuto(bool on)
{
    w_.form().cbSynchro->setChecked(on);
}
bool DispatchHost::versionAuto() const
{
    return w_.form().cbVersionAuto->isChecked();
}

void DispatchHost::sendCommand(int reader, const QString& ins, const QString& p1, const QString& p2,
                               const QString& p3)
{
    w_.SendCommand(QString::number(reader), QStringLiteral("FD"), ins, p1, p2, p3, true);
}

namespace
{

// Later features plug in here; until one is there its replies are only judged.
template <typename F, typename... Args> void feature(const F& f, Args&&... args)
{
    if (f)
        f(std::forward<Args>(args)...);
}

} // namespace

void DispatchHost::addReaderEntry(const QString& name, int link, int number, bool fmi, bool mini,
                                  const QString& address)
{
    feature(w_.Features.addReaderEntry, name, link, number, fmi, mini, address);
}
void DispatchHost::readVersion(bool overUdp)
{
    feature(w_.Features.readVersion, overUdp);
}
void DispatchHost::cardInserted(const QByteArray& r)
{
    feature(w_.Features.cardInserted, r);
}
void DispatchHost::cardRemoved(const QByteArray& r)
{
    feature(w_.Features.cardRemoved, r);
}
void DispatchHost::barcodeRead(const QByteArray& r)
{
    feature(w_.Features.barcodeRead, r);
}
void DispatchHost::cardSerialRead(const QByteArray& d)
{
    feature(w_.Features.cardSerialRead, d);
}
void DispatchHost::lockerReadBack(const QByteArray& d)
{
    feature(w_.Features.lockerReadBack, d);
}
void DispatchHost::indexVerification(const QByteArray& r)
{
    feature(w_.Features.indexVerification, r);
}
void DispatchHost::testsEnded()
{
    w_.readerTools().cardTests->testsEnded();
}
void DispatchHost::clientCardReadBack(int a, const QByteArray& d, bool ok)
{
    feature(w_.Features.clientCardReadBack, a, d, ok);
}
void DispatchHost::testCompare(const QByteArray& d)
{
    w_.readerTools().cardTests->testCompare(d);
}
void DispatchHost::testWriteAcknowledged()
{
    // The run counts a write from its command's result, which holds all of it.
}
