#pragma once

// One link's side of a reader: the byte stream in, replies and events out.

#include "readersim/command_stream.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

namespace readersim
{

class SimulatedReader;

class ReaderLink : public QObject
{
    Q_OBJECT
public:
    using Writer = std::function<void(const QByteArray&)>;
    // write sends wire bytes on the link; it also gets the reader's events.
    ReaderLink(SimulatedReader* reader, Writer write, QObject* parent = nullptr);

    // Bytes received on the link, in any pieces.
    void receive(const QByteArray& chunk);

    // Quiet time after which an unfinished frame with a right checksum is taken.
    static constexpr int kIdleMs = 30;

private:
    void handle(const QList<QByteArray>& frames);
    // Writes on the link, in two pieces when the reader splits its replies;
    // what comes meanwhile follows the second piece.
    void send(const QByteArray& wire);

    QPointer<SimulatedReader> reader_;
    Writer write_;
    CommandStream stream_;
    QTimer idle_;
    QByteArray rest_;
    QTimer restTimer_;
};

} // namespace readersim
