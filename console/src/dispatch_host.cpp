// The reply dispatcher's host: the window's port, the runner, the session,
// the module and the areas replies are handed to.
#include "dispatch_host.h"

#include "reader_list_controller.h"
#include "ui_tfprincipale.h"

#include "cards/cards_controller.h"
#include "link/script_state.h"
#include "link/tdm01.h"
#include "platform/prompter.h"
#include "readertools/card_test_group.h"
#include "runner/command_runner.h"
#include "runner/window_port.h"
#include "session/console_session.h"
#include "versionconfig/version_config_controller.h"

#include <QRadioButton>

// The runner's repliesWaiting signal goes to dispatchAtCommandEnd, so replies a command leaves are
// dispatched when it ends, before its caller reads the outcome.
DispatchHost::DispatchHost(const AreaContext& context, const Areas& areas) : ctx_(context), areas_(areas)
{
    connect(&ctx_.runner, &CommandRunner::repliesWaiting, this, &DispatchHost::dispatchAtCommandEnd);
}

void DispatchHost::DispatchReplies()
{
    // depth_ counts nested runs: a handler that pauses lets the event loop call back in, and
    // dispatchAtIdle starts nothing while depth_ is above zero. Skipped reactions are logged only
    // when the outermost run ends, so one reader's tally is not split across nested runs.
    ++depth_;
    ReplyDispatcher(ctx_.session, *this).DispatchReplies();
    --depth_;
    if (depth_ == 0)
        saySkippedReactions();
}

void DispatchHost::dispatchAtCommandEnd()
{
    // Only the outermost command-end call clears the flag and emits idleWorkDue. A nested command
    // end inside a handler leaves atCommandEnd_ set, so card events are still held until the outer
    // dispatch is done.
    const bool outer = !atCommandEnd_;
    atCommandEnd_ = true;
    DispatchReplies();
    if (outer) {
        atCommandEnd_ = false;
        emit idleWorkDue();
    }
}

void DispatchHost::dispatchAtIdle()
{
    // While a command waits for its reply the sender dispatches at its end, so
    // that what a reply starts (the version read after a synchronisation) does
    // not find the command still in progress.
    // Nor while a dispatch that paused is still running: replies stay in order.
    const bool commandWaiting = ctx_.runner.busy();
    // DispatchSuspended is set through the firmware controller's dispatchSuspended signal; while
    // it is set, the queue is left for a later call.
    if (!ctx_.session.DispatchSuspended && !commandWaiting && depth_ == 0 &&
        !ctx_.session.ReplyQueue.isEmpty())
        DispatchReplies();
    // Held card events run only outside every dispatch and command-end run, so the commands they
    // send never come between another command and its outcome.
    if (!commandWaiting && depth_ == 0 && !atCommandEnd_)
        runHeldCardEvents();
}

void DispatchHost::logDebug(const QString& text)
{
    ctx_.port.logDebug(text, false);
}
void DispatchHost::showStatus(const QString& text)
{
    ctx_.port.showStatus(text);
}

bool DispatchHost::ask(const QString& question)
{
    // Gives false without asking when no prompter is set.
    return ctx_.prompter && ctx_.prompter->question(ctx_.window->windowTitle(), question);
}

void DispatchHost::delay(int ms)
{
    ctx_.port.delay(ms);
}
void DispatchHost::setReplyOk(bool ok)
{
    ctx_.runner.endReplyWait(ok);
}
bool DispatchHost::listingCheck() const
{
    return ctx_.module.usbListing().listingCheck();
}
bool DispatchHost::usbReaderPresent() const
{
    return ctx_.module.usbListing().usbReaderPresent();
}
void DispatchHost::setUsbReaderPresent(bool present)
{
    ctx_.module.usbListing().setUsbReaderPresent(present);
}
bool DispatchHost::udpMode() const
{
    return ctx_.module.udpMode();
}
int DispatchHost::scriptState() const
{
    return ctx_.session.ScriptState();
}
int DispatchHost::scriptStep() const
{
    return ctx_.session.ScriptStep();
}

QString DispatchHost::scriptPosition() const
{
    return ScriptStateName(ctx_.session.ScriptState()) + QLatin1Char('/') +
           ScriptStepName(ctx_.session.ScriptStep());
}

void DispatchHost::startTimerReSynch()
{
    ctx_.module.resynchronisation().startResynchronisation();
}
void DispatchHost::startTimerScan()
{
    // The running script lists the reader itself.
    if (ctx_.session.ScriptState() == SCR_OFF)
        ctx_.module.rescan().startRescan();
}
void DispatchHost::stopTimerScan()
{
    ctx_.module.rescan().stopRescan();
}
int DispatchHost::readerNumberField() const
{
    return ctx_.port.readerNumber();
}
int DispatchHost::currentLink() const
{
    return ctx_.session.CurrentReader.Link;
}
int DispatchHost::currentReaderNumber() const
{
    return ctx_.session.CurrentReader.Number;
}
QString DispatchHost::tcpAddress() const
{
    return ctx_.module.TcpAddress();
}

int DispatchHost::strikeOption() const
{
    // Only the first checked button is read: a name ending "_2" gives 2, and a name with no number
    // after its last underscore gives -1.
    const auto buttons = ctx_.forms.rgGache->findChildren<QRadioButton*>();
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
    ctx_.forms.cbFMI->setChecked(on);
}
void DispatchHost::setResynchroAuto(bool on)
{
    ctx_.forms.cbSynchro->setChecked(on);
}
bool DispatchHost::versionAuto() const
{
    return ctx_.forms.cbVersionAuto->isChecked();
}

