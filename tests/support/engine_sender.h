#pragma once

// A command sender straight into a simulated reader's engine: each step is
// framed and scrambled the console's way, cut by the reader's command
// stream, and its reply taken and judged by the console's receive rules
// (those of WireSender). No socket.

#include "wire_sender.h"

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
        if (console_.scrambling) {
            pages::CommandBody sync;
            sync.ins = kSyncInstruction;
            (void)exchange(CommandFrame(console_, reader_, sync));
        }
    }

    pages::CommandResult send(const pages::OperationStep& step) override
    {
        const pages::CommandBody& c = step.command;
        const auto reply = exchange(CommandFrame(console_, c.reader.value_or(reader_), c));
        if (!reply) {
            pages::CommandResult r;
            r.timedOut = true;
            return r;
        }
        return JudgedReply(*reply);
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
