#pragma once

#include "link/link.h"
#include "link/queued_read.h"

#include <QString>
#include <QTcpSocket>

// A TCP client connection to a reader (its serial-to-Ethernet module listens
// on 10001). Reads go in bounded pieces so that a fast peer cannot keep the
// event loop from running.
class TcpLink final : public Link
{
    Q_OBJECT
public:
    static constexpr quint16 kReaderPort = 10001;
    // Most bytes handed on in one piece.
    static constexpr qint64 kReadPiece = 64 * 1024;
    // What a reader that has gone may still have said (a few replies); more
    // is a flood's backlog, dropped with the link.
    static constexpr qint64 kLastWords = 4 * 1024;

    explicit TcpLink(QObject* parent = nullptr);
    ~TcpLink() override;

    void setTarget(const QString& address, quint16 port = kReaderPort)
    {
        address_ = address;
        port_ = port;
    }
    [[nodiscard]] QString address() const { return address_; }

    // Starts connecting (an earlier connection is dropped); stateChanged(Open)
    // follows.
    bool open() override;
    // Asks the peer to close; stateChanged(Closed) follows.
    void close() override;
    [[nodiscard]] bool isOpen() const override { return socket_.state() == QAbstractSocket::ConnectedState; }
    [[nodiscard]] bool isIdle() const { return socket_.state() == QAbstractSocket::UnconnectedState; }
    qint64 write(const QByteArray& bytes) override;
    void takeArrived() override;
    [[nodiscard]] qint64 heldBytes() const override;

    // The client's state as the log numbers it: 3 connecting, 5 connected,
    // 8 closed (2 bound, 7 listening).
    [[nodiscard]] int stateNumber() const;
    // System error number of the last failure; 0 after a connection.
    [[nodiscard]] int lastError() const { return lastError_; }
    [[nodiscard]] QString peerAddress() const { return socket_.peerAddress().toString(); }
    // One bounded piece of what has come; the rest follows from the event loop.
    QByteArray readPiece();
    [[nodiscard]] QTcpSocket& socket() { return socket_; }

signals:
    // A failure other than the peer closing, with the socket's text for it.
    void failed(QAbstractSocket::SocketError error, const QString& message);

private:
    void applyOptions();
    void readQueued();

    QTcpSocket socket_;
    QString address_;
    quint16 port_ = kReaderPort;
    int lastError_ = 0;
    // Reads the next piece once the event loop has its turn.
    QueuedRead queuedRead_{this, [this] { readQueued(); }};
    // Closed by us, or its peer gone with a backlog: what is left goes with it.
    bool dropping_ = false;
};
