// The command runner: frames built, written on the current link, replies
// waited for, round trips timed.
#include "runner/command_runner.h"

#include "link/frame_codec.h"
#include "link/line_server.h"
#include "link/scrambling.h"
#include "link/tdm01.h"
#include "readers/lecteur.h"
#include "readers/udp_datagrams.h"
#include "runner/window_port.h"

namespace
{

// How often a reply time-out that passed looks again whether the bytes its
// link held then are through.
constexpr int kHeldRecheckMs = 20;

QByteArray byte1(quint8 b)
{
    return QByteArray(1, static_cast<char>(b));
}

QString hex2(quint8 b)
{
    return QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
}

} // namespace

CommandRunner::CommandRunner(Tdm01& module, WindowPort& console, ConsoleSession& session,
                             const RunnerSettings& settings, QObject* parent)
    : QObject(parent), dm_(module), console_(console), state_(session), settings_(settings),
      adjust_(session.Adjust)
{
    tick_.start();
    replyTimeout_.setSingleShot(true);
    // A time-out ends no earlier than it says.
    replyTimeout_.setTimerType(Qt::PreciseTimer);
    connect(&replyTimeout_, &QTimer::timeout, this, &CommandRunner::replyTimedOut);
    // Every good reply waits for the dispatcher; the one that ended a wait
    // passed its checks, and the queue's bound never drops it.
    connect(&dm_, &Tdm01::replyQueued, this, [this](const QByteArray& reply, const QObject* source) {
        Wait* const w = std::exchange(taken_, nullptr);
        state_.ReplyQueue.append(reply, 1, w != nullptr, source);
        if (w) {
            w->own.queued = w->own.queued || w->own.queuePending;
            w->own.queuePending = false;
            w->own.reply = reply;
        }
    });
    dm_.setReplySink(this);
}

CommandRunner::~CommandRunner()
{
    if (dm_.replySink() == this)
        dm_.setReplySink(nullptr);
}

void CommandRunner::replyTimedOut()
{
    replyTimeout_.stop();
    // A reply that reached the link in time is not lost because the thread
    // was held up past the time-out (a long handler, a loaded machine): what
    // the link holds is taken before the time-out is judged.
    // A frame waiting out its pause may be the reply: it is checked first.
    dm_.EndFramePause();
    Link* link = closed_ ? nullptr : dm_.linkFor(console_.currentLink());
    if (link)
        link->takeArrived();
    // The time-out is the innermost wait's.
    Wait* const w = wait_;
    if (w ? w->done : done_)
        return;
    // A server command's reply comes on its connection.
    if (!closed_ && w && w->awaitedOn == &dm_.servers().serverLink())
        link = w->awaitedOn;
    // Nor behind a backlog of events the link still held then: the wait goes
    // on while that is handed on.
    if (w && link && link == w->awaitedOn && heldBytesPending(*w, *link))
        return;
    replyTimeout_.stop();
    done_ = true;
    if (w) {
        w->done = true;
        w->timedOut = true;
    }
    showTimeOut();
}

bool CommandRunner::heldBytesPending(Wait& wait, Link& link)
{
    // The reader's reply may be behind what the link holds when the time-out
    // passes: all of that is examined before the outcome is said, however
    // long this machine takes over it. Once it is through, the reply has one
    // whole time-out more (the reader may only then have got it out). What
    // comes after that is not waited for: a reader that never stops sending
    // gets its outcome all the same.
    if (wait.graceFrom) {
        log(QStringLiteral("-réponse non reçue derrière les octets reçus : attente terminée"));
        return false;
    }
    if (wait.heldUntil) {
        if (link.isOpen() && link.bytesTaken() < *wait.heldUntil) {
            replyTimeout_.start(kHeldRecheckMs);
            wait.heldCheckedAt = tickMs();
            return true;
        }
        wait.heldUntil.reset();
        if (!link.isOpen())
            return false;
        wait.graceFrom = tickMs();
        replyTimeout_.start(timeoutMs_);
        return true;
    }
    const qint64 held = link.isOpen() ? link.heldBytes() : 0;
    if (held <= 0)
        return false;
    wait.heldUntil = link.bytesTaken() + static_cast<quint64>(held);
    log(QStringLiteral("-réponse attendue derrière %1 octets reçus").arg(held));
    console_.showStatus(QStringLiteral("Réponse attendue derrière %1 octets reçus...").arg(held));
    wait.heldCheckedAt = tickMs();
    replyTimeout_.start(kHeldRecheckMs);
    return true;
}

