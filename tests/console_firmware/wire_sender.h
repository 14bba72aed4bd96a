/*
 * Sends each operation step as a framed command over a Qt byte device and turns the first decoded
 * reply into a command result. A readyRead handler feeds every arriving chunk to the ConsoleSide
 * decoder and queues each complete reply. send clears that queue, writes the frame, then pumps the
 * event loop until a reply is queued or the timeout passes. A reply that comes in after its
 * timeout stays queued only until the next send clears it.
 */
#pragma once

// A command sender on a real byte stream (TCP socket, pty), framing and
// reading replies the console's way: enough of the command runner to run a
// job against the simulator end to end.

#include "../readersim/console_side.h"

#include "pages/operation.h"
#include "platform/pump_wait.h"

#include <QElapsedTimer>
#include <QIODevice>
#include <QPointer>

class WireSender final : public pages::CommandSender
{
public:
    explicit WireSender(QIODevice* device, int replyTimeoutMs = 400)
        : device_(device), timeoutMs_(replyTimeoutMs)
    {
        QObject::connect(device, &QIODevice::readyRead, [this] {
            if (!device_)
                return;
            // The chunk from readAll is fed in once, then receive() with no argument drains any
            // further complete replies the decoder already holds, so several replies in one chunk
            // are all queued.
            for (auto reply = side.receive(device_->readAll()); reply; reply = side.receive())
                replies_.append(*reply);
        });
    }

    pages::CommandResult send(const pages::OperationStep& step) override
    {
        if (step.pauseBefore.count() > 0)
            platform::PumpWait::wait(static_cast<int>(step.pauseBefore.count()));
        const pages::CommandBody& c = step.command;
        const quint8 reader = c.reader.value_or(defaultReader);
        // Clearing before the write drops late replies to an earlier step, so the reply taken
        // below answers this command.
        replies_.clear();
        pages::CommandResult r;
        QElapsedTimer clock;
        clock.start();
        const QByteArray wire = side.command(reader, c.ins, c.p1, c.p2, c.data);
        // A short write counts as a failure, like a closed or vanished device; sent is not
        // incremented then.
        if (!device_ || !device_->isOpen() || device_->write(wire) != wire.size()) {
            r.writeFailed = true;
            return r;
        }
        ++sent;
        if (!step.waitReply)
            return r;
        const bool replied = platform::PumpWait::wait(timeoutMs_, [this] { return !replies_.isEmpty(); }) ==
                             platform::PumpWait::Result::Done;
        // The clock started before the write, so elapsedMs covers the write and the wait but not
        // pauseBefore.
        r.elapsedMs = clock.elapsed();
        if (!replied) {
            r.timedOut = true;
            return r;
        }
        const readersim::testing::ConsoleSide::Reply reply = replies_.takeFirst();
        r.status = reply.status;
        r.data = reply.data;
        // A status such as 0x6A still fills status and data but leaves ok false.
        r.ok = reply.checksumOk && reply.unscrambled && reply.status >= 0x90 && reply.status <= 0x9F;
        return r;
    }

    readersim::testing::ConsoleSide side;
    quint8 defaultReader = 1;
    int sent = 0;

private:
    QPointer<QIODevice> device_;
    int timeoutMs_;
    QList<readersim::testing::ConsoleSide::Reply> replies_;
};