// The reader number goes as its decimal text, and the runner's return value is dropped.
void DispatchHost::sendCommand(int reader, const QString& ins, const QString& p1, const QString& p2,
                               const QString& p3)
{
    (void)ctx_.runner.SendCommand(QString::number(reader), ins, p1, p2, p3, true);
}

void DispatchHost::addReaderEntry(const QString& name, int link, int number, bool fmi, bool mini,
                                  const QString& address)
{
    // The controller takes its arguments in another order: link, number, address, name, an empty
    // string, mini, fmi.
    areas_.readerList.AddReaderEntry(link, number, address, name, QString(), mini, fmi);
}
void DispatchHost::readVersion(bool overUdp)
{
    VersionConfigController& version = areas_.versionConfig;
    // Over UDP the version is read through its own path; otherwise it is read as if the version
    // button were clicked.
    if (overUdp)
        version.ReadVersionUdp();
    else
        version.bVersionClick();
}
void DispatchHost::cardInserted(const WaitingReplies::Entry& event)
{
    cardEvent(event);
}
void DispatchHost::cardRemoved(const WaitingReplies::Entry& event)
{
    cardEvent(event);
}
void DispatchHost::barcodeRead(const WaitingReplies::Entry& event)
{
    cardEvent(event);
}
void DispatchHost::bluetoothIdentified(const WaitingReplies::Entry& event)
{
    cardEvent(event);
}
void DispatchHost::cardEvent(const WaitingReplies::Entry& event)
{
    // Once any event is held, later ones are held too, even when nothing waits, so all are handled
    // in arrival order; idleWorkDue asks the idle routine to run them.
    if (atCommandEnd_ || ctx_.runner.busy() || !held_.isEmpty()) {
        held_.append(event);
        emit idleWorkDue();
        return;
    }
    handleCardEvent(event);
}
void DispatchHost::handleCardEvent(const WaitingReplies::Entry& event)
{
    // A reaction is for the card in front of the reader now: an event of
    // the same reader (same source, same number) that came after this one
    // (still waiting) replaces it.
    const QByteArray& reply = event.frame;
    // count is how many events this entry stands for, so a merged flood adds its whole count to
    // skipped_.
    const qint64 count = event.count;
    const quint8 reader = ReplyDispatcher::Reader(reply);
    // react is false when a newer event of the same source and reader waits, either among the held
    // events or in the session's reply queue.
    const bool react = !held_.holdsCardEventOf(event.source, reader) &&
                       !ctx_.session.ReplyQueue.holdsCardEventOf(event.source, reader);
    cards::CardsController& cards = areas_.cards;
    const quint8 ins = ReplyDispatcher::Ins(reply);
    // Any other instruction, such as a Bluetooth identification, only reacts by the strike
    // command, and only when react is true and option 1 or 2 is chosen.
    if (ins == 0x16) {
        cards.cardInserted(reply, count, react);
    } else if (ins == 0x17) {
        cards.cardRemoved(reply, count);
    } else if (ins == 0x1B) {
        cards.barcodeRead(reply, count, react);
    } else if (const int option = strikeOption(); react && (option == 1 || option == 2)) {
        // Example: option 2 sends instruction "34" to the reader in the window's field with P1 "1"
        // (option minus one), P2 "1" and P3 "0".
        sendCommand(readerNumberField(), QStringLiteral("34"), QString::number(option - 1),
                    QStringLiteral("1"), QStringLiteral("0"));
    }
    // A removal never counts as skipped, since cardRemoved takes no react flag and runs in every
    // case.
    if (!react && ins != 0x17)
        skipped_[reader] += count;
}
void DispatchHost::saySkippedReactions()
{
    // Example: {3: 5} logs one line for reader 3 with "x 5"; the map is then cleared so each tally
    // is told once.
    for (const auto& [reader, count] : skipped_)
        logDebug(QStringLiteral("-sans réaction : événement du lecteur %1 suivi d'un plus récent (x %2)")
                     .arg(reader)
                     .arg(count));
    skipped_.clear();
}
void DispatchHost::runHeldCardEvents()
{
    // An event handled here can send a command whose wait pumps events back into dispatchAtIdle;
    // this flag keeps that from starting a second loop.
    if (runningHeld_)
        return;
    runningHeld_ = true;
    // The held list's drop lines are logged before any held event is handled.
    for (const QString& line : held_.takeDropLines())
        logDebug(line);
    // The loop stops as soon as a handled event starts a command or a command-end dispatch begins;
    // what remains stays held for a later idle call.
    while (!held_.isEmpty() && !atCommandEnd_ && !ctx_.runner.busy()) {
        handleCardEvent(held_.takeFirstEntry());
    }
    saySkippedReactions();
    runningHeld_ = false;
}
bool DispatchHost::fromReaderInUse(const QObject* source) const
{
    // A frame of no named source (the tunnel's) is taken as the reader's.
    return !source || source == ctx_.module.linkFor(ctx_.session.CurrentReader.Link);
}
void DispatchHost::testsEnded()
{
    areas_.cardTests.testsEnded();
}
void DispatchHost::testCompare(const QByteArray& d)
{
    areas_.cardTests.testCompare(d);
}
void DispatchHost::testWriteAcknowledged()
{
    // The run counts a write from its command's result, which holds all of it.
}
