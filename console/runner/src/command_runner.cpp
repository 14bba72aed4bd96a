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

// The card events a reader sends of its own accord.
constexpr quint8 kEventCardInserted = 0x16;
constexpr quint8 kEventCardRemoved = 0x17;
constexpr quint8 kEventBarcodeRead = 0x1B;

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
    done_ = true;
    showTimeOut();
    timedOut_ = true;
}

quint16 CommandRunner::countFrame()
{
    ++session_;
    noWaitCopy_ = session_;
    return session_;
}

void CommandRunner::frameChecked(const ReplyFrame& frame)
{
    // A card event (inserted, removed, barcode) the reader sends of its own
    // accord while a command waits is not that command's reply: it waits in
    // the queue and the command's own reply is still awaited.
    if (frame.checksumOk && awaitedIns_ && frame.data.size() > 2) {
        const auto ins = static_cast<quint8>(frame.data.at(2));
        const bool event = ins == kEventCardInserted || ins == kEventCardRemoved || ins == kEventBarcodeRead;
        if (event && ins != *awaitedIns_) {
            const qint64 left = timeoutMs_ - (tickMs() - sendTime_);
            replyTimeout_.start(static_cast<int>(std::max<qint64>(1, left)));
            return;
        }
    }
    done_ = true;
    if (frame.checksumOk)
        status_ = frame.status;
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

QByteArray CommandRunner::wireFrame(quint8 readerByte, QByteArray body, const QString& ins, quint16& session)
{
    const bool scrambled = ShouldScramble(settings_.scramble, body, ins);
    if (scrambled)
        SecureCommand(body, session, SystemRandomByte(), dm_.sessionKey());
    QByteArray wire = BuildFrame(byte1(readerByte) + body);
    if (settings_.logDev1)
        log(QStringLiteral("->") + QString::number(session) + QStringLiteral("> ") + BytesToColonHex(wire));
    else if (settings_.logInOut && scrambled)
        log(QStringLiteral(">#> ") + BytesToColonHex(wire));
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

    quint16 session = sessionCounter();
    const QByteArray wire = wireFrame(readerByte, *body, ins, session);
    setSessionCounter(session);

    sendTime_ = tickMs();
    timedOut_ = false;
    restartReplyTimeout();
    awaitedIns_ = static_cast<quint8>(UnescapeFrame(wire).at(2));
    const bool written = writeOnLink(wire, true);

    // The reply or the time-out ends the wait; the bound only guards against a
    // time-out timer stopped by something nested.
    const int bound = replyTimeoutMs() + 5000;
    (void)replyWait_.wait(bound, [this] { return replyDone(); });
    awaitedIns_.reset();
    setCommandBusy(false);

    pages::CommandResult result;
    result.elapsedMs = tickMs() - sendTime_;
    result.writeFailed = !written;
    result.status = lastStatus();
    // A frame that went nowhere is a write failure, not a silent reader.
    result.timedOut = timedOut_ && written;

    emit roundTripTimed(result.elapsedMs);
    emit commandTimed(static_cast<quint8>(UnescapeFrame(wire).at(2)), result.elapsedMs);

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

    result.ok = replyOk();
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

    quint16 q = noWaitSession();
    const QByteArray wire = wireFrame(readerByte, *body, ins, q);
    setNoWaitCounter(static_cast<quint16>(q + 1));

    (void)writeOnLink(wire, false);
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
    if (ShouldScramble(settings_.scramble, *body, ins)) {
        quint16 session = sessionCounter();
        SecureCommand(*body, session, SystemRandomByte(), dm_.sessionKey());
        setSessionCounter(session);
    }
    const QByteArray wire = BuildFrame(byte1(readerByte) + *body);
    if (settings_.logDev2)
        log(QStringLiteral(">> ") + BytesToColonHex(wire));

    timedOut_ = false;
    restartReplyTimeout();
    dm_.setUdpMode(false);
    startReplyWait();
    setCommandBusy(true);
    const qint64 start = tickMs();
    const bool written = (connection ? dm_.servers().serverLink().writeTo(connection, wire)
                                     : dm_.servers().serverLink().write(wire)) >= 0;
    // The server hands every line it reads to the receive routine.
    bool replied = false;
    if (written)
        replied =
            replyWait_.wait(timeoutMs, [this] { return replyDone(); }) == platform::PumpWait::Result::Done;
    setCommandBusy(false);
    if (!state_.DispatchSuspended && !state_.ReplyQueue.isEmpty())
        emit repliesWaiting();

    result.ok = replyOk();
    result.status = lastStatus();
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
    quint16 session = sessionCounter();
    const std::optional<QByteArray> frame =
        SecureTunnelFrame(clearFrame, settings_.scramble, session, SystemRandomByte(), dm_.sessionKey());
    if (!frame) {
        log(ScrambledTooLongLine(clearFrame.size() - 7));
        return std::nullopt;
    }
    dm_.setUdpMode(true);
    startReplyWait();
    setSessionCounter(session);
    return frame;
}

bool CommandRunner::tunnelReplied() const
{
    return replyDone();
}

pages::CommandResult CommandRunner::tunnelResult(bool sent, qint64 elapsedMs) const
{
    pages::CommandResult result;
    result.writeFailed = !sent;
    result.timedOut = sent && !replyDone();
    result.ok = sent && replyOk();
    result.status = lastStatus();
    result.elapsedMs = elapsedMs;
    if (result.replied())
        result.data = state_.LastData;
    return result;
}