const QObject* CommandRunner::readerLinkSource() const
{
    // After an exchange through the tunnel the reader is reached by it.
    if (dm_.udpMode())
        return &tunnelSource_;
    return dm_.linkFor(console_.currentLink());
}

bool CommandRunner::countsInSession(const QObject* source) const
{
    if (!source)
        return true;
    // A server reader being greeted gets a session of its own.
    for (const auto& g : greetings_)
        if (g->connection == source)
            return false;
    // Only the frames of the reader in use count (and those of a server
    // reader a command waits for, which shares its session): another
    // reader's frame neither moves that reader's session nor resynchronises
    // it, during an update as at any other time.
    const QObject* inUse = readerLinkSource();
    if (!inUse || inUse == source)
        return true;
    if (state_.UpdateRunning())
        return false;
    for (const Wait* w = wait_; w; w = w->outer)
        if (w->source == source)
            return true;
    return false;
}

ReplySink::FrameCount CommandRunner::countFrame(const QObject* source)
{
    if (!countsInSession(source))
        return {session_, false};
    ++session_;
    noWaitCopy_ = session_;
    return {session_, true};
}

void CommandRunner::frameChecked(const ReplyFrame& frame)
{
    // The innermost wait this frame answers: one from the frame's link or
    // connection, of the frame's instruction. A frame of another instruction
    // (a card event the reader sends of its own accord, the late reply to an
    // earlier command) is no wait's reply: it waits in the queue and the
    // commands' own replies are still awaited.
    const bool readable = frame.checksumOk && frame.data.size() > 2;
    const auto ins = readable ? static_cast<quint8>(frame.data.at(2)) : quint8(0);
    // The reply to a server reader's greeting ends that greeting alone.
    if (readable && ins == kSyncInstruction) {
        const auto g = greetingOf(frame.source);
        if (g != greetings_.end()) {
            greetings_.erase(g);
            if (wait_)
                return;
            done_ = true;
            status_ = frame.status;
            return;
        }
    }
    Wait* target = nullptr;
    for (Wait* w = wait_; w && !target; w = w->outer) {
        // Only from where the command went: a wait with no source takes nothing.
        const bool otherSource = !w->source || frame.source != w->source;
        const bool otherIns = w->awaitedIns && readable && ins != *w->awaitedIns;
        if (!w->done && !otherSource && !otherIns)
            target = w;
    }
    // The innermost wait's own time-out goes on through frames that are not
    // its reply.
    if (wait_ && !target)
        return;
    if (!wait_ || target == wait_)
        replyTimeout_.stop();
    done_ = true;
    if (frame.checksumOk)
        status_ = frame.status;
    if (!target)
        return;
    OwnReply& own = target->own;
    target->done = true;
    own.taken = true;
    own.good = frame.checksumOk && frame.status >= 0x90 && frame.status <= 0x9F;
    own.queuePending = frame.checksumOk;
    own.status = frame.checksumOk ? frame.status : status_;
    if (own.queuePending)
        taken_ = target;
    // The reader decoded a secured command under its own count of the frames
    // it sent: the reply takes the value after the command's unless another
    // frame came between them (or one expected did not).
    own.counterMoved = own.securedUnder && frame.session != static_cast<quint16>(*own.securedUnder + 1);
}

