#include "link/line_server.h"

#include "socket_backlog.h"

#include "link/frame_codec.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTimer>

#include <sys/socket.h>

namespace
{
// Set on a connection whose too-long line is being skipped up to its line feed.
constexpr const char* kSkipping = "orvanSkipping";
// How deep its lines are being handled, and whether it ended meanwhile: a
// connection goes only once nothing of it is on the stack any more.
constexpr const char* kReading = "orvanReading";
constexpr const char* kEnded = "orvanEnded";
// Set while the rest of a connection's lines waits for the next pass.
constexpr const char* kQueued = "orvanQueued";
// Set while a read the socket signalled waits for the next pass.
constexpr const char* kReadQueued = "orvanReadQueued";
// When the connection was last heard (accepted, or a whole frame from it
// whose checksum holds), in ms of the server's clock.
constexpr const char* kHeard = "orvanHeard";
// Bytes of the connection read or skipped so far.
constexpr const char* kTaken = "orvanTaken";
// Lines handled, and time spent on them, before the other events get their turn.
constexpr int kLinesPerPass = 64;
constexpr qint64 kPassMs = 30;
constexpr qint64 kReadBuffer = 16 * LineServer::kMaxLine;
constexpr int kAcceptRetryMs = 100;

constexpr quint8 kStart = 0xFD;
constexpr quint8 kEscape = 0xFA;
// Longest frame on the wire: start byte, then 260 bytes each escaped.
constexpr qsizetype kMaxFrameBytes = 1 + 2 * (255 + 5);

// A line that starts with a start byte holds one frame, cut by its own length
// (its bytes may include a line feed). The wire length of that frame in
// `bytes`, 0 when it cannot be one (another start byte, or a length that does
// not fit), -1 when more bytes are needed.
qsizetype frameLength(const QByteArray& bytes)
{
    qsizetype plain = 1;
    qsizetype whole = -1;
    for (qsizetype i = 1; i < bytes.size(); ++i) {
        auto b = static_cast<quint8>(bytes[i]);
        if (b == kStart)
            return 0;
        if (b == kEscape) {
            if (++i == bytes.size())
                return -1;
            const auto k = static_cast<quint8>(bytes[i]);
            if (k == kStart)
                return 0;
            b = static_cast<quint8>(kEscape + k);
        }
        ++plain;
        if (plain == 4)
            whole = qsizetype(b) + 6;
        if (plain == whole)
            return i + 1;
    }
    return bytes.size() >= kMaxFrameBytes ? 0 : -1;
}

// Whether a line handed on is a reader talking: from its first start byte
// to its end, one whole frame whose checksum holds.
bool isFrame(const QByteArray& line)
{
    const qsizetype start = line.indexOf(char(kStart));
    if (start < 0)
        return false;
    const QByteArray plain = UnescapeFrame(line.mid(start));
    if (plain.size() < 6 || plain.size() != static_cast<quint8>(plain[3]) + 6)
        return false;
    quint8 sum = 0;
    for (const char b : plain)
        sum = static_cast<quint8>(sum + static_cast<quint8>(b));
    return sum == 0xFF;
}

// Whether `bytes`, what a connection has sent and not handed on yet, hold
// a whole frame (past the rest of a too-long line it is skipping).
bool holdsWholeFrame(QByteArray bytes, bool skipping)
{
    if (skipping) {
        const qsizetype lf = bytes.indexOf('\n');
        if (lf < 0)
            return false;
        bytes.remove(0, lf + 1);
    }
    if (!bytes.isEmpty() && static_cast<quint8>(bytes.front()) == kStart) {
        const qsizetype frame = frameLength(bytes);
        if (frame != 0)
            return frame > 0 && isFrame(bytes.left(frame)); // whole or not yet
    }
    const qsizetype lf = bytes.indexOf('\n');
    return lf > 0 && isFrame(bytes.left(lf));
}

// What the peer has sent and the system holds, not read yet (a bounded look).
QByteArray waitingInSystem(const QTcpSocket* s, qsizetype most)
{
    QByteArray bytes(most, Qt::Uninitialized);
    const ssize_t n =
        ::recv(static_cast<int>(s->socketDescriptor()), bytes.data(), size_t(most), MSG_PEEK | MSG_DONTWAIT);
    bytes.resize(n > 0 ? n : 0);
    return bytes;
}
} // namespace

