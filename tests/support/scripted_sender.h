#pragma once

// Command senders whose replies a test scripts. ScriptedSender records every
// step and answers it with the next of its queued results, or else through a
// reply function (a good reply without data by default); given a clock, it
// moves the clock by each pause and each round trip. MemoryCard and
// FakeCardSender play a card on the reader.

#include "command_results.h"

#include "pages/operation.h"
#include "platform/clock.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

#include <array>
#include <deque>
#include <functional>
#include <stdexcept>

// The first of `results`, taken; a time-out when none is left.
inline pages::CommandResult TakeResult(std::deque<pages::CommandResult>& results)
{
    if (results.empty())
        return NoReply();
    pages::CommandResult r = results.front();
    results.pop_front();
    return r;
}

// A step as sent, with the clock time of the write.
struct SentStep : pages::OperationStep {
    qint64 atMs = 0;
};

class ScriptedSender : public pages::CommandSender
{
public:
    using Reply = std::function<pages::CommandResult(const pages::OperationStep&)>;

    explicit ScriptedSender(Reply reply = {}) : reply_(std::move(reply)) {}
    ScriptedSender(platform::ManualClock& clock, Reply reply) : clock_(&clock), reply_(std::move(reply)) {}
    void setReply(Reply reply) { reply_ = std::move(reply); }

    pages::CommandResult send(const pages::OperationStep& step) override
    {
        if (clock_)
            clock_->advance(step.pauseBefore.count());
        SentStep s;
        static_cast<pages::OperationStep&>(s) = step;
        s.atMs = clock_ ? clock_->nowMs() : 0;
        sent.append(s);
        if (sent.size() > 10000)
            throw std::runtime_error("a job that never ends");
        pages::CommandResult r = !results.empty() ? TakeResult(results) : reply_ ? reply_(step) : Ok();
        if (!step.waitReply)
            return {};
        if (clock_)
            clock_->advance(r.timedOut ? timeoutMs : roundTripMs);
        return r;
    }

    [[nodiscard]] int count(quint8 ins) const
    {
        int n = 0;
        for (const auto& s : sent)
            n += s.command.ins == ins;
        return n;
    }

    // The command bytes of each step.
    [[nodiscard]] QList<QByteArray> frames() const
    {
        QList<QByteArray> out;
        for (const auto& s : sent)
            out << s.command.bytes();
        return out;
    }

    // "35", "54@0", "D0 11 22" ...: instruction, then data, "@n" for a reader
    // other than the default.
    [[nodiscard]] QStringList trace(int defaultReader = 1) const
    {
        QStringList out;
        for (const SentStep& s : sent) {
            const pages::CommandBody& c = s.command;
            QString t = QString::number(c.ins, 16).toUpper().rightJustified(2, QLatin1Char('0'));
            if (!c.data.isEmpty())
                t += QLatin1Char(' ') + QString::fromLatin1(c.data.toHex(' ').toUpper());
            if (c.reader && *c.reader != defaultReader)
                t += QLatin1Char('@') + QString::number(*c.reader);
            out << t;
        }
        return out;
    }

    static pages::CommandResult Ok(const QByteArray& data = {}) { return ::Ok(data); }
    static pages::CommandResult Status(qint32 status) { return Refused(status); }
    static pages::CommandResult TimedOut() { return NoReply(); }

    QList<SentStep> sent;
    // Answers taken in turn, one per step, before the reply function.
    std::deque<pages::CommandResult> results;
    qint64 roundTripMs = 20;
    qint64 timeoutMs = 1250;

private:
    platform::ManualClock* clock_ = nullptr;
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
            return Ok();
        }
        if (c.ins == 0x11) {
            QByteArray out;
            for (int i = 0; i < c.p3 && c.p2 + i < 256; ++i)
                out.append(static_cast<char>(bytes[static_cast<std::size_t>(c.p2 + i)]));
            return Ok(out);
        }
        return Ok();
    }
};

// A reader with a card on it: presence, reads and writes of the 256 card
// bytes (the serial 0x00-0x07 cannot change), encode and de-encode, beeps.
// Statuses can be forced for one instruction and address.
class FakeCardSender final : public ScriptedSender
{
public:
    bool cardPresent = true;
    std::array<quint8, 256> memory{};
    // (ins, address) -> status answered instead of doing the command.
    QMap<QPair<int, int>, quint8> forced;
    // Data of the next 0x11 replies, instead of the memory (e.g. a short block).
    QList<QByteArray> overrideReads;

    FakeCardSender() : ScriptedSender([this](const pages::OperationStep& s) { return answer(s); })
    {
        for (int i = 0; i < 8; ++i)
            memory[static_cast<std::size_t>(i)] = static_cast<quint8>(0xA0 + i);
    }

    [[nodiscard]] QByteArray bytes(int from, int count) const
    {
        QByteArray b;
        for (int i = 0; i < count; ++i)
            b.append(static_cast<char>(memory[static_cast<std::size_t>(from + i)]));
        return b;
    }

private:
    pages::CommandResult answer(const pages::OperationStep& step)
    {
        const auto& c = step.command;
        pages::CommandResult r;
        r.status = 0x90;
        const auto it = forced.find({c.ins, c.p2});
        if (it != forced.end())
            return Replied(it.value());
        const int address = c.p1 * 256 + c.p2;
        switch (c.ins) {
        case 0x64:
            if (!cardPresent)
                r.status = 0x71;
            break;
        case 0x11:
            if (!cardPresent) {
                r.status = 0x71;
            } else if (!overrideReads.isEmpty()) {
                r.data = overrideReads.takeFirst();
            } else if (address + c.p3 > 256) {
                r.status = 0x61;
            } else {
                r.data = bytes(address, c.p3);
            }
            break;
        case 0xA1:
            if (!cardPresent) {
                r.status = 0x71;
                break;
            }
            if (address + c.data.size() > 256) {
                r.status = 0x61;
                break;
            }
            for (int i = 0; i < c.data.size(); ++i) {
                const int a = address + i;
                if (a < 8 && memory[static_cast<std::size_t>(a)] != static_cast<quint8>(c.data[i]))
                    r.status = 0x6A;
            }
            if (r.status != 0x90)
                break;
            for (int i = 0; i < c.data.size(); ++i)
                memory[static_cast<std::size_t>(address + i)] = static_cast<quint8>(c.data[i]);
            break;
        default:
            break;
        }
        return Replied(r.status, r.data);
    }
};