void CommandRunner::resumeReplyTimeout()
{
    // One still connecting gets its time-out once written.
    if (!wait_ || wait_->connecting)
        return;
    // Its time-out, its next look behind the bytes its link holds, or its
    // last full time-out once they are through.
    const Wait& w = *wait_;
    const qint64 now = tickMs();
    const qint64 left = w.heldUntil   ? kHeldRecheckMs - (now - w.heldCheckedAt)
                        : w.graceFrom ? timeoutMs_ - (now - *w.graceFrom)
                                      : timeoutMs_ - (now - w.sendTime);
    replyTimeout_.start(static_cast<int>(std::max<qint64>(1, left)));
}

void CommandRunner::beginWait(Wait& wait, quint8 ins, const QObject* source,
                              std::optional<quint16> securedUnder)
{
    wait.outer = wait_;
    wait.awaitedIns = ins;
    wait.source = source;
    wait.own.securedUnder = securedUnder;
    wait.sendTime = tickMs();
    wait_ = &wait;
}

CommandRunner::OwnReply CommandRunner::endWait(Wait& wait)
{
    // Waits end innermost first: a nested one returns before the one around it.
    Wait** link = &wait_;
    while (*link && *link != &wait)
        link = &(*link)->outer;
    if (*link)
        *link = wait.outer;
    if (taken_ == &wait)
        taken_ = nullptr;
    OwnReply own = wait.own;
    if (own.taken && own.good && own.queued && own.counterMoved) {
        log(QStringLiteral("-Erreur de synchro (compteur changé pendant la commande)"));
        console_.showStatus(QStringLiteral("Commande non confirmée : erreur de synchro"));
    }
    // The wait around it has its own time-out again.
    if (wait_ && !wait_->done && wait_ != &tunnelWait_)
        resumeReplyTimeout();
    return own;
}

bool CommandRunner::heldFromUpdate(const QString& ins)
{
    if (std::exchange(updateCommand_, false) || !state_.UpdateRunning())
        return false;
    log(QStringLiteral("-commande $") + ins.trimmed().toUpper() +
        QStringLiteral(" non envoyée: Mise à jour en cours..."));
    return true;
}

void CommandRunner::replyLost(const QObject* source)
{
    const auto g = greetingOf(source);
    if (g != greetings_.end())
        greetings_.erase(g);
    for (Wait* w = wait_; w; w = w->outer) {
        if (w->done || !source || w->source != source)
            continue;
        w->done = true;
        if (w == wait_) {
            replyTimeout_.stop();
            done_ = true;
        }
    }
}

void CommandRunner::showTimeOut()
{
    const int link = console_.currentLink();
    if (link == kLinkIp)
        console_.showStatus(QStringLiteral("->IP : pas de réponse"));
    else if (link == kLinkUsb)
        console_.showStatus(QStringLiteral("->usb : pas de réponse / aucun lecteur trouvé"));
    else
        console_.showStatus(QStringLiteral("->com") + QString::number(dm_.ComPortNumber()) +
                            QStringLiteral(" : pas de réponse / aucun lecteur trouvé"));
    log(QStringLiteral("-TIMEOUT lect:") + QString::number(link));
}

void CommandRunner::log(const QString& text, bool raw)
{
    console_.logDebug(text, raw);
}

void CommandRunner::pause(int ms)
{
    if (ms > 0)
        (void)platform::PumpWait::wait(ms);
}

std::optional<QByteArray> CommandRunner::commandBody(const QString& reader, const QString& ins,
                                                     const QString& p1, const QString& p2, const QString& p3,
                                                     bool noData, const QString& data, quint8& readerByte)
{
    const auto number = DecimalByte(reader);
    auto body = BuildCommandBody(ins, p1, p2, p3, data, noData);
    if (!number || !body) {
        const QString bad = !number ? reader : p3;
        emit valueRejected(QStringLiteral("'%1' n'est pas une valeur entière correcte").arg(bad));
        return std::nullopt;
    }
    readerByte = *number;
    if (ShouldScramble(settings_.scramble, *body, ins) && ScrambledLengthWraps(*body)) {
        log(ScrambledTooLongLine(body->size() - 4));
        return std::nullopt;
    }
    if (settings_.logInOut)
        log(QStringLiteral(">> ") + BytesToColonHex(BuildFrame(byte1(readerByte) + *body)));
    return body;
}

