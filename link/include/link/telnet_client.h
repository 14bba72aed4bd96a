#pragma once

#include "link/queued_read.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTcpSocket>

// Telnet client for the serial-to-Ethernet module's set-up menu. Option
// negotiation is kept small: terminal type is offered and answered as "dumb",
// the server may echo and suppress go-ahead, every other option is refused.
// Events come on the owner's thread.
class TelnetClient : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 kDefaultPort = 9999;
    // Bytes handled per pass of the event loop; what the peer sends faster
    // waits in a bounded buffer, then with the system, which slows it down.
    static constexpr qint64 kReadPiece = 4096;
    // Bytes waiting to go out beyond which more are dropped: a peer that
    // does not read what it asks for.
    static constexpr qint64 kMaxPendingWrite = 64 * 1024;
    enum Status { Connected = 2, Disconnected = 4 };

    explicit TelnetClient(QObject* parent = nullptr);
    // Says nothing more: its socket's last signals reach no one.
    ~TelnetClient() override;

    void setHost(const QString& host) { host_ = host; }
    void setPort(quint16 port) { port_ = port; }
    [[nodiscard]] QString host() const { return host_; }
    [[nodiscard]] quint16 port() const { return port_; }
    [[nodiscard]] QString terminalType() const { return QStringLiteral("dumb"); }

    // Starts connecting; the result comes through status() or error().
    void connectToHost();
    // Waits (pumping events) until connected or failed; false on failure.
    [[nodiscard]] bool connectAndWait(int timeoutMs);
    void disconnectFromHost();
    [[nodiscard]] bool isConnected() const;
    void sendChar(char c);

signals:
    void status(int code, const QString& text);
    // A Telnet command received (the byte after IAC), in decimal.
    void telnetCommand(int code);
    // Data bytes with every Telnet sequence removed.
    void dataAvailable(const QByteArray& data);
    void error(const QString& message);

private:
    void onReadyRead();
    void reply(quint8 verb, quint8 option);
    void send(const QByteArray& bytes);

    enum class Parse { Data, Iac, Verb, Sub, SubIac };
    QTcpSocket socket_;
    QString host_;
    quint16 port_ = kDefaultPort;
    Parse parse_ = Parse::Data;
    quint8 verb_ = 0;
    QByteArray sub_;
    // Reads the next piece once the event loop has its turn.
    QueuedRead queuedRead_{this, [this] {
                               if (socket_.bytesAvailable() > 0)
                                   onReadyRead();
                           }};
};
