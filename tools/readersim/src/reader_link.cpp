#include "readersim/reader_link.h"

#include "readersim/simulated_reader.h"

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
    connect(reader, &SimulatedReader::unsolicited, this, [this](const QByteArray& wire) { write_(wire); });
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
            write_(out);
    }
}

} // namespace readersim