quint16 CommandRunner::secure(QByteArray& body, bool scramble, bool& secured, bool keepSession)
{
    quint16 session = noWaitSession();
    secured = false;
    if (!scramble || body.isEmpty())
        return session;
    const auto ins = static_cast<quint8>(body.at(0));
    SecureCommand(body, session, SystemRandomByte(), dm_.sessionKey());
    if (ins == kSyncInstruction) {
        if (!keepSession) {
            session_ = session;
            noWaitCopy_ = session;
        }
    } else {
        secured = (ins & 0x80) != 0;
    }
    return session;
}

CommandRunner::Wire CommandRunner::wireFrame(quint8 readerByte, QByteArray body, const QString& ins)
{
    const bool scrambled = ShouldScramble(settings_.scramble, body, ins);
    Wire wire;
    wire.session = secure(body, scrambled, wire.secured);
    wire.bytes = BuildFrame(byte1(readerByte) + body);
    if (settings_.logDev1)
        log(QStringLiteral("->") + QString::number(wire.session) + QStringLiteral("> ") +
            BytesToColonHex(wire.bytes));
    else if (settings_.logInOut && scrambled)
        log(QStringLiteral(">#> ") + BytesToColonHex(wire.bytes));
    return wire;
}

bool CommandRunner::writeOnLink(const QByteArray& wire, bool pauseAfter)
{
    const int link = console_.currentLink();
    if (closed_)
        return false; // the window is closing: its links stay closed
    // Nothing written is said as a write that failed.
    const auto notWritten = [&] {
        log(QStringLiteral("erreur envoi (") + BytesToColonHex(wire) + QStringLiteral(")"));
        return false;
    };
    Link* const out = dm_.linkFor(link);
    if (!out)
        return notWritten(); // -2: no link chosen, or the UDP tunnel
    bool written = true;
    if (link == kLinkIp) {
        const QString address = settings_.readerIp;
        if (!out->isOpen()) {
            // The connection may take longer than the reply time-out: the
            // time-out and the round trip count from the write, and no
            // time-out comes while it connects.
            const bool timing = replyTimeoutRunning();
            const qint64 started = tickMs();
            Wait* const waiting = wait_;
            stopReplyTimeout();
            if (waiting)
                waiting->connecting = true;
            const bool connected = ConnectTcpReader(address);
            if (waiting)
                waiting->connecting = false;
            if (!connected) {
                // Nothing written: the wait ends by what was left of its time-out.
                if (timing)
                    replyTimeout_.start(
                        static_cast<int>(std::max<qint64>(1, timeoutMs_ - (tickMs() - started))));
                log(QStringLiteral("ip non connecté ") + address);
                return false;
            }
            sendTime_ = tickMs();
            if (waiting)
                waiting->sendTime = sendTime_;
            if (timing)
                restartReplyTimeout();
        }
        if (out->write(wire) < 1) {
            log(QStringLiteral("erreur envoi (") + BytesToColonHex(wire) + QStringLiteral(")"));
            written = false;
        }
        if (pauseAfter && settings_.wait2 > 0)
            pause(settings_.wait2);
    } else if (IsSerialLink(link)) {
        if (!out->isOpen())
            return notWritten();
        const int wait1 = settings_.wait1;
        if (wait1 < 1) {
            written = out->write(wire) == wire.size();
        } else {
            written = out->write(wire.left(1)) == 1;
            pause(wait1);
            written = out->write(wire.mid(1)) == wire.size() - 1 && written;
        }
        if (!written)
            return notWritten();
    } else if (link == kLinkUsb) {
        if (!dm_.usbListing().usbReaderPresent() || !out->isOpen())
            return notWritten();
        const QList<QByteArray> reports = out->packets(wire);
        if (reports.isEmpty()) {
            log(QStringLiteral("-Hid: erreur ecriture usb - nbr write=0"));
            written = false;
        }
        for (const QByteArray& report : reports) {
            const qint64 n = out->write(report);
            if (n != report.size()) {
                written = false;
                log(QStringLiteral("-Hid: erreur ecriture usb - nbr write=") +
                    QString::number(std::max<qint64>(n, 0)));
                if (!console_.scriptRunning())
                    console_.showStatus(QStringLiteral("Erreur ecriture usb"));
            }
            if (pauseAfter && settings_.wait2 >= 1)
                pause(settings_.wait2);
        }
    }
    return written;
}

