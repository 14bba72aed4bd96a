// Byte streams from peers on loopback sockets: a Telnet server talking to the
// module set-up's Telnet client (option negotiation, sub-negotiation, data),
// or a reader connected to the console's TCP server sending lines. The first
// byte picks the reader and the size of the pieces the stream is sent in.
#include "link/line_server.h"
#include "link/telnet_client.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstdint>
#include <cstdlib>
#include <functional>

namespace
{

void check(bool ok)
{
    if (!ok)
        std::abort();
}

void ensureStreamsApp()
{
    static int argc = 1;
    static char name[] = "fuzz_link_streams";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
}

// Runs events until done() or two seconds have passed.
bool pumpUntil(const std::function<bool()>& done)
{
    const QDeadlineTimer deadline(2000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The first 64 pieces go one at a time; the rest of a long stream at once.
void sendInPieces(QTcpSocket& to, const QByteArray& stream, qsizetype piece)
{
    for (qsizetype at = 0, n = 0; at < stream.size(); at += piece, ++n) {
        if (n == 64)
            piece = stream.size() - at;
        to.write(stream.mid(at, piece));
        // Let the reader take this piece on its own.
        (void)pumpUntil([&] { return to.bytesToWrite() == 0; });
        QCoreApplication::processEvents();
    }
}

// Every answer of the Telnet client is a whole negotiation: IAC WILL/WONT/DO/
// DONT option, or the terminal type in a sub-negotiation.
void checkTelnetAnswers(const QByteArray& answers, qsizetype iacCount)
{
    const QByteArray ttype = QByteArray::fromHex("fffa1800") + "dumb" + QByteArray::fromHex("fff0");
    qsizetype at = 0;
    qsizetype count = 0;
    while (at < answers.size()) {
        if (answers.mid(at, ttype.size()) == ttype) {
            at += ttype.size();
        } else {
            check(answers.size() - at >= 3 && static_cast<quint8>(answers[at]) == 0xFF);
            const auto verb = static_cast<quint8>(answers[at + 1]);
            check(verb >= 251 && verb <= 254);
            at += 3;
        }
        ++count;
    }
    check(count <= iacCount);
}

void telnet(const QByteArray& stream, qsizetype piece)
{
    static QTcpServer* server = [] {
        auto* s = new QTcpServer;
        check(s->listen(QHostAddress::LocalHost, 0));
        return s;
    }();
    // What the client's handlers write to outlives the client.
    QByteArray data;
    bool ended = false;
    TelnetClient client;
    client.setHost(QStringLiteral("127.0.0.1"));
    client.setPort(server->serverPort());
    QObject::connect(&client, &TelnetClient::dataAvailable, [&](const QByteArray& d) { data += d; });
    QObject::connect(&client, &TelnetClient::status,
                     [&](int code, const QString&) { ended = ended || code == TelnetClient::Disconnected; });
    client.connectToHost();
    if (!pumpUntil([&] { return server->hasPendingConnections() && client.isConnected(); }))
        return;
    QTcpSocket* peer = server->nextPendingConnection();
    sendInPieces(*peer, stream, piece);
    peer->disconnectFromHost();
    (void)pumpUntil([&] { return ended; });
    const QByteArray answers = peer->readAll();
    delete peer;

    check(data.size() <= stream.size());
    checkTelnetAnswers(answers, stream.count(char(0xFF)));
}

void lines(const QByteArray& stream, qsizetype piece)
{
    static LineServer* server = [] {
        auto* s = new LineServer;
        check(s->listen(QHostAddress::LocalHost, 0));
        return s;
    }();
    qsizetype taken = 0;
    qsizetype dropped = 0;
    bool ended = false;
    const auto onLine =
        QObject::connect(server, &LineServer::lineReceived, [&](QTcpSocket*, const QByteArray& l) {
            taken += l.size();
            check(l.size() <= 2 * LineServer::kMaxLine);
        });
    const auto onDrop =
        QObject::connect(server, &LineServer::lineDropped, [&](QTcpSocket*, qsizetype n) { dropped += n; });
    const auto onEnd =
        QObject::connect(server, &LineServer::disconnected, [&](QTcpSocket*) { ended = true; });
    QTcpSocket peer;
    peer.connectToHost(QHostAddress::LocalHost, server->port());
    if (pumpUntil([&] {
            return peer.state() == QAbstractSocket::ConnectedState && server->connectionCount() > 0;
        })) {
        sendInPieces(peer, stream, piece);
        peer.disconnectFromHost();
        (void)pumpUntil([&] { return ended; });
        check(taken <= stream.size());
    }
    QObject::disconnect(onLine);
    QObject::disconnect(onDrop);
    QObject::disconnect(onEnd);
    (void)pumpUntil([&] { return server->connectionCount() == 0; });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    ensureStreamsApp();
    const auto first = static_cast<quint8>(data[0]);
    const QByteArray stream(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size) - 1);
    // Pieces of 1 to 64 bytes, or the whole stream at once.
    const qsizetype piece = (first & 0x3F) == 0 ? std::max<qsizetype>(stream.size(), 1) : (first & 0x3F);
    if (first & 0x80)
        lines(stream, piece);
    else
        telnet(stream, piece);
    return 0;
}