LineServer::LineServer(QObject* parent) : QObject(parent)
{
    clock_.start();
    connect(&server_, &QTcpServer::newConnection, this, &LineServer::onNewConnection);
    connect(&server_, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError) {
        emit status(server_.errorString());
        // A failed accept pauses the server; it tries again a little later
        // (at once, a connection it cannot take would keep it busy).
        QTimer::singleShot(kAcceptRetryMs, &server_, [this] { server_.resumeAccepting(); });
    });
}

LineServer::~LineServer()
{
    stop();
}

bool LineServer::listen(const QHostAddress& address, quint16 port)
{
    if (!server_.listen(address, port)) {
        emit status(server_.errorString());
        return false;
    }
    emit status(QStringLiteral("Listening on ") + server_.serverAddress().toString() + QLatin1Char(':') +
                QString::number(server_.serverPort()) + QLatin1Char('.'));
    return true;
}

void LineServer::stop()
{
    if (server_.isListening())
        emit status(QStringLiteral("Stopped."));
    server_.close();
    const auto list = connections_;
    for (const QPointer<QTcpSocket>& s : list)
        if (s)
            s->abort(); // emits disconnected, which removes it
    connections_.clear();
}

bool LineServer::writeLine(QTcpSocket* connection, const QByteArray& text)
{
    if (!connection || connection->state() != QAbstractSocket::ConnectedState)
        return false;
    connection->write(text + "\r\n");
    connection->flush();
    return true;
}

void LineServer::onNewConnection()
{
    while (QTcpSocket* s = server_.nextPendingConnection()) {
        const bool full = connections_.size() >= maxConnections_;
        if (full && !makeRoom()) {
            const QHostAddress peer = s->peerAddress();
            s->abort();
            s->deleteLater();
            emit refused(peer);
            continue;
        }
        // What is not handled yet stays with the system, which slows the peer.
        s->setReadBufferSize(kReadBuffer);
        s->setProperty(kHeard, clock_.elapsed());
        connections_.append(s);
        // Read from the event loop, not inside the socket's signal: a line's
        // handler that pumps events (the frame pause, a command's wait) would
        // otherwise not see the lines that come meanwhile, which the socket
        // does not signal while its signal is still running.
        connect(s, &QTcpSocket::readyRead, this, [this, c = QPointer<QTcpSocket>(s)] {
            if (c->property(kReadQueued).toBool())
                return;
            c->setProperty(kReadQueued, true);
            QMetaObject::invokeMethod(
                this,
                [this, c] {
                    if (!c)
                        return;
                    c->setProperty(kReadQueued, false);
                    if (connections_.contains(c))
                        readLines(c);
                },
                Qt::QueuedConnection);
        });
        connect(s, &QTcpSocket::disconnected, this, [this, s] {
            // The peer's last lines come before its going.
            if (s->property(kReading).toInt() == 0 && s->bytesAvailable() > 0)
                readLines(s);
            connections_.removeAll(s);
            emit disconnected(s);
            if (s->property(kReading).toInt() > 0)
                s->setProperty(kEnded, true);
            else
                s->deleteLater();
        });
        emit connected(s, full);
    }
}

bool LineServer::silent(QTcpSocket* s, qint64 now) const
{
    if (now - s->property(kHeard).toLongLong() < idleLimitMs_)
        return false;
    // A whole frame already here, read or not, is heard: its pass is to come.
    const qsizetype look = kMaxLine + 2;
    QByteArray pending = s->peek(look);
    if (pending.size() < look)
        pending += waitingInSystem(s, look - pending.size());
    return !holdsWholeFrame(pending, s->property(kSkipping).toBool());
}

bool LineServer::makeRoom()
{
    // As many places as needed, from the connections silent for the limit,
    // the one silent longest first: another silent one, a reader that has
    // nothing to say just now, keeps its place.
    if (idleLimitMs_ <= 0)
        return false;
    const qint64 now = clock_.elapsed();
    QList<QPointer<QTcpSocket>> silentOnes;
    for (const QPointer<QTcpSocket>& s : connections_)
        if (s && silent(s, now))
            silentOnes.append(s);
    std::stable_sort(silentOnes.begin(), silentOnes.end(), [](const auto& a, const auto& b) {
        return a->property(kHeard).toLongLong() < b->property(kHeard).toLongLong();
    });
    for (const QPointer<QTcpSocket>& s : silentOnes) {
        if (connections_.size() < maxConnections_)
            break;
        if (!s || !connections_.contains(s))
            continue;
        emit idleClosed(s, now - s->property(kHeard).toLongLong());
        if (s)
            s->abort(); // emits disconnected, which removes it
    }
    return connections_.size() < maxConnections_;
}

