// Outside bytes into the simulated reader: its receive stream, its frame
// handling and the UDP tunnel's frame path. Whatever comes in, a reply that
// goes out is one well-formed reply frame.
#include "readersim/command_stream.h"
#include "readersim/reader_engine.h"

#include "link/frame_codec.h"
#include "link/scrambling.h"
#include "platform/clock.h"

#include <cstdint>
#include <cstdlib>

namespace
{

quint8 at(const QByteArray& b, qsizetype i)
{
    return static_cast<quint8>(b[i]);
}

void checkReply(const QByteArray& wire)
{
    if (wire.isEmpty())
        return;
    const QByteArray plain = UnescapeFrame(wire);
    if (at(wire, 0) != kFrameStart || plain.size() < 6 || plain.size() != at(plain, 3) + 6)
        std::abort();
    if (BuildFrame(plain.mid(1, plain.size() - 2)) != wire)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray input(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    const quint8 mode = data[0];

    platform::ManualClock clock(1000);
    readersim::ReaderConfig config;
    config.number = 1;
    config.scrambling = (mode & 1) == 0;
    config.usb = (mode & 2) != 0;
    config.startInBootLoader = (mode & 4) != 0;
    config.rebootMs = 10;
    readersim::ReaderEngine engine(config, &clock,
                                   [n = 0]() mutable { return static_cast<quint8>(n++ % 253); });

    // Start with a session so that the secured paths are reached too.
    if (config.scrambling) {
        quint16 session = 0;
        QByteArray body = QByteArray::fromHex("E0000000");
        SecureCommand(body, session, [] { return quint8(7); });
        checkReply(engine.handleFrame(UnescapeFrame(BuildFrame(QByteArray(1, '\x01') + body))));
    }

    readersim::CommandStream stream;
    // The input in pieces of varying size, as a link delivers it.
    qsizetype pos = 0;
    int piece = 1 + (mode >> 4);
    while (pos < input.size()) {
        const QByteArray chunk = input.mid(pos, piece);
        pos += piece;
        piece = piece % 7 + 1;
        for (const QByteArray& frame : stream.feed(chunk))
            checkReply(engine.handleFrame(frame));
        clock.advance(5);
    }
    for (const QByteArray& frame : stream.flushIdle())
        checkReply(engine.handleFrame(frame));

    // The whole input as one tunnel frame, and as one frame handed over directly.
    checkReply(engine.handleDatagramFrame(input));
    checkReply(engine.handleFrame(input));
    return 0;
}
