// Link over one connection of the TCP server.
#include "link/server_connection_link.h"

#include "socket_backlog.h"

ServerConnectionLink::ServerConnectionLink(LineServer& server, QObject* parent)
    : Link(parent), server_(server)
{
    // Every connection of the shared server reaches this handler. Only lines from the bound
    // connection are handed on, so other clients' lines never enter this link.
    connect(&server_, &LineServer::lineReceived, this, [this](QTcpSocket* c, const QByteArray& line) {
        if (c == connection_)
            emit bytesArrived(line);
    });
    // When the bound connection drops, the link is cleared and reports Closed. When nothing is
    // bound, it is cleared again and nothing is emitted, because setConnection reports a close
    // only after a bound state.
    connect(&server_, &LineServer::disconnected, this, [this](QTcpSocket* c) {
        if (c == connection_ || connection_.isNull())
            setConnection(nullptr);
    });
}

ServerConnectionLink::~ServerConnectionLink()
{
    QObject::disconnect(&server_, nullptr, this, nullptr);
}

void ServerConnectionLink::setConnection(QTcpSocket* connection)
{
    // Closed follows only a change from bound to unbound, so clearing twice reports one close.
    // Binding emits Open every time, even when a connection was already bound.
    const bool was = !connection_.isNull();
    connection_ = connection;
    if (connection)
        emit stateChanged(State::Open);
    else if (was)
        emit stateChanged(State::Closed);
}

qint64 ServerConnectionLink::write(const QByteArray& bytes)
{
    return writeTo(connection_, bytes);
}

qint64 ServerConnectionLink::writeTo(QTcpSocket* connection, const QByteArray& bytes)
{
    // The server gives success or failure only, so a success reports the full size and a failure
    // gives -1.
    if (!connection || !LineServer::writeLine(connection, bytes))
        return -1;
    return bytes.size();
}

qint64 ServerConnectionLink::heldBytes() const
{
    if (!isOpen())
        return 0;
    return connection_->bytesAvailable() + BytesWaiting(static_cast<int>(connection_->socketDescriptor()));
}