void LineServer::heard(QTcpSocket* s, const QByteArray& line)
{
    // Only a reader talking counts: a whole frame, not stray bytes, a bare
    // line end nor a line that is no frame.
    if (isFrame(line))
        s->setProperty(kHeard, clock_.elapsed());
    emit lineReceived(s, line);
}

quint64 LineServer::bytesTaken(const QTcpSocket* connection)
{
    return connection ? connection->property(kTaken).toULongLong() : 0;
}

void LineServer::taken(QTcpSocket* s, qint64 bytes)
{
    if (bytes > 0)
        s->setProperty(kTaken, bytesTaken(s) + static_cast<quint64>(bytes));
}

void LineServer::readLines(QTcpSocket* s)
{
    // Re-entered when a handler pumps events: each pass takes whole lines only.
    // A handler that pumps events may also see the connection end: it then
    // goes when the outermost pass is over.
    s->setProperty(kReading, s->property(kReading).toInt() + 1);
    const auto done = qScopeGuard([s] {
        const int depth = s->property(kReading).toInt() - 1;
        s->setProperty(kReading, depth);
        if (depth == 0 && s->property(kEnded).toBool())
            s->deleteLater();
    });
    QElapsedTimer pass;
    pass.start();
    for (int lines = 0;; ++lines) {
        if (lines == kLinesPerPass || pass.elapsed() >= kPassMs) {
            // The rest after the other events: a fast peer must not hold the
            // event loop.
            if (s->property(kQueued).toBool())
                return;
            s->setProperty(kQueued, true);
            QMetaObject::invokeMethod(
                this,
                [this, c = QPointer<QTcpSocket>(s)] {
                    if (!c)
                        return;
                    c->setProperty(kQueued, false);
                    if (!connections_.contains(c))
                        return;
                    // A peer gone with a backlog: its lines go with it.
                    if (PeerClosedWithBacklog(*c, kMaxLine)) {
                        c->abort(); // emits disconnected, which removes it
                        return;
                    }
                    readLines(c);
                },
                Qt::QueuedConnection);
            return;
        }
        if (s->property(kSkipping).toBool()) {
            const QByteArray rest = s->peek(s->bytesAvailable());
            const qsizetype lf = rest.indexOf('\n');
            taken(s, s->skip(lf < 0 ? rest.size() : lf + 1));
            if (lf < 0)
                return;
            s->setProperty(kSkipping, false);
        }
        if (s->bytesAvailable() > 0 && static_cast<quint8>(s->peek(1).front()) == kStart) {
            const QByteArray head = s->peek(kMaxFrameBytes + 2);
            const qsizetype frame = frameLength(head);
            if (frame < 0)
                return; // the rest of the frame is on its way
            if (frame > 0) {
                // The frame, then its line end when it follows.
                qsizetype end = frame;
                if (end < head.size() && head[end] == '\r') {
                    if (end + 1 == head.size())
                        return;
                    ++end;
                }
                if (end == head.size())
                    return;
                if (head[end] == '\n')
                    ++end;
                else
                    end = frame;
                taken(s, s->skip(end));
                heard(s, head.left(frame));
                if (s->state() != QAbstractSocket::ConnectedState && s->bytesAvailable() == 0)
                    return;
                continue;
            }
        }
        if (!s->canReadLine()) {
            if (s->bytesAvailable() > kMaxLine) {
                const qsizetype size = s->bytesAvailable();
                taken(s, s->skip(size));
                s->setProperty(kSkipping, true);
                emit lineDropped(s, size);
            }
            return;
        }
        // Never more than the bound, even when a line feed is there.
        QByteArray line = s->readLine(kMaxLine + 2);
        taken(s, line.size());
        if (!line.endsWith('\n')) {
            s->setProperty(kSkipping, true);
            emit lineDropped(s, line.size());
            continue;
        }
        line.chop(1);
        if (line.endsWith('\r'))
            line.chop(1);
        heard(s, line);
        if (s->state() != QAbstractSocket::ConnectedState && s->bytesAvailable() == 0)
            return;
    }
}
