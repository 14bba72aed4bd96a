// The reply dispatcher's view of the main window and the module.
#include "dispatch_host.h"

#include "reader_list_controller.h"
#include "readertools_area.h"
#include "tfprincipale.h"
#include "ui_tfprincipale.h"

#include "cards/cards_controller.h"
#include "link/script_state.h"
#include "link/tdm01.h"
#include "versionconfig/version_config_controller.h"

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
    w_.runner().endReplyWait(ok);
}
bool DispatchHost::listingCheck() const
{
    return dm_.usbListing().listingCheck();
}
bool DispatchHost::usbReaderPresent() const
{
    return dm_.usbListing().usbReaderPresent();
}
void DispatchHost::setUsbReaderPresent(bool present)
{
    dm_.usbListing().setUsbReaderPresent(present);
}
bool DispatchHost::udpMode() const
{
    return dm_.udpMode();
}
int DispatchHost::scriptState() const
{
    return w_.session().ScriptState();
}
int DispatchHost::scriptStep() const
{
    return w_.session().ScriptStep();
}

QString DispatchHost::scriptPosition() const
{
    return ScriptStateName(w_.session().ScriptState()) + QLatin1Char('/') +
           ScriptStepName(w_.session().ScriptStep());
}

void DispatchHost::startTimerReSynch()
{
    dm_.resynchronisation().startResynchronisation();
}
void DispatchHost::startTimerScan()
{
    // The running script lists the reader itself.
    if (w_.session().ScriptState() == SCR_OFF)
        dm_.rescan().startRescan();
}
void DispatchHost::stopTimerScan()
{
    dm_.rescan().stopRescan();
}
int DispatchHost::readerNumberField() const
{
    return w_.readerNumber();
}
int DispatchHost::currentLink() const
{
    return w_.session().CurrentReader.Link;
}
int DispatchHost::currentReaderNumber() const
{
    return w_.session().CurrentReader.Number;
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

void DispatchHost::addReaderEntry(const QString& name, int link, int number, bool fmi, bool mini,
                                  const QString& address)
{
    w_.readerList().AddReaderEntry(link, number, address, name, QString(), mini, fmi);
}
void DispatchHost::readVersion(bool overUdp)
{
    VersionConfigController& version = w_.versionConfig();
    if (overUdp)
        version.ReadVersionUdp();
    else
        version.bVersionClick();
}
void DispatchHost::cardInserted(const QByteArray& r)
{
    cardEvent(0x16, r);
}
void DispatchHost::cardRemoved(const QByteArray& r)
{
    cardEvent(0x17, r);
}
void DispatchHost::barcodeRead(const QByteArray& r)
{
    cardEvent(0x1B, r);
}
void DispatchHost::cardEvent(quint8 ins, const QByteArray& reply)
{
    if (atCommandEnd_ || w_.runner().busy() || !held_.isEmpty()) {
        held_.append({ins, reply});
        w_.scheduleIdle();
        return;
    }
    handleCardEvent(ins, reply);
}
void DispatchHost::handleCardEvent(quint8 ins, const QByteArray& reply)
{
    cards::CardsController& cards = w_.cards();
    if (ins == 0x16)
        cards.cardInserted(reply);
    else if (ins == 0x17)
        cards.cardRemoved(reply);
    else
        cards.barcodeRead(reply);
}
void DispatchHost::runHeldCardEvents()
{
    if (runningHeld_)
        return;
    runningHeld_ = true;
    while (!held_.isEmpty() && !atCommandEnd_ && !w_.runner().busy()) {
        const auto [ins, reply] = held_.takeFirst();
        handleCardEvent(ins, reply);
    }
    runningHeld_ = false;
}
void DispatchHost::testsEnded()
{
    w_.readerTools().cardTests->testsEnded();
}
void DispatchHost::testCompare(const QByteArray& d)
{
    w_.readerTools().cardTests->testCompare(d);
}
void DispatchHost::testWriteAcknowledged()
{
    // The run counts a write from its command's result, which holds all of it.
}
