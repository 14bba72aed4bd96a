#pragma once

#include "console/command_fields.h"
#include "console/reply_dispatcher.h"
#include "link/reply_sink.h"
#include "pages/operation.h"
#include "platform/pump_wait.h"
#include "runner/runner_settings.h"
#include "session/console_session.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <list>
#include <memory>
#include <optional>

class WindowPort;
class Link;
class QTcpSocket;
class Tdm01;

// Writes commands on the current reader's link and waits for their replies:
// the reply time-out, the pauses of the delay fields, the timing of each
// round trip, the delay tuning and the dispatch of the replies that came all
// happen here. A command's outcome comes back as a pages::CommandResult. The
// runner owns the reply wait (time-out, outcome, busy flag) and the session
// counters; the module's receive routine reports each frame to it.
class CommandRunner final : public QObject, public pages::CommandSender, public ReplySink
{
    Q_OBJECT
public:
    // session: the reply queue, and the running maximum of the round trips
    // (Adjust, which the discovery reads too).
    CommandRunner(Tdm01& module, WindowPort& console, ConsoleSession& session,
                  const RunnerSettings& settings = {}, QObject* parent = nullptr);
    ~CommandRunner() override;

    // The window keeps these in step with its fields.
    [[nodiscard]] RunnerSettings& settings() { return settings_; }
    [[nodiscard]] const RunnerSettings& settings() const { return settings_; }

    // SendCommand: one command from the command fields' texts (data in
    // colon hex, left out when noData), its reply waited for; then timed,
    // the delays tuned and the replies dispatched.
    // No value when a decimal field holds no digit (valueRejected told).
    std::optional<pages::CommandResult> SendCommand(const QString& reader, const QString& ins,
                                                    const QString& p1, const QString& p2, const QString& p3,
                                                    bool noData, const QString& data = QString());
    // Sent without waiting (play lists, loops).
    void SendCommandNoWait(const QString& reader, const QString& ins, const QString& p1, const QString& p2,
                           const QString& p3, bool noData, const QString& data = QString());
    // A command body to the reader of readerNumber (or the body's own reader).
    pages::CommandResult send(const pages::OperationStep& step) override;
    // Runs a job: a step's pause ends early when the job is cancelled
    // meanwhile, and a job past its own time-out is cancelled.
    void run(pages::Operation& job) override;
    // A command to a reader connected to our TCP server (connection null:
    // the server's last one), its reply waited for up to timeoutMs.
    pages::CommandResult SendServerCommand(const QString& reader, const QString& ins, const QString& p1,
                                           const QString& p2, const QString& p3, bool noData,
                                           QTcpSocket* connection, int timeoutMs,
                                           const QString& data = QString());
    // Greets a reader that connected to our TCP server: the synchronisation
    // to reader 01 on its connection, in a session of its own (the session
    // of the reader in use stays as it is, and that connection's frames do
    // not count in it). Its reply is awaited on that connection alone, for
    // up to timeoutMs, while the console goes on: it is no command in
    // flight, refuses no click and holds nothing back.
    void greetServerReader(QTcpSocket* connection, int timeoutMs);
    // Greetings whose reply or time-out is still to come.
    [[nodiscard]] qsizetype greetingsWaiting() const { return qsizetype(greetings_.size()); }
    // Connects the module's TCP client to port 10001 of ip (the reader's
    // address from now on); true when connected.
    bool ConnectTcpReader(const QString& ip);

    // ---- An exchange through the modules' UDP tunnel ----
    // Starts one, a command in flight until tunnelResult: its replies come
    // by UDP (handed to the receive routine from tunnelSource()) and no
    // earlier outcome stands for it. Gives the clear frame back scrambled as
    // a secured command is; no value (and the refusal logged) when its
    // scrambled length would wrap.
    [[nodiscard]] std::optional<QByteArray> beginTunnelExchange(const QByteArray& clearFrame);
    // Where the tunnel's replies come from.
    [[nodiscard]] const QObject* tunnelSource() const { return &tunnelSource_; }
    // The receive routine took its reply since the start.
    [[nodiscard]] bool tunnelReplied() const;
    // The exchange's outcome; ends it (no command in flight any more), so
    // that what its replies start once dispatched (the version read after a
    // synchronisation) runs. Then tunnelEnded, once they are dispatched.
    [[nodiscard]] pages::CommandResult tunnelResult(bool sent, qint64 elapsedMs);
    void tunnelEnded(const pages::CommandResult& result);

    // Once the window closes, nothing more is written.
    void setClosed() { closed_ = true; }
    [[nodiscard]] bool closed() const { return closed_; }

    // ---- While a firmware update runs ----
    // Only the update's own commands reach the reader: the next command sent
    // (SendCommand, SendCommandNoWait, send) is one, given right before it
    // with nothing in between. Any other one (a card event's strike or screen
    // text, a locker or index read, a play list, a timer's command) is not
    // sent and says so in the log. The update's job's steps are its own.
    void allowUpdateCommand() { updateCommand_ = true; }