std::optional<pages::CommandResult> CommandRunner::SendCommand(const QString& reader, const QString& ins,
                                                               const QString& p1, const QString& p2,
                                                               const QString& p3, bool noData,
                                                               const QString& data)
{
    if (heldFromUpdate(ins)) {
        pages::CommandResult held;
        held.writeFailed = true;
        return held;
    }
    dm_.setUdpMode(false);
    startReplyWait();
    stopReplyTimeout();
    ++sending_;

    if (state_.DispatchSuspended)
        pause(100);

    quint8 readerByte = 0;
    auto body = commandBody(reader, ins, p1, p2, p3, noData, data, readerByte);
    if (!body) {
        --sending_;
        return std::nullopt;
    }

    const Wire wire = wireFrame(readerByte, *body, ins);

    Wait wait;
    beginWait(wait, static_cast<quint8>(body->at(0)), readerLinkSource(),
              wire.secured ? std::optional<quint16>(wire.session) : std::nullopt);
    sendTime_ = wait.sendTime;
    restartReplyTimeout();
    const bool written = writeOnLink(wire.bytes, true);
    // The connection may take longer than the reply time-out: the round trip
    // counts from the write.
    wait.sendTime = sendTime_;

    // The reply or the time-out ends the wait; the bound only guards against a
    // time-out timer stopped by something nested. A time-out that waits on
    // for the bytes the link holds counts the bound again while they are
    // worked through. A frame that went nowhere has no reply to wait for:
    // the command has failed.
    if (written) {
        wait.awaitedOn = dm_.linkFor(console_.currentLink());
        waitForReply(wait);
    } else {
        if (wait_ == &wait)
            stopReplyTimeout();
        wait.done = true;
        done_ = true;
    }
    const OwnReply own = endWait(wait);
    --sending_;

    pages::CommandResult result;
    result.elapsedMs = tickMs() - wait.sendTime;
    result.writeFailed = !written;
    result.status = own.taken ? own.status : lastStatus();
    // A frame that went nowhere is a write failure, not a silent reader.
    result.timedOut = wait.timedOut && written;

    // Nor is it a round trip to time or to tune the delays by.
    if (written) {
        emit roundTripTimed(result.elapsedMs);
        emit commandTimed(static_cast<quint8>(UnescapeFrame(wire.bytes).at(2)), result.elapsedMs);

        if (settings_.autoAdjust) {
            const AutoAdjust::Result r = adjust_.add(result.elapsedMs);
            settings_.wait2 = static_cast<int>(r.wait2);
            settings_.wait3 = static_cast<int>(r.wait3);
            emit delaysAdjusted(settings_.wait2, settings_.wait3);
            log(r.line, true);
        }
        if (settings_.wait3 > 0)
            pause(settings_.wait3);
    }
    if (!state_.DispatchSuspended && !state_.ReplyQueue.isEmpty())
        emit repliesWaiting();

    // What was dispatched besides the own reply does not stand for it.
    ok_ = written && own.wentThrough();
    result.ok = ok_;
    result.data = written ? own.data() : QByteArray();
    announceEnd();
    return result;
}

void CommandRunner::waitForReply(Wait& wait)
{
    const int bound = replyTimeoutMs() + 5000;
    for (quint64 seen = dm_.rxBytesExamined();;) {
        if (replyWait_.wait(bound, [&wait] { return wait.done; }) != platform::PumpWait::Result::TimedOut ||
            (!wait.heldUntil && !wait.graceFrom) || dm_.rxBytesExamined() == seen)
            break;
        seen = dm_.rxBytesExamined();
    }
}

