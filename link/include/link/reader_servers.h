#pragma once

#include "link/console_port.h"
#include "link/line_server.h"
#include "link/server_connection_link.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>

#include <functional>

class QSettings;
class Tdm01;

// The servers readers connect to: TCP (IdTCPServer1), whose lines go to the
// module's receive routine and whose new readers are greeted in turn, and
// UDP (IdUDPServer1), whose datagrams are discarded.
class ReaderServers : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 kServerPort = 8889;
    static constexpr int kServerStopWaitMs = 1500;
    static constexpr int kServerMaxConnections = 32;
    static constexpr int kServerIdleSeconds = 60;
    // How often a greeting held back is tried again.
    static constexpr int kGreetRetryMs = 50;

    ReaderServers(Tdm01& module, ConsolePort& console, QObject* parent = nullptr);
    ~ReaderServers() override;

    [[nodiscard]] LineServer& tcpServer() { return IdTCPServer1; }
    [[nodiscard]] QUdpSocket& udpServer() { return IdUDPServer1; }
    // Bind address setting "link/tcpServerAddress" (empty: all addresses).
    [[nodiscard]] static QHostAddress ServerAddressFromSettings(const QSettings& settings);
    void SetServerAddress(const QHostAddress& address) { serverAddress_ = address; }
    // Most connections at once, setting "link/tcpServerMaxConnections" (read
    // when the server starts); more are refused and logged.
    [[nodiscard]] static int ServerConnectionLimitFromSettings(const QSettings& settings);
    // Seconds a connection may send nothing before it gives its place to a
    // new one when the server is full, setting "link/tcpServerIdleSeconds"
    // (read when the server starts).
    [[nodiscard]] static int ServerIdleLimitFromSettings(const QSettings& settings);
    // Starting may fail (port taken, address absent): said, false returned.
    bool SetTcpServerActive(bool on, quint16 port = kServerPort);
    [[nodiscard]] bool TcpServerActive() const { return IdTCPServer1.isListening(); }
    [[nodiscard]] int TcpServerConnectionCount() const { return IdTCPServer1.connectionCount(); }
    [[nodiscard]] QTcpSocket* ServerContext() const { return serverLink_.connection(); }
    bool SetUdpServerActive(bool on, quint16 port = kServerPort);
    [[nodiscard]] bool UdpServerActive() const { return IdUDPServer1.state() == QAbstractSocket::BoundState; }
    // The server's last connection (ServerContext).
    [[nodiscard]] ServerConnectionLink& serverLink() { return serverLink_; }

    // While this says so (a command waits for its reply, an update runs), a
    // reader that connected is greeted later, once it says so no more.
    void setGreetingHeld(std::function<bool()> held) { greetingHeld_ = std::move(held); }

    // A whole reply frame of instruction ins came from source: does it name
    // its reader? A server connection's frame only when a command in flight
    // on that connection awaits it (not once its time-out has passed).
    [[nodiscard]] bool frameNamesReader(const QObject* source, quint8 ins) const;

signals:
    // A reader connected to the TCP server: send it the synchronisation
    // command (reader 1, E0 00 00 00, no data) through the server connection.
    // The server link is that connection while the handler runs, which only
    // sends: the reply is awaited on that connection by the handler's side.
    // Readers are greeted in turn, never while the greeting is held.
    void serverReaderConnected();

private:
    void greetServerReaders();
    // A server that did not start: why, in the log and on the status line.
    void sayStartFailure(const QString& text);
    void discardDatagrams();

    Tdm01& module_;
    ConsolePort& console_;
    LineServer IdTCPServer1;
    QUdpSocket IdUDPServer1;
    QHostAddress serverAddress_ = QHostAddress::Any;
    ServerConnectionLink serverLink_{IdTCPServer1};
    // Server connections waiting for their greeting.
    QList<QPointer<QTcpSocket>> greetQueue_;
    bool greeting_ = false;
    std::function<bool()> greetingHeld_;
    QTimer greetRetry_;
    bool udpQueued_ = false;
};
