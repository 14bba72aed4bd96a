// TCP and UDP servers readers connect to.
#include "link/reader_servers.h"
#include "link/tdm01.h"

#include "socket_backlog.h"

#include "platform/pump_wait.h"

#include <QNetworkDatagram>
#include <QSettings>

namespace
{

// The peer's address, IPv4 in dotted form also on a dual-stack server.
QString addressText(const QHostAddress& address)
{
    bool v4 = false;
    const quint32 a = address.toIPv4Address(&v4);
    return v4 ? QHostAddress(a).toString() : address.toString();
}

QString peerText(const QTcpSocket* s)
{
    return addressText(s->peerAddress());
}

// Why a server did not start, for the operator.
QString StartFailureText(const QString& server, quint16 port, const QHostAddress& address,
                         QAbstractSocket::SocketError error)
{
    const QString head = server + QStringLiteral(" : ");
    switch (error) {
    case QAbstractSocket::AddressInUseError:
        return head + QStringLiteral("port %1 déjà utilisé").arg(port);
    case QAbstractSocket::SocketAccessError:
        return head + QStringLiteral("port %1 interdit (droits insuffisants)").arg(port);
    case QAbstractSocket::SocketAddressNotAvailableError:
        return head + QStringLiteral("adresse %1 absente de cet ordinateur").arg(addressText(address));
    default:
        return head +
               QStringLiteral("démarrage impossible sur le port %1 (erreur %2)").arg(port).arg(int(error));
    }
}

} // namespace

ReaderServers::ReaderServers(Tdm01& module, ConsolePort& console, QObject* parent)
    : QObject(parent), module_(module), console_(console)
{
    connect(&IdTCPServer1, &LineServer::connected, this, [this](QTcpSocket* c, bool inPlaceOfSilent) {
        console_.logDebug(QStringLiteral(">tcp connection from ") + peerText(c));
        // One let in in place of a silent connection is greeted next: those
        // still waiting for their greeting came while the server filled, and
        // a reader must not wait for each of theirs to time out.
        if (inPlaceOfSilent)
            greetQueue_.prepend(c);
        else
            greetQueue_.append(c);
        greetServerReaders();
    });
    connect(&IdTCPServer1, &LineServer::refused, this, [this](const QHostAddress& peer) {
        console_.logDebug(QStringLiteral(">tcp connexion refusée de ") + addressText(peer) +
                          QStringLiteral(" (") + QString::number(IdTCPServer1.maxConnections()) +
                          QStringLiteral(" connexions au plus)"));
    });
    connect(&IdTCPServer1, &LineServer::idleClosed, this, [this](QTcpSocket* c, qint64 silentMs) {
        console_.logDebug(
            QStringLiteral(">tcp connexion silencieuse fermée : ") + peerText(c) +
            QStringLiteral(" (rien reçu depuis %1 s), place à une nouvelle").arg(silentMs / 1000));
    });
    connect(&IdTCPServer1, &LineServer::status, this,
            [this](const QString& text) { console_.logDebug(QStringLiteral(">tcp status: ") + text); });
    connect(&IdTCPServer1, &LineServer::lineReceived, this, [this](QTcpSocket* c, const QByteArray& line) {
        console_.logDebug(QStringLiteral(">tcp execute from ") + peerText(c));
        // Lines in hand behind this one skip its frame's pause.
        module_.ReceiveFrom(c, line, c->bytesAvailable() > 0 || BytesWaiting(int(c->socketDescriptor())) > 0);
    });
    connect(&IdTCPServer1, &LineServer::lineDropped, this, [this](QTcpSocket* c, qsizetype size) {
        console_.logDebug(QStringLiteral(">tcp ligne trop longue de ") + peerText(c) + QStringLiteral(" (") +
                          QString::number(size) + QStringLiteral(" octets), ignorée"));
    });
    connect(&IdTCPServer1, &LineServer::disconnected, this, [this](QTcpSocket* c) {
        greetQueue_.removeAll(c);
        // No reply can come any more: the waits for one end now.
        module_.replySink()->replyLost(c);
        console_.logDebug(QStringLiteral(">tcp disconnection from ") + peerText(c));
    });

    greetRetry_.setSingleShot(true);
    greetRetry_.setInterval(kGreetRetryMs);
    connect(&greetRetry_, &QTimer::timeout, this, &ReaderServers::greetServerReaders);

    // Datagrams on the UDP server are received and discarded, a bounded
    // number per pass: a flood must not hold the event loop.
    connect(&IdUDPServer1, &QUdpSocket::readyRead, this, &ReaderServers::discardDatagrams);
}