void CommandRunner::announceEnd()
{
    if (wait_ || sending_ > 0)
        return;
    // What runs then is no part of the command: its outcome flags stay.
    const bool ok = ok_;
    const bool done = done_;
    const qint32 status = status_;
    emit commandEnded();
    ok_ = ok;
    done_ = done;
    status_ = status;
}

void CommandRunner::SendCommandNoWait(const QString& reader, const QString& ins, const QString& p1,
                                      const QString& p2, const QString& p3, bool noData, const QString& data)
{
    if (heldFromUpdate(ins))
        return;
    dm_.setUdpMode(false);
    forgetReply();
    stopReplyTimeout();
    ++sending_;

    quint8 readerByte = 0;
    auto body = commandBody(reader, ins, p1, p2, p3, noData, data, readerByte);
    if (!body) {
        --sending_;
        return;
    }

    const Wire wire = wireFrame(readerByte, *body, ins);
    setNoWaitCounter(static_cast<quint16>(wire.session + 1));

    (void)writeOnLink(wire.bytes, false);
    --sending_;
}

pages::CommandResult CommandRunner::send(const pages::OperationStep& step)
{
    const pages::CommandBody& command = step.command;
    if (step.pauseBefore.count() > 0)
        pause(static_cast<int>(step.pauseBefore.count()));
    const bool noData = command.data.isEmpty();
    const QString data = noData ? QString() : command.dataText();
    if (!noData)
        emit commandData(data);
    const QString reader =
        command.reader ? QString::number(*command.reader) : QString::number(console_.readerNumber());
    const QString ins = hex2(command.ins), p1 = hex2(command.p1), p2 = hex2(command.p2),
                  p3 = QString::number(command.p3);
    if (!step.waitReply) {
        SendCommandNoWait(reader, ins, p1, p2, p3, noData, data);
        return {};
    }
    // The fields come from a body: they always hold digits.
    return SendCommand(reader, ins, p1, p2, p3, noData, data).value_or(pages::CommandResult{});
}

pages::CommandResult CommandRunner::SendServerCommand(const QString& reader, const QString& ins,
                                                      const QString& p1, const QString& p2, const QString& p3,
                                                      bool noData, QTcpSocket* connection, int timeoutMs,
                                                      const QString& data)
{
    pages::CommandResult result;
    quint8 readerByte = 0;
    std::optional<QByteArray> body = commandBody(reader, ins, p1, p2, p3, noData, data, readerByte);
    if (!body) {
        result.writeFailed = true;
        return result;
    }
    const auto awaited = static_cast<quint8>(body->at(0));
    bool secured = false;
    const quint16 session = secure(*body, ShouldScramble(settings_.scramble, *body, ins), secured);
    const QByteArray wire = BuildFrame(byte1(readerByte) + *body);
    if (settings_.logDev2)
        log(QStringLiteral(">> ") + BytesToColonHex(wire));

    QTcpSocket* const to = connection ? connection : dm_.servers().ServerContext();
    Wait wait;
    beginWait(wait, awaited, to, secured ? std::optional<quint16>(session) : std::nullopt);
    sendTime_ = wait.sendTime;
    restartReplyTimeout();
    dm_.setUdpMode(false);
    startReplyWait();
    ++sending_;
    const qint64 start = wait.sendTime;
    const bool written = (connection ? dm_.servers().serverLink().writeTo(connection, wire)
                                     : dm_.servers().serverLink().write(wire)) >= 0;
    if (!written)
        log(QStringLiteral("erreur envoi (") + BytesToColonHex(wire) + QStringLiteral(")"));
    // The server hands every line it reads to the receive routine. Its
    // time-out is judged as the reply time-out: behind lines the connection
    // still holds, the wait goes on.
    if (to == dm_.servers().serverLink().connection())
        wait.awaitedOn = &dm_.servers().serverLink();
    bool replied = false;
    if (written) {
        if (replyWait_.wait(timeoutMs, [&wait] { return wait.done; }) != platform::PumpWait::Result::Done &&
            wait_ == &wait)
            replyTimedOut();
        waitForReply(wait);
        replied = wait.done && !wait.timedOut;
    }
    const OwnReply own = endWait(wait);
    --sending_;
    if (!state_.DispatchSuspended && !state_.ReplyQueue.isEmpty())
        emit repliesWaiting();

    ok_ = own.wentThrough();
    result.ok = ok_;
    result.status = own.taken ? own.status : lastStatus();
    result.elapsedMs = tickMs() - start;
    result.writeFailed = !written;
    result.timedOut = written && (wait.timedOut || !replied);
    result.data = own.data();
    announceEnd();
    return result;
}

