#pragma once

// A command sender for the reader-tool tests: records every step and answers
// it through a reply function (a good reply without data by default).

#include "command_results.h"
#include "pages/operation.h"

#include <QByteArray>
#include <QList>

#include <array>
#include <functional>

class ScriptedSender final : public pages::CommandSender
{
public:
    using Reply = std::function<pages::CommandResult(const pages::OperationStep&)>;

    explicit ScriptedSender(Reply reply = {}) : reply_(std::move(reply)) {}
    void setReply(Reply reply) { reply_ = std::move(reply); }

    pages::CommandResult send(const pages::OperationStep& step) override
    {
        steps.append(step);
        if (reply_)
            return reply_(step);
        return Ok();
    }

    [[nodiscard]] int count(quint8 ins) const
    {
        int n = 0;
        for (const auto& s : steps)
            n += s.command.ins == ins;
        return n;
    }

    static pages::CommandResult Ok(const QByteArray& data = {}) { return ::Ok(data); }
    static pages::CommandResult Status(qint32 status) { return Refused(status); }
    static pages::CommandResult TimedOut() { return NoReply(); }

    QList<pages::OperationStep> steps;

private:
    Reply reply_;
};

// A card on the reader: A1 writes 8 bytes at P2, 11 reads them back.
struct MemoryCard {
    std::array<quint8, 256> bytes{};

    pages::CommandResult operator()(const pages::OperationStep& step)
    {
        const pages::CommandBody& c = step.command;
        if (c.ins == 0xA1) {
            for (qsizetype i = 0; i < c.data.size() && c.p2 + i < 256; ++i)
                bytes[static_cast<std::size_t>(c.p2 + i)] = static_cast<quint8>(c.data[i]);
            return ScriptedSender::Ok();
        }
        if (c.ins == 0x11) {
            QByteArray out;
            for (int i = 0; i < c.p3 && c.p2 + i < 256; ++i)
                out.append(static_cast<char>(bytes[static_cast<std::size_t>(c.p2 + i)]));
            return ScriptedSender::Ok(out);
        }
        return ScriptedSender::Ok();
    }
};
