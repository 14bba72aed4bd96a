#pragma once

// A command sender that plays a reader with a card on it: presence, reads and
// writes of the 256 card bytes (the serial 0x00-0x07 cannot change), encode
// and de-encode, beeps. Statuses can be forced for one instruction and
// address. Every step sent is kept.

#include "command_results.h"
#include "pages/operation.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>

#include <array>

class FakeCardSender final : public pages::CommandSender
{
public:
    bool cardPresent = true;
    std::array<quint8, 256> memory{};
    QList<pages::OperationStep> sent;
    // (ins, address) -> status answered instead of doing the command.
    QMap<QPair<int, int>, quint8> forced;
    // Data of the next 0x11 replies, instead of the memory (e.g. a short block).
    QList<QByteArray> overrideReads;

    FakeCardSender()
    {
        for (int i = 0; i < 8; ++i)
            memory[static_cast<std::size_t>(i)] = static_cast<quint8>(0xA0 + i);
    }

    [[nodiscard]] QList<QByteArray> frames() const
    {
        QList<QByteArray> out;
        for (const auto& s : sent)
            out << s.command.bytes();
        return out;
    }

    [[nodiscard]] QByteArray bytes(int from, int count) const
    {
        QByteArray b;
        for (int i = 0; i < count; ++i)
            b.append(static_cast<char>(memory[static_cast<std::size_t>(from + i)]));
        return b;
    }

    pages::CommandResult send(const pages::OperationStep& step) override
    {
        sent << step;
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
