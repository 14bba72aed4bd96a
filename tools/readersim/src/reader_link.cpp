/*
 * Links one simulated reader to a byte transport given as a write function. Incoming chunks are
 * cut into frames by the command stream, each frame is answered by the reader's engine, and
 * replies and the reader's unsolicited messages all leave through send. A single-shot idle timer
 * hands on a frame left pending for kIdleMs, and a second timer writes the held tail of a split
 * reply.
 */
#include "readersim/reader_link.h"

#include "readersim/simulated_reader.h"

#include <utility>

namespace readersim
{

ReaderLink::ReaderLink(SimulatedReader* reader, Writer write, QObject* parent)
    : QObject(parent), reader_(reader), write_(std::move(write)), stream_([this](const QString& text) {
          if (reader_)
              reader_->engine().note(text);
      })
{
    idle_.setSingleShot(true);
    idle_.setInterval(kIdleMs);
    connect(&idle_, &QTimer::timeout, this, [this] { handle(stream_.flushIdle()); });
    connect(reader, &SimulatedReader::unsolicited, this, [this](const QByteArray& wire) { send(wire); });
    restTimer_.setSingleShot(true);
    connect(&restTimer_, &QTimer::timeout, this, [this] { write_(std::exchange(rest_, {})); });
}

void ReaderLink::send(const QByteArray& wire)
{
    constexpr qsizetype kFirstPiece = 3;
    // While a tail is still waiting, later replies are appended to it, so bytes never overtake
    // each other.
    if (!rest_.isEmpty()) {
        rest_ += wire;
        return;
    }
    const int splitMs = reader_ ? reader_->engine().splitRepliesMs() : 0;
    if (splitMs <= 0 || wire.size() <= kFirstPiece) {
        write_(wire);
        return;
    }
    // For example, a 10-byte reply with a 50 ms split goes out as 3 bytes now and 7 bytes 50 ms
    // later.
    write_(wire.left(kFirstPiece));
    rest_ = wire.mid(kFirstPiece);
    restTimer_.start(splitMs);
}

void ReaderLink::receive(const QByteArray& chunk)
{
    handle(stream_.feed(chunk));
    if (stream_.hasPending())
        idle_.start();
    else
        idle_.stop();
}

void ReaderLink::handle(const QList<QByteArray>& frames)
{
    for (const QByteArray& frame : frames) {
        if (!reader_)
            return;
        const QByteArray out = reader_->engine().handleFrame(frame);
        if (!out.isEmpty())
            send(out);
    }
}

} // namespace readersim
