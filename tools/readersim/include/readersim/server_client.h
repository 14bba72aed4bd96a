#pragma once

// A reader that connects to the console's TCP server (port 8889) and
// exchanges frames one per text line.

#include "readersim/reader_link.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>

namespace readersim
{

class SimulatedReader;

class ServerClient : public QObject
{
    Q_OBJECT
public:
    // Longest line kept; longer pending data is dropped.
    static constexpr qsizetype kMaxLine = 4096;

    explicit ServerClient(SimulatedReader* reader, QObject* parent = nullptr);

    void connectTo(const QHostAddress& address, quint16 port = 8889);
    void disconnectFrom();
    [[nodiscard]] bool isConnected() const { return socket_.state() == QAbstractSocket::ConnectedState; }
    // Lines received so far (without their line end), at most the last 1000.
    [[nodiscard]] const QList<QByteArray>& lines() const { return lines_; }

signals:
    void connected();
    void lineReceived(const QByteArray& line);

private:
    void readLines();

    QPointer<SimulatedReader> reader_;
    QTcpSocket socket_;
    ReaderLink link_;
    QByteArray pending_;
    QList<QByteArray> lines_;
};

} // namespace readersim
