#pragma once

// The console's side of a link, as the tests need it: commands built and
// scrambled the console's way, and replies taken by the console's receive
// rules (whole frame by its length byte, a second frame glued after it taken
// too, counter advanced for every whole frame, checksum by rebuilding, data
// unscrambled with the counter).

#include "link/frame_codec.h"
#include "link/scrambling.h"

#include <QByteArray>

#include <optional>

namespace readersim::testing
{

inline RandomByte CountingRandom()
{
    return [n = 0]() mutable { return static_cast<quint8>((n++ * 37 + 11) % 253); };
}

struct ConsoleSide {
    struct Reply {
        QByteArray frame; // unescaped, as received
        bool checksumOk = false;
        bool unscrambled = false; // data passed UnsecureReply (or needed none)
        QByteArray data;          // plain data
        quint8 reader = 0;
        quint8 ins = 0;
        quint8 status = 0;
    };

    quint16 counter = 0;
    bool scrambling = true;
    RandomByte rnd = CountingRandom();
    QByteArray rx;
    int flushes = 0;
    int dropped = 0;

    // Command frame in wire form, scrambled as the console sends it.
    QByteArray command(quint8 reader, quint8 ins, quint8 p1, quint8 p2, const QByteArray& data = {})
    {
        QByteArray body;
        body.append(static_cast<char>(ins));
        body.append(static_cast<char>(p1));
        body.append(static_cast<char>(p2));
        body.append(static_cast<char>(data.size()));
        body.append(data);
        if (scrambling && (ins & 0x80) && (!data.isEmpty() || ins == kSyncInstruction))
            SecureCommand(body, counter, rnd);
        return BuildFrame(QByteArray(1, static_cast<char>(reader)) + body);
    }

    // Appends received bytes and takes the next whole frame, if any.
    std::optional<Reply> receive(const QByteArray& chunk = {})
    {
        rx.append(chunk);
        if (rx.size() < 6)
            return std::nullopt;
        if (static_cast<quint8>(rx.back()) == kFrameEscape)
            return std::nullopt;
        QByteArray data = UnescapeFrame(rx);
        if (static_cast<quint8>(data[0]) != kFrameStart) {
            // Dropped up to the next start byte.
            ++dropped;
            const qsizetype next = rx.indexOf(static_cast<char>(kFrameStart), 1);
            rx = next < 0 ? QByteArray() : rx.mid(next);
            return next < 0 ? std::nullopt : receive();
        }
        const int n = static_cast<quint8>(data[3]);
        if (data.size() < n + 6)
            return std::nullopt;
        QByteArray raw = rx;
        if (data.size() > n + 6) {
            // Another frame may follow the announced length: both are taken.
            const qsizetype next = rx.indexOf(static_cast<char>(kFrameStart), 1);
            if (next < 0 || UnescapeFrame(rx.left(next)).size() != n + 6) {
                ++flushes;
                rx = next < 0 ? QByteArray() : rx.mid(next);
                return std::nullopt;
            }
            raw = rx.left(next);
            data = UnescapeFrame(raw);
            rx = rx.mid(next);
        } else {
            rx.clear();
        }
        ++counter;
        Reply r;
        r.frame = data;
        r.checksumOk = BuildFrame(data.mid(1, data.size() - 2)) == raw;
        r.reader = static_cast<quint8>(data[1]);
        r.ins = static_cast<quint8>(data[2]);
        r.status = static_cast<quint8>(data[data.size() - 2]);
        r.unscrambled = true;
        r.data = data.mid(4, n);
        if (r.checksumOk && r.status != 0x53 && scrambling && n > 0 && r.ins != 0x18) {
            QByteArray copy = data;
            r.unscrambled = UnsecureReply(copy, counter);
            r.data = copy.mid(4, copy.size() - 6);
        }
        return r;
    }
};

} // namespace readersim::testing
