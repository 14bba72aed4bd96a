#include "readersim/server_client.h"

#include "readersim/command_stream.h"
#include "readersim/simulated_reader.h"

#include "link/frame_codec.h"

namespace readersim
{

namespace
{

// Whether a line feed after `line` ends it. A scrambled frame may hold the
// byte 0x0A: inside a command frame that is still short of its 7 + P3 bytes
// and whose checksum is not yet right, the line feed is data.
bool endsLine(const QByteArray& line)
{
    if (line.isEmpty() || static_cast<quint8>(line[0]) != kFrameStart ||
        line.size() > CommandStream::kMaxRawFrame)
        return true;
    const QByteArray plain = UnescapeFrame(line);
    if (plain.size() < 7)
        return false;
    if (plain.size() >= 7 + static_cast<quint8>(plain[5]))
        return true;
    quint8 sum = 0;
    for (const char b : plain)
        sum = static_cast<quint8>(sum + static_cast<quint8>(b));
    return sum == 0xFF;
}

} // namespace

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
    qsizetype from = 0;
    while ((end = pending_.indexOf('\n', from)) >= 0) {
        QByteArray line = pending_.left(end);
        if (line.endsWith('\r'))
            line.chop(1);
        if (!endsLine(line)) {
            from = end + 1;
            continue;
        }
        pending_.remove(0, end + 1);
        from = 0;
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
