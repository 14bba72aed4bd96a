#pragma once

// The console's side of a command on the wire, for senders that talk to the
// simulated reader: each step framed and scrambled as the console sends it,
// each reply judged by the console's rules. WireSender does it on a real byte
// stream (TCP socket, pty): enough of the command runner to run a job against
// the simulator end to end.

#include "../readersim/console_side.h"
#include "command_results.h"

#include "link/frame_codec.h"
#include "link/scrambling.h"
#include "pages/operation.h"
#include "platform/pump_wait.h"
#include "test_time.h"

#include <QElapsedTimer>
#include <QIODevice>
#include <QList>
#include <QPointer>

#include <functional>

// A command frame in wire form: P3 as the step carries it, scrambled when the
// side scrambles, the instruction is a secured one and P3 is not zero (the
// session instruction always).
inline QByteArray CommandFrame(readersim::testing::ConsoleSide& side, quint8 reader,
                               const pages::CommandBody& c)
{
    QByteArray body = c.bytes();
    if (side.scrambling && (c.ins & 0x80) && (c.p3 != 0 || c.ins == kSyncInstruction))
        SecureCommand(body, side.counter, side.rnd);
    return BuildFrame(QByteArray(1, static_cast<char>(reader)) + body);
}

// A reply as the console takes it: good when whole, unscrambled and of a good status.
inline pages::CommandResult JudgedReply(const readersim::testing::ConsoleSide::Reply& reply)
{
    pages::CommandResult r;
    r.status = reply.status;
    r.data = reply.data;
    r.ok = reply.checksumOk && reply.unscrambled && GoodStatus(reply.status);
    return r;
}

// The reply rebuilt as a plain frame (start, reader, ins, length, data,
// status, checksum), as the console hands a card event on.
inline QByteArray PlainFrame(const readersim::testing::ConsoleSide::Reply& r)
{
    QByteArray body;
    body.append(static_cast<char>(r.reader)).append(static_cast<char>(r.ins));
    body.append(static_cast<char>(r.data.size())).append(r.data).append(static_cast<char>(r.status));
    return QByteArray(1, static_cast<char>(kFrameStart)) + body +
           QByteArray(1, static_cast<char>(FrameChecksum(body)));
}

// A command sender on a byte stream. Without onEvent the first reply answers
// the step; with it, frames of another instruction than the awaited one are
// card events: they go to onEvent as plain frames, while the sender waits or
// while the test pumps.
class WireSender final : public pages::CommandSender
{
public:
    // replyTimeoutMs is a ceiling against a reader that never answers.
    explicit WireSender(QIODevice* device, int replyTimeoutMs = 400)
        : device_(device), timeoutMs_(TestMs(replyTimeoutMs))
    {
        since_.start();
        QObject::connect(device, &QIODevice::readyRead, [this] {
            if (!device_)
                return;
            for (auto reply = side.receive(device_->readAll()); reply; reply = side.receive())
                replies_.append(*reply);
        });
    }

    pages::CommandResult send(const pages::OperationStep& step) override
    {
        if (step.pauseBefore.count() > 0)
            pump(static_cast<int>(step.pauseBefore.count()));
        const pages::CommandBody& c = step.command;
        handOnEvents();
        replies_.clear();
        pages::CommandResult r;
        QElapsedTimer clock;
        clock.start();
        const QByteArray wire = CommandFrame(side, c.reader.value_or(defaultReader), c);
        if (!device_ || !device_->isOpen() || device_->write(wire) != wire.size()) {
            r.writeFailed = true;
            return r;
        }
        ++sent;
        writtenAtMs << since_.elapsed();
        stepsWritten << step;
        if (!step.waitReply)
            return r;
        std::optional<readersim::testing::ConsoleSide::Reply> answer;
        platform::PumpWait::wait(timeoutMs_, [&] {
            while (!answer && !replies_.isEmpty()) {
                auto reply = replies_.takeFirst();
                if (onEvent && reply.ins != c.ins)
                    onEvent(PlainFrame(reply));
                else
                    answer = std::move(reply);
            }
            return answer.has_value();
        });
        if (!answer) {
            r.timedOut = true;
            r.elapsedMs = clock.elapsed();
            return r;
        }
        r = JudgedReply(*answer);
        r.elapsedMs = clock.elapsed();
        return r;
    }

    // Runs the event loop for `ms`, handing on the events that come.
    void pump(int ms)
    {
        platform::PumpWait::wait(ms, [this] {
            handOnEvents();
            return false;
        });
    }

    // Runs the event loop until done holds, handing on the events that come;
    // false when it did not within the ceiling of ms.
    bool pumpUntil(const std::function<bool()>& done, int ms = 5000)
    {
        return platform::PumpWait::wait(TestMs(ms), [&] {
                   handOnEvents();
                   return done();
               }) == platform::PumpWait::Result::Done;
    }

    std::function<void(const QByteArray&)> onEvent;
    readersim::testing::ConsoleSide side;
    quint8 defaultReader = 1;
    int sent = 0;
    // When each frame was written, in ms from the sender's start (this
    // process's clock, not the reader's).
    QList<qint64> writtenAtMs;
    QList<pages::OperationStep> stepsWritten;

private:
    void handOnEvents()
    {
        while (onEvent && !replies_.isEmpty())
            onEvent(PlainFrame(replies_.takeFirst()));
    }

    QPointer<QIODevice> device_;
    int timeoutMs_;
    QElapsedTimer since_;
    QList<readersim::testing::ConsoleSide::Reply> replies_;
};
