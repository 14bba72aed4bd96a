#pragma once

#include <QByteArray>
#include <QtGlobal>

class QObject;

// One whole reply frame the receive routine took.
struct ReplyFrame {
    bool checksumOk = false;
    quint16 session = 0; // the session counter it took
    bool counted = true; // it moved the session counter
    quint8 reader = 0;
    quint8 status = 0; // with a good checksum
    QByteArray data;   // unescaped: FD reader ins n data status checksum
    // Where it came from: a link or a server connection (null: not said).
    const QObject* source = nullptr;
};

// Where the receive routine reports the frames it takes: the command runner,
// which owns the reply wait (its time-out and outcome) and the session
// counters. The calls come in the middle of the frame's handling.
class ReplySink
{
public:
    virtual ~ReplySink() = default;
    // The session value a frame takes, and whether it counted.
    struct FrameCount {
        quint16 session = 0;
        bool counted = true;
    };
    // A whole frame is in (before the frame pause).
    virtual void frameArrived() = 0;
    // The frame from source counts in the session: the session counter it
    // takes. One that does not count (not the reader's session) takes the
    // counter as it stands and starts no resynchronisation.
    virtual FrameCount countFrame(const QObject* source) = 0;
    // The frame checked: it ends the reply wait, with its status when the
    // checksum is good.
    virtual void frameChecked(const ReplyFrame& frame) = 0;
    // The waits for replies from source can get none any more (its server
    // reader left).
    virtual void replyLost(const QObject* source) = 0;
    // The USB readers are listed again: the last reply no longer counts as good.
    virtual void replyOkCleared() = 0;
    // The reply time-out; a partial frame stays no longer than that.
    [[nodiscard]] virtual int replyTimeoutMs() const = 0;
    // A command is being written or waits for its reply: a reply taken
    // meanwhile is acted on at its end.
    [[nodiscard]] virtual bool commandInFlight() const { return false; }
    // A command in flight (or a server reader's greeting) awaits a reply of
    // instruction ins from source.
    [[nodiscard]] virtual bool awaitsReply(const QObject* /*source*/, quint8 /*ins*/) const { return false; }
};