void CommandRunner::run(pages::Operation& job)
{
    QElapsedTimer t;
    t.start();
    const auto over = [&job] { return job.state() == pages::Operation::State::Failed; };
    while (std::optional<pages::OperationStep> step = job.next()) {
        if (job.timeout().count() > 0 && t.elapsed() > job.timeout().count()) {
            job.cancel();
            continue;
        }
        if (step->pauseBefore.count() > 0) {
            const auto r = platform::PumpWait::wait(static_cast<int>(step->pauseBefore.count()), over);
            if (r == platform::PumpWait::Result::Interrupted)
                job.cancel();
            if (over())
                continue;
            step->pauseBefore = std::chrono::milliseconds(0);
        }
        // The steps of the update's job are the update's own commands.
        if (job.holdsReader())
            allowUpdateCommand();
        job.onResult(send(*step));
    }
}

bool CommandRunner::ConnectTcpReader(const QString& ip)
{
    log(QStringLiteral("Connecting socket ") + ip + QStringLiteral("..."));
    dm_.setUdpMode(false);
    settings_.readerIp = ip;
    emit readerAddressChosen(ip);

    TcpLink& tcp = dm_.tcpLink();
    if (!tcp.isIdle()) {
        dm_.CloseTcp();
        QElapsedTimer t;
        t.start();
        while (!tcp.isIdle() && t.elapsed() < 2000)
            if (platform::PumpWait::wait(150, [&tcp] { return tcp.isIdle(); }) ==
                platform::PumpWait::Result::Interrupted)
                return false;
    }

    QElapsedTimer t;
    t.start();
    dm_.ConnectTcp(ip);
    while (!tcp.isOpen() && t.elapsed() < 3000) {
        const int state = tcp.stateNumber();
        if (state != 3)
            log(QStringLiteral(" SocketState ") + QString::number(state));
        const int left = static_cast<int>(std::min<qint64>(500, 3000 - t.elapsed()));
        if (platform::PumpWait::wait(std::max(left, 1), [&tcp] { return tcp.isOpen(); }) ==
            platform::PumpWait::Result::Interrupted)
            break;
        if (!tcp.isOpen() && tcp.isIdle()) {
            log(QStringLiteral(" SocketStateClosed "));
            dm_.CloseTcp();
            dm_.ConnectTcp(ip);
        }
    }
    if (tcp.isOpen()) {
        emit commandTimed(204, t.elapsed());
        return true;
    }
    log(QStringLiteral("*error connect socket / ") + ip + QStringLiteral(" (") +
        QString::number(tcp.lastError()) + QStringLiteral(")"));
    return false;
}

std::optional<QByteArray> CommandRunner::beginTunnelExchange(const QByteArray& clearFrame)
{
    quint16 session = noWaitSession();
    std::optional<QByteArray> frame =
        SecureTunnelFrame(clearFrame, settings_.scramble, session, SystemRandomByte(), dm_.sessionKey());
    if (!frame) {
        log(ScrambledTooLongLine(clearFrame.size() - 7));
        return std::nullopt;
    }
    dm_.setUdpMode(true);
    startReplyWait();
    // FD reader Ins P1 P2 P3 ... checksum
    const auto ins = static_cast<quint8>(clearFrame.size() > 2 ? clearFrame.at(2) : 0);
    const bool scrambled = settings_.scramble && clearFrame.size() >= 7 && (ins & 0x80) != 0 &&
                           (clearFrame.at(5) != 0 || ins == kSyncInstruction);
    if (scrambled && ins == kSyncInstruction) {
        session_ = session;
        noWaitCopy_ = session;
    }
    const bool secured = scrambled && ins != kSyncInstruction;
    // Only the reply to this instruction, from the tunnel, ends the
    // exchange; until then it is a command in flight.
    tunnelWait_ = Wait{};
    beginWait(tunnelWait_, ins, &tunnelSource_, secured ? std::optional<quint16>(session) : std::nullopt);
    ++sending_;
    return frame;
}