ReaderServers::~ReaderServers()
{
    if (TcpServerActive())
        SetTcpServerActive(false);
    // The servers close as their members go: their events must not reach
    // half-destroyed servers (nor the console through them).
    for (QObject* server : std::initializer_list<QObject*>{&IdTCPServer1, &IdUDPServer1, &serverLink_})
        QObject::disconnect(server, nullptr, this, nullptr);
}

QHostAddress ReaderServers::ServerAddressFromSettings(const QSettings& settings)
{
    const QString text = settings.value(QStringLiteral("link/tcpServerAddress")).toString().trimmed();
    QHostAddress a;
    if (text.isEmpty() || !a.setAddress(text))
        return QHostAddress::Any;
    return a;
}

int ReaderServers::ServerConnectionLimitFromSettings(const QSettings& settings)
{
    bool ok = false;
    const int n = settings.value(QStringLiteral("link/tcpServerMaxConnections")).toInt(&ok);
    return ok && n > 0 ? n : kServerMaxConnections;
}

int ReaderServers::ServerIdleLimitFromSettings(const QSettings& settings)
{
    bool ok = false;
    const int n = settings.value(QStringLiteral("link/tcpServerIdleSeconds")).toInt(&ok);
    return ok && n > 0 ? n : kServerIdleSeconds;
}

bool ReaderServers::SetTcpServerActive(bool on, quint16 port)
{
    if (!on) {
        IdTCPServer1.stop();
        greetQueue_.clear();
        greetRetry_.stop();
        serverLink_.close();
        return true;
    }
    if (IdTCPServer1.isListening())
        return true;
    const std::unique_ptr<platform::AppSettings> read = module_.readSettings();
    const QSettings& settings = read->values();
    IdTCPServer1.setMaxConnections(ServerConnectionLimitFromSettings(settings));
    IdTCPServer1.setIdleLimitMs(qint64(ServerIdleLimitFromSettings(settings)) * 1000);
    if (IdTCPServer1.listen(serverAddress_, port))
        return true;
    sayStartFailure(
        StartFailureText(QStringLiteral("Serveur TCP"), port, serverAddress_, IdTCPServer1.serverError()));
    return false;
}

void ReaderServers::sayStartFailure(const QString& text)
{
    console_.logDebug(text);
    console_.showStatus(text);
}

bool ReaderServers::frameNamesReader(const QObject* source, quint8 ins) const
{
    // The frame's own source: another source's frame may be finished while
    // a server line is being handled.
    if (!qobject_cast<const QTcpSocket*>(source))
        return true;
    const ReplySink* sink = module_.replySink();
    return sink && sink->awaitsReply(source, ins);
}

void ReaderServers::greetServerReaders()
{
    // In turn: a reader that connects while the handler runs is greeted
    // after the ones before it.
    if (greeting_)
        return;
    greeting_ = true;
    while (!greetQueue_.isEmpty()) {
        // Never inside another command's wait: the greeting waits its turn.
        if (greetingHeld_ && greetingHeld_()) {
            greetRetry_.start();
            break;
        }
        QPointer<QTcpSocket> c = greetQueue_.takeFirst();
        if (!c || c->state() != QAbstractSocket::ConnectedState || platform::PumpWait::quitRequested())
            continue;
        serverLink_.setConnection(c);
        emit serverReaderConnected();
    }
    greeting_ = false;
}

void ReaderServers::discardDatagrams()
{
    constexpr int kDatagramsPerPass = 64;
    for (int i = 0; i < kDatagramsPerPass; ++i) {
        if (!IdUDPServer1.hasPendingDatagrams())
            return;
        (void)IdUDPServer1.receiveDatagram();
    }
    if (!IdUDPServer1.hasPendingDatagrams() || udpQueued_)
        return;
    udpQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            udpQueued_ = false;
            discardDatagrams();
        },
        Qt::QueuedConnection);
}

bool ReaderServers::SetUdpServerActive(bool on, quint16 port)
{
    if (!on) {
        IdUDPServer1.close();
        return true;
    }
    if (UdpServerActive())
        return true;
    if (IdUDPServer1.bind(serverAddress_, port))
        return true;
    sayStartFailure(
        StartFailureText(QStringLiteral("Serveur UDP"), port, serverAddress_, IdUDPServer1.error()));
    return false;
}
