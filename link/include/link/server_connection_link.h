#pragma once

#include "link/line_server.h"
#include "link/link.h"

#include <QPointer>
#include <QTcpSocket>

// One connection a reader made to our TCP server: frames go out as lines.
// The server hands connections over; this link is never opened by itself.
class ServerConnectionLink final : public Link
{
    Q_OBJECT
public:
    explicit ServerConnectionLink(LineServer& server, QObject* parent = nullptr);
    ~ServerConnectionLink() override;

    void setConnection(QTcpSocket* connection);
    [[nodiscard]] QTcpSocket* connection() const { return connection_; }

    bool open() override { return isOpen(); }
    void close() override { setConnection(nullptr); }
    [[nodiscard]] bool isOpen() const override
    {
        return connection_ && connection_->state() == QAbstractSocket::ConnectedState;
    }
    // Writes bytes as one line; the count or -1 without a connection.
    qint64 write(const QByteArray& bytes) override;
    // The same on another connection of the server.
    qint64 writeTo(QTcpSocket* connection, const QByteArray& bytes);
    // What the connection and the system hold of the reader's lines, not
    // handed on yet: a reply may be behind them.
    [[nodiscard]] qint64 heldBytes() const override;
    [[nodiscard]] quint64 bytesTaken() const override { return LineServer::bytesTaken(connection_); }

private:
    LineServer& server_;
    QPointer<QTcpSocket> connection_;
};
