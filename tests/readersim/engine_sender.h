#pragma once

// A command sender straight into a simulated reader's engine: each step is
// framed and scrambled the console's way, cut by the reader's command
// stream, and its reply taken by the console's receive rules. No socket.

#include "console_side.h"

#include "pages/operation.h"
#include "readersim/command_stream.h"
#include "readersim/reader_engine.h"

namespace readersim::testing
{

class EngineSender final : public pages::CommandSender
{
public:
    // The session is opened at once when the reader scrambles.
    EngineSender(ReaderEngine& engine, quint8 reader) : engine_(engine), reader_(reader)
    {
        console_.scrambling = engine.scrambling();
        if (console_.scrambling)
            (void)exchange(console_.command(reader_, kSyncInstruction, 0, 0));
    }

    pages::CommandResult send(const pages::OperationStep& step) override
    {
        const pages::CommandBody& c = step.command;
        QByteArray body = c.bytes();
        if (console_.scrambling && (c.ins & 0x80) && (c.p3 != 0 || c.ins == kSyncInstruction))
            SecureCommand(body, console_.counter, console_.rnd);
        const quint8 reader = c.reader.value_or(reader_);
        const auto reply = exchange(BuildFrame(QByteArray(1, static_cast<char>(reader)) + body));
        pages::CommandResult r;
        if (!reply) {
            r.timedOut = true;
            return r;
        }
        r.status = reply->status;
        r.data = reply->data;
        r.ok = reply->checksumOk && reply->unscrambled && reply->status >= 0x90 && reply->status <= 0x9F;
        return r;
    }

    [[nodiscard]] ConsoleSide& console() { return console_; }

private:
    std::optional<ConsoleSide::Reply> exchange(const QByteArray& wire)
    {
        QByteArray out;
        QList<QByteArray> frames = stream_.feed(wire);
        // A command whose P3 announces more than it carries goes when the link is quiet.
        if (frames.isEmpty())
            frames = stream_.flushIdle();
        for (const QByteArray& frame : frames)
            out += engine_.handleFrame(frame);
        if (out.isEmpty())
            return std::nullopt;
        return console_.receive(out);
    }

    ReaderEngine& engine_;
    quint8 reader_;
    ConsoleSide console_;
    CommandStream stream_;
};

} // namespace readersim::testing