bool CommandRunner::tunnelReplied() const
{
    return tunnelWait_.done;
}

pages::CommandResult CommandRunner::tunnelResult(bool sent, qint64 elapsedMs)
{
    const bool replied = tunnelWait_.done;
    const OwnReply own = endWait(tunnelWait_);
    tunnelWait_ = Wait{};
    --sending_;
    pages::CommandResult result;
    result.writeFailed = !sent;
    result.timedOut = sent && !replied;
    ok_ = sent && own.wentThrough();
    result.ok = ok_;
    result.status = own.taken ? own.status : lastStatus();
    result.elapsedMs = elapsedMs;
    result.data = own.data();
    return result;
}

void CommandRunner::tunnelEnded(const pages::CommandResult& result)
{
    // What was dispatched besides the own reply does not stand for it.
    ok_ = result.ok;
    announceEnd();
}

bool CommandRunner::awaitsReply(const QObject* source, quint8 ins) const
{
    for (const Wait* w = wait_; w; w = w->outer)
        if (!w->done && w->source && w->source == source && (!w->awaitedIns || *w->awaitedIns == ins))
            return true;
    return ins == kSyncInstruction &&
           std::any_of(greetings_.begin(), greetings_.end(),
                       [source](const auto& g) { return g->connection && g->connection == source; });
}

std::list<std::unique_ptr<CommandRunner::Greeting>>::iterator CommandRunner::greetingOf(const QObject* source)
{
    return std::find_if(greetings_.begin(), greetings_.end(),
                        [source](const auto& g) { return source && g->connection == source; });
}

void CommandRunner::greetServerReader(QTcpSocket* connection, int timeoutMs)
{
    if (!connection || closed_)
        return;
    quint8 readerByte = 0;
    const QString ins = QStringLiteral("E0");
    std::optional<QByteArray> body =
        commandBody(QStringLiteral("01"), ins, QStringLiteral("00"), QStringLiteral("00"),
                    QStringLiteral("00"), true, QString(), readerByte);
    if (!body)
        return;
    // A session of its own: the reader in use keeps its one.
    bool secured = false;
    (void)secure(*body, ShouldScramble(settings_.scramble, *body, ins), secured, true);
    const QByteArray wire = BuildFrame(byte1(readerByte) + *body);
    if (settings_.logDev2)
        log(QStringLiteral(">> ") + BytesToColonHex(wire));
    // One greeting a connection: a new one takes the place of the last.
    const auto before = greetingOf(connection);
    if (before != greetings_.end())
        greetings_.erase(before);
    if (dm_.servers().serverLink().writeTo(connection, wire) < 0) {
        log(QStringLiteral("erreur envoi (") + BytesToColonHex(wire) + QStringLiteral(")"));
        return;
    }
    auto g = std::make_unique<Greeting>();
    g->connection = connection;
    g->timeout = new QTimer(this);
    g->timeout->setSingleShot(true);
    g->timeout->setTimerType(Qt::PreciseTimer);
    const Greeting* const key = g.get();
    connect(g->timeout, &QTimer::timeout, this, [this, key] { greetingTimedOut(key); });
    g->timeout->start(timeoutMs);
    greetings_.push_back(std::move(g));
}

void CommandRunner::greetingTimedOut(const Greeting* greeting)
{
    const auto g = std::find_if(greetings_.begin(), greetings_.end(),
                                [greeting](const auto& x) { return x.get() == greeting; });
    if (g == greetings_.end())
        return;
    const bool gone = !(*g)->connection;
    greetings_.erase(g);
    if (!gone && !closed_)
        showTimeOut();
}
