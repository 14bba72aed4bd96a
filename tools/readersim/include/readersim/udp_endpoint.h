#pragma once

// The serial-to-Ethernet modules' UDP port 30718: discovery (F6 -> F7 with the
// MAC at bytes 24-29) and the tunnel (F8 + MAC + frame -> F9 + MAC + reply).
// One endpoint serves several modules; datagrams for another MAC are ignored.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

class QUdpSocket;

namespace readersim
{

class SimulatedReader;

class UdpEndpoint : public QObject
{
    Q_OBJECT
public:
    explicit UdpEndpoint(QObject* parent = nullptr);
    ~UdpEndpoint() override;

    // Binds the shared port. Broadcasts reach it only when bound to the any
    // address (0.0.0.0), which only a test namespace should use.
    [[nodiscard]] bool bind(const QHostAddress& address = QHostAddress::LocalHost, quint16 port = 30718);
    [[nodiscard]] quint16 port() const;

    // mac: 6 bytes, empty for the reader's own. replyFrom: the address the
    // module answers from (so that several modules show distinct addresses);
    // null answers from the shared socket.
    [[nodiscard]] bool addModule(SimulatedReader* reader, const QByteArray& mac = {},
                                 const QHostAddress& replyFrom = QHostAddress());

    // Datagrams received and not answered, with the reason (for tests).
    [[nodiscard]] const QStringList& ignored() const { return ignored_; }

private:
    struct Module {
        QPointer<SimulatedReader> reader;
        QByteArray mac;
        QUdpSocket* replySocket = nullptr;
    };

    void readPending();
    void handle(const QByteArray& datagram, const QHostAddress& from, quint16 fromPort);
    void sendFrom(const Module& module, const QByteArray& datagram, const QHostAddress& to, quint16 toPort);
    void ignore(const QString& why);

    QUdpSocket* socket_;
    QList<Module> modules_;
    QStringList ignored_;
};

} // namespace readersim
