#pragma once

// The module's transparent TCP port (10001): every connection reaches the reader.

#include <QHostAddress>
#include <QObject>
#include <QPointer>

class QTcpServer;

namespace readersim
{

class SimulatedReader;

class TcpEndpoint : public QObject
{
    Q_OBJECT
public:
    explicit TcpEndpoint(SimulatedReader* reader, QObject* parent = nullptr);
    ~TcpEndpoint() override;

    // Port 0 picks a free port.
    [[nodiscard]] bool listen(const QHostAddress& address = QHostAddress::LocalHost, quint16 port = 10001);
    [[nodiscard]] quint16 port() const;
    [[nodiscard]] QHostAddress address() const;
    [[nodiscard]] int connectionCount() const;
    void closeConnections();
    // Stops listening and drops every connection (a module rebooting).
    void close();

private:
    void accept();

    QPointer<SimulatedReader> reader_;
    QTcpServer* server_;
};

} // namespace readersim
