/*
 * Accepts TCP clients for one simulated reader and gives each socket its own ReaderLink: bytes
 * read from the socket go to the link, and bytes the link produces are written back to that same
 * socket. Accepted sockets are children of the server, which is how connections are counted and
 * dropped. close() drops them before it stops listening.
 */
#include "readersim/tcp_endpoint.h"

#include "readersim/reader_link.h"
#include "readersim/simulated_reader.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace readersim
{

TcpEndpoint::TcpEndpoint(SimulatedReader* reader, QObject* parent)
    : QObject(parent), reader_(reader), server_(new QTcpServer(this))
{
    connect(server_, &QTcpServer::newConnection, this, &TcpEndpoint::accept);
}

TcpEndpoint::~TcpEndpoint() = default;

bool TcpEndpoint::listen(const QHostAddress& address, quint16 port)
{
    return server_->listen(address, port);
}

quint16 TcpEndpoint::port() const
{
    return server_->serverPort();
}

QHostAddress TcpEndpoint::address() const
{
    return server_->serverAddress();
}

int TcpEndpoint::connectionCount() const
{
    return static_cast<int>(server_->findChildren<QTcpSocket*>().size());
}

void TcpEndpoint::closeConnections()
{
    for (QTcpSocket* socket : server_->findChildren<QTcpSocket*>())
        socket->abort();
}

void TcpEndpoint::close()
{
    closeConnections();
    server_->close();
}

void TcpEndpoint::accept()
{
    // Drains every pending connection, since one newConnection signal can stand for several
    // clients.
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        if (!reader_) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Turns off send coalescing so short replies leave at once.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // The link is a child of the socket, so it is deleted with the socket after disconnect.
        auto* link = new ReaderLink(
            reader_, [socket](const QByteArray& bytes) { socket->write(bytes); }, socket);
        connect(socket, &QTcpSocket::readyRead, link, [socket, link] { link->receive(socket->readAll()); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // What the client wrote before it was accepted, if the socket has
        // taken it already: its readyRead went to no one.
        if (socket->bytesAvailable() > 0)
            link->receive(socket->readAll());
    }
}

} // namespace readersim
