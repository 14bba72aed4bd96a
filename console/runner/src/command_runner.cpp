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

#include <QTimer>

namespace
{

// How often a reply time-out that passed looks again at what the link holds,
// and how many bytes more it lets the receive routine look at, at most: well
// past what the system's buffers at both ends of a connection can hold.
constexpr int kHeldRecheckMs = 20;
constexpr quint64 kMostHeldBytes = 64 * 1024 * 1024;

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
    replyTimeout_.setInterval(timeoutMs_);
    // A time-out ends no earlier than it says.
    replyTimeout_.setTimerType(Qt::PreciseTimer);
    connect(&replyTimeout_, &QTimer::timeout, this, &CommandRunner::replyTimedOut);
    // The reply that ended a wait went to the queue: it passed its checks.
    connect(&dm_, &Tdm01::replyQueued, this, [this] {
        own_.queued = own_.queued || own_.queuePending;
        own_.queuePending = false;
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
    Link* link = closed_ ? nullptr : dm_.linkFor(console_.currentLink());
    if (link)
        link->takeArrived();
    if (done_)
        return;
    // Nor behind a backlog of events the link still held then: the wait goes
    // on while that is handed on.
    if (link && link == awaitedOn_ && heldBytesPending(*link)) {
        replyTimeout_.start(kHeldRecheckMs);
        return;
    }
    replyTimeout_.stop();
    done_ = true;
    showTimeOut();
    timedOut_ = true;
}

bool CommandRunner::heldBytesPending(Link& link)
{
    // The reader's reply may be behind what the link still holds, and behind
    // what the reader's side has not handed to the system yet: the wait goes
    // on as long as the link has bytes waiting, up to a bound in bytes (a
    // reader that never stops sending cannot hold the outcome back for ever).
    const qint64 held = link.isOpen() ? link.heldBytes() : 0;
    if (!heldFrom_) {
        if (held <= 0)
            return false;
        heldFrom_ = dm_.rxBytesExamined();
        log(QStringLiteral("-réponse attendue derrière %1 octets reçus").arg(held));
        console_.showStatus(QStringLiteral("Réponse attendue derrière %1 octets reçus...").arg(held));
    }
    return held > 0 && dm_.rxBytesExamined() - *heldFrom_ < kMostHeldBytes;
}

quint16 CommandRunner::countFrame()
{
    ++session_;
    noWaitCopy_ = session_;
    return session_;
}

void CommandRunner::frameChecked(const ReplyFrame& frame)
{
    // A frame of another instruction while a command waits (a card event the
    // reader sends of its own accord, the late reply to an earlier command)
    // is not that command's reply: it waits in the queue and the command's
    // own reply is still awaited.
    if (awaitedIns_ && !done_ && frame.checksumOk && frame.data.size() > 2 &&
        static_cast<quint8>(frame.data.at(2)) != *awaitedIns_) {
        // The wait's own time-out goes on (the tunnel's is its own).
        if (timeoutStopped_) {
            const qint64 left = timeoutMs_ - (tickMs() - sendTime_);
            replyTimeout_.start(static_cast<int>(std::max<qint64>(1, left)));
        }
        return;
    }
    const bool own = own_.judging && !done_;
    done_ = true;
    if (frame.checksumOk)
        status_ = frame.status;
    if (!own)
        return;
    own_.taken = true;
    own_.good = frame.checksumOk && frame.status >= 0x90 && frame.status <= 0x9F;
    own_.queuePending = frame.checksumOk;
    own_.status = status_;
    // The reader decoded a secured command under its own count of the frames
    // it sent: the reply takes the value after the command's unless another
    // frame came between them (or one expected did not).
    own_.counterMoved = own_.securedUnder && frame.session != static_cast<quint16>(*own_.securedUnder + 1);
}

void CommandRunner::beginOwnReply(std::optional<quint16> securedUnder)
{
    own_ = {};
    own_.judging = true;
    own_.securedUnder = securedUnder;
}

CommandRunner::OwnReply CommandRunner::endOwnReply()
{
    const OwnReply own = own_;
    own_ = {};
    if (own.taken && own.good && own.queued && own.counterMoved) {
        log(QStringLiteral("-Erreur de synchro (compteur changé pendant la commande)"));
        console_.showStatus(QStringLiteral("Commande non confirmée : erreur de synchro"));
    }
    return own;
}

void CommandRunner::replyLost()
{
    replyTimeout_.stop();
    done_ = true;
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

quint16 CommandRunner::secure(QByteArray& body, bool scramble, bool& secured)
{
    quint16 session = noWaitSession();
    secured = false;
    if (!scramble || body.isEmpty())
        return session;
    const auto ins = static_cast<quint8>(body.at(0));
    SecureCommand(body, session, SystemRandomByte(), dm_.sessionKey());
    if (ins == kSyncInstruction) {
        session_ = session;
        noWaitCopy_ = session;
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
    Link* const out = dm_.linkFor(link);
    if (!out)
        return false; // -2: no link chosen, or the UDP tunnel: nothing is written here
    bool written = true;
    if (link == kLinkIp) {
        const QString address = settings_.readerIp;
        if (!out->isOpen()) {
            if (!ConnectTcpReader(address)) {
                log(QStringLiteral("ip non connecté ") + address);
                return false;
            }
            // The connection may take longer than the reply time-out: the
            // time-out and the round trip count from the write.
            if (replyTimeoutRunning())
                restartReplyTimeout();
            sendTime_ = tickMs();
        }
        if (out->write(wire) < 1) {
            log(QStringLiteral("erreur envoi (") + BytesToColonHex(wire) + QStringLiteral(")"));
            written = false;
        }
        if (pauseAfter && settings_.wait2 > 0)
            pause(settings_.wait2);
    } else if (IsSerialLink(link)) {
        if (!out->isOpen())
            return false;
        const int wait1 = settings_.wait1;
        if (wait1 < 1) {
            written = out->write(wire) == wire.size();
        } else {
            written = out->write(wire.left(1)) == 1;
            pause(wait1);
            written = out->write(wire.mid(1)) == wire.size() - 1 && written;
        }
    } else if (link == kLinkUsb) {
        if (!dm_.usbListing().usbReaderPresent() || !out->isOpen())
            return false;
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
    dm_.setUdpMode(false);
    startReplyWait();
    stopReplyTimeout();
    setCommandBusy(true);

    if (state_.DispatchSuspended)
        pause(100);

    quint8 readerByte = 0;
    auto body = commandBody(reader, ins, p1, p2, p3, noData, data, readerByte);
    if (!body) {
        setCommandBusy(false);
        return std::nullopt;
    }

    const Wire wire = wireFrame(readerByte, *body, ins);

    sendTime_ = tickMs();
    timedOut_ = false;
    restartReplyTimeout();
    beginOwnReply(wire.secured ? std::optional<quint16>(wire.session) : std::nullopt);
    awaitedIns_ = static_cast<quint8>(body->at(0));
    const bool written = writeOnLink(wire.bytes, true);

    // The reply or the time-out ends the wait; the bound only guards against a
    // time-out timer stopped by something nested. A time-out that waits on
    // for the bytes the link holds counts the bound again while they are
    // worked through.
    awaitedOn_ = dm_.linkFor(console_.currentLink());
    const int bound = replyTimeoutMs() + 5000;
    for (quint64 seen = dm_.rxBytesExamined();;) {
        if (replyWait_.wait(bound, [this] { return replyDone(); }) != platform::PumpWait::Result::TimedOut ||
            !heldFrom_ || dm_.rxBytesExamined() == seen)
            break;
        seen = dm_.rxBytesExamined();
    }
    awaitedOn_ = nullptr;
    awaitedIns_.reset();
    const OwnReply own = endOwnReply();
    setCommandBusy(false);

    pages::CommandResult result;
    result.elapsedMs = tickMs() - sendTime_;
    result.writeFailed = !written;
    result.status = own.taken ? own.status : lastStatus();
    // A frame that went nowhere is a write failure, not a silent reader.
    result.timedOut = timedOut_ && written;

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
    if (!state_.DispatchSuspended && !state_.ReplyQueue.isEmpty())
        emit repliesWaiting();

    // What was dispatched besides the own reply does not stand for it.
    ok_ = own.wentThrough();
    result.ok = ok_;
    if (result.replied())
        result.data = state_.LastData;
    return result;
}

void CommandRunner::SendCommandNoWait(const QString& reader, const QString& ins, const QString& p1,
                                      const QString& p2, const QString& p3, bool noData, const QString& data)
{
    dm_.setUdpMode(false);
    forgetReply();
    stopReplyTimeout();
    setCommandBusy(true);

    quint8 readerByte = 0;
    auto body = commandBody(reader, ins, p1, p2, p3, noData, data, readerByte);
    if (!body) {
        setCommandBusy(false);
        return;
    }

    const Wire wire = wireFrame(readerByte, *body, ins);
    setNoWaitCounter(static_cast<quint16>(wire.session + 1));

    (void)writeOnLink(wire.bytes, false);
    setCommandBusy(false);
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

    timedOut_ = false;
    sendTime_ = tickMs();
    restartReplyTimeout();
    dm_.setUdpMode(false);
    startReplyWait();
    beginOwnReply(secured ? std::optional<quint16>(session) : std::nullopt);
    awaitedIns_ = awaited;
    setCommandBusy(true);
    const qint64 start = sendTime_;
    const bool written = (connection ? dm_.servers().serverLink().writeTo(connection, wire)
                                     : dm_.servers().serverLink().write(wire)) >= 0;
    // The server hands every line it reads to the receive routine.
    bool replied = false;
    if (written)
        replied =
            replyWait_.wait(timeoutMs, [this] { return replyDone(); }) == platform::PumpWait::Result::Done;
    awaitedIns_.reset();
    const OwnReply own = endOwnReply();
    setCommandBusy(false);
    if (!state_.DispatchSuspended && !state_.ReplyQueue.isEmpty())
        emit repliesWaiting();

    ok_ = own.wentThrough();
    result.ok = ok_;
    result.status = own.taken ? own.status : lastStatus();
    result.elapsedMs = tickMs() - start;
    result.writeFailed = !written;
    result.timedOut = written && (timedOut_ || !replied);
    if (result.replied())
        result.data = state_.LastData;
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
    beginOwnReply(secured ? std::optional<quint16>(session) : std::nullopt);
    // Only the reply to this instruction ends the exchange.
    awaitedIns_ = ins;
    return frame;
}

bool CommandRunner::tunnelReplied() const
{
    return replyDone();
}

pages::CommandResult CommandRunner::tunnelResult(bool sent, qint64 elapsedMs)
{
    awaitedIns_.reset();
    const OwnReply own = endOwnReply();
    pages::CommandResult result;
    result.writeFailed = !sent;
    result.timedOut = sent && !replyDone();
    ok_ = sent && own.wentThrough();
    result.ok = ok_;
    result.status = own.taken ? own.status : lastStatus();
    result.elapsedMs = elapsedMs;
    if (result.replied())
        result.data = state_.LastData;
    return result;
}
