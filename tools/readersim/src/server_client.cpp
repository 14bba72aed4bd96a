#include "readersim/server_client.h"

#include "readersim/simulated_reader.h"

namespace readersim
{

ServerClient::ServerClient(SimulatedReader* reader, QObject* parent)
    : QObject(parent), reader_(reader),
      link_(reader, [this](const QByteArray& wire) { socket_.write(wire + "\r\n"); })
{
    connect(&socket_, &QTcpSocket::connected, this, &ServerClient::connected);
    connect(&socket_, &QTcpSocket::readyRead, this, &ServerClient::readLines);
}

void ServerClient::connectTo(const QHostAddress& address, quint16 port)
{
    socket_.connectToHost(address, port);
}

void ServerClient::disconnectFrom()
{
    socket_.disconnectFromHost();
}

void ServerClient::readLines()
{
    pending_ += socket_.readAll();
    qsizetype end;
    while ((end = pending_.indexOf('\n')) >= 0) {
        QByteArray line = pending_.left(end);
        pending_.remove(0, end + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        constexpr qsizetype kKeptLines = 1000;
        if (lines_.size() >= kKeptLines)
            lines_.removeFirst();
        lines_.append(line);
        emit lineReceived(line);
        link_.receive(line);
    }
    if (pending_.size() > kMaxLine) {
        if (reader_)
            reader_->engine().note(QStringLiteral("server line of %1 bytes dropped").arg(pending_.size()));
        pending_.clear();
    }
}

} // namespace readersim