    // ---- The reply wait and the session ----
    // A command is being written or waits for its reply (CommandBusy).
    [[nodiscard]] bool busy() const { return busy_ || sending_ > 0; }
    void setCommandBusy(bool busy) { busy_ = busy; }
    // A sender waits for a reply: no outcome yet, no status.
    void startReplyWait()
    {
        forgetReply();
        status_ = 0;
    }
    // No reply is awaited any more; the status stays.
    void forgetReply()
    {
        ok_ = false;
        done_ = false;
    }
    // The dispatcher judged the reply good or not (ReplyOk).
    void endReplyWait(bool ok) { ok_ = ok; }
    // A reply frame came or the time-out passed (ReplyDone): for the wait in
    // progress, if any.
    [[nodiscard]] bool replyDone() const { return wait_ ? wait_->done : done_; }
    // The last reply was judged good (also one dispatched after its wait).
    [[nodiscard]] bool replyOk() const { return ok_; }
    // Status byte of the last good frame (LastStatus).
    [[nodiscard]] qint32 lastStatus() const { return status_; }
    // A status known beforehand, to tell whether a reply changed it (tests).
    void setLastStatus(qint32 status) { status_ = status; }
    [[nodiscard]] quint16 sessionCounter() const { return session_; }
    void setSessionCounter(quint16 value) { session_ = value; }
    // The value every secured command goes under (but the synchronisation,
    // which sets a new one): the session counter, or the copy kept for
    // commands sent without waiting while their replies are still to come
    // (the copy is then ahead of the counter, also across its wrap).
    [[nodiscard]] quint16 noWaitSession() const
    {
        return static_cast<quint16>(noWaitCopy_ - session_) < 0x8000 ? noWaitCopy_ : session_;
    }
    [[nodiscard]] quint16 noWaitCounter() const { return noWaitCopy_; }
    void setNoWaitCounter(quint16 value) { noWaitCopy_ = value; }
    // Reply time-out (1000 ms; the window's jvComTimeOut).
    void setReplyTimeout(int ms) { timeoutMs_ = ms; }
    [[nodiscard]] bool replyTimeoutRunning() const { return replyTimeout_.isActive(); }
    void restartReplyTimeout() { replyTimeout_.start(timeoutMs_); }
    void stopReplyTimeout() { replyTimeout_.stop(); }

    // ---- ReplySink: the receive routine's reports ----
    // A time-out due while the frame waits out its pause ends that pause
    // (see replyTimedOut): the time-out itself runs on.
    void frameArrived() override { taken_ = nullptr; }
    FrameCount countFrame(const QObject* source) override;
    void frameChecked(const ReplyFrame& frame) override;
    void replyLost(const QObject* source) override;
    void replyOkCleared() override { ok_ = false; }
    [[nodiscard]] int replyTimeoutMs() const override { return timeoutMs_; }
    [[nodiscard]] bool commandInFlight() const override { return busy(); }
    [[nodiscard]] bool awaitsReply(const QObject* source, quint8 ins) const override;

    [[nodiscard]] qint64 tickMs() const { return tick_.elapsed(); }
    // A pause that keeps the window alive.
    void pause(int ms);

signals:
    // A decimal field held no digit ("'x' n'est pas une valeur entière correcte").
    void valueRejected(const QString& message);
    // A round trip for the timing table (instruction byte, milliseconds).
    void commandTimed(int ins, qint64 ms);
    // Replies are queued and dispatch is not suspended.
    void repliesWaiting();
    // A command body's data goes out (colon hex), for the data field.
    void commandData(const QString& text);
    // The round trip of a command just waited for.
    void roundTripTimed(qint64 ms);
    // Auto-adjust moved the delays after a round trip.
    void delaysAdjusted(int wait2, int wait3);
    // A command's wait is over and no other one is in progress: what waited
    // for the command to end (a resynchronisation) may run.
    void commandEnded();
    // The TCP reader's address a connection goes to.
    void readerAddressChosen(const QString& ip);

private:
    std::optional<QByteArray> commandBody(const QString& reader, const QString& ins, const QString& p1,
                                          const QString& p2, const QString& p3, bool noData,
                                          const QString& data, quint8& readerByte);
    // Scrambles a body that calls for it under noWaitSession(); the
    // synchronisation 0xE0 sets the session it carries. Gives the value the
    // body went under, and whether the reader decodes it under that value.
    quint16 secure(QByteArray& body, bool scramble, bool& secured, bool keepSession = false);
    struct Wire {
        QByteArray bytes;
        quint16 session = 0; // the value it went under (0xE0: the new session)
        bool secured = false;
    };
    Wire wireFrame(quint8 readerByte, QByteArray body, const QString& ins);

    // The reply that ends the wait of a command, and whether it says that
    // command went through: only that reply decides its outcome.
    struct OwnReply {
        bool taken = false;        // a frame ended that wait
        bool good = false;         // whole, with a status from 0x90 to 0x9F
        bool queued = false;       // it passed the session check (and was not 'S')
        bool queuePending = false; // taken, its queuing still to come
        bool counterMoved = false; // it did not take the value after the command's
        std::optional<quint16> securedUnder;
        qint32 status = 0;
        QByteArray reply; // as queued: unescaped, in clear
        [[nodiscard]] bool wentThrough() const { return taken && good && queued && !counterMoved; }
        // Its data: a command's result never holds an earlier reply's.
        [[nodiscard]] QByteArray data() const { return queued ? ReplyDispatcher::Data(reply) : QByteArray(); }
    };
    // The wait of one command for its reply. A command sent from inside
    // another one's wait (a timer, a nested handler) has a wait of its own:
    // each takes only its own reply, from its own link or connection.
    struct Wait {
        OwnReply own;
        // Only a reply to this instruction ends it (another frame meanwhile,
        // a card event or a late reply, is queued, not taken as that reply).
        std::optional<quint8> awaitedIns;
        const QObject* source = nullptr; // where its reply comes from
        bool done = false;
        bool timedOut = false;
        bool connecting = false; // its TCP link is being connected: not written yet
        qint64 sendTime = 0;
        // The link its reply is awaited on (a server command: the server
        // connection), and, once a time-out found bytes held there, the
        // count of bytes taken from it by which they are through.
        Link* awaitedOn = nullptr;
        std::optional<quint64> heldUntil;
        // The time of its last look behind those bytes; once they are
        // through, the time its one time-out more began.
        qint64 heldCheckedAt = 0;
        std::optional<qint64> graceFrom;
        Wait* outer = nullptr;
    };
    void beginWait(Wait& wait, quint8 ins, const QObject* source, std::optional<quint16> securedUnder);
    // Ends the innermost wait; the one around it, if any, has its own
    // time-out again. The own reply comes back (told when the session moved
    // under it).
    OwnReply endWait(Wait& wait);
    // Until the wait is done: its time-out, or its wait behind the bytes its
    // link holds, ends it.
    void waitForReply(Wait& wait);
    // The reply time-out of the innermost wait, for the time it has left.
    void resumeReplyTimeout();
    // Frames from source count in the session of the reader in use.
    [[nodiscard]] bool countsInSession(const QObject* source) const;
    // The greeting of a server reader: its connection, its time-out.
    struct Greeting {
        QPointer<QTcpSocket> connection;
        QTimer* timeout = nullptr; // the runner's child, let go once it has fired
        Greeting() = default;
        Greeting(const Greeting&) = delete;
        Greeting& operator=(const Greeting&) = delete;
        ~Greeting()
        {
            if (timeout) {
                timeout->stop();
                timeout->deleteLater();
            }
        }
    };
    // The greeting waiting on source, if any.
    [[nodiscard]] std::list<std::unique_ptr<Greeting>>::iterator greetingOf(const QObject* source);
    void greetingTimedOut(const Greeting* greeting);
    // While an update runs, a command that is not the update's own is not
    // sent (logged); the allowance of the next command is used up here.
    bool heldFromUpdate(const QString& ins);
    // commandEnded, once no wait is in progress.
    void announceEnd();
    // The link of the reader in use: where its frames come from.
    [[nodiscard]] const QObject* readerLinkSource() const;
    // Writes the wire frame on the current link; pauses wait2 after TCP sends
    // and USB reports when pauseAfter is set. False when it was not written
    // (and said, but once the window closes).
    bool writeOnLink(const QByteArray& wire, bool pauseAfter);
    // The reply time-out: the wait ends, with its status and log lines, once
    // what the link held then is through (and a time-out more after that).
    void replyTimedOut();
    // A time-out passed with bytes held: true while the wait goes on behind them.
    bool heldBytesPending(Wait& wait, Link& link);
    void showTimeOut();
    void log(const QString& text, bool raw = false);

    Tdm01& dm_;
    WindowPort& console_;
    ConsoleSession& state_;
    RunnerSettings settings_;
    AutoAdjust& adjust_;
    QElapsedTimer tick_;
    qint64 sendTime_ = 0;
    platform::PumpWait::Reusable replyWait_;
    bool closed_ = false;
    bool busy_ = false;
    int sending_ = 0; // commands being written or waited for
    bool done_ = false;
    bool ok_ = false;
    qint32 status_ = 0;
    quint16 session_ = 0;
    quint16 noWaitCopy_ = 0;
    QTimer replyTimeout_;
    int timeoutMs_ = 1000;
    Wait* wait_ = nullptr;  // the innermost wait in progress
    Wait* taken_ = nullptr; // the wait the frame in hand ended, its queuing to come
    Wait tunnelWait_;       // the exchange through the UDP tunnel
    QObject tunnelSource_;  // where its replies come from
    std::list<std::unique_ptr<Greeting>> greetings_;
    bool updateCommand_ = false; // the next command is the update's own
};
