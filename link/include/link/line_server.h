#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>

// A TCP server whose peers exchange text lines (readers that connect to the
// console). Event driven on the owner's thread. A line is the bytes up to a
// line feed, without the line feed and a carriage return before it; a line
// that starts with a frame's start byte is that frame, cut by its own length
// (a line feed inside it is data). Pending data without a line feed longer
// than kMaxLine is dropped.
class LineServer : public QObject
{
    Q_OBJECT
public:
    static constexpr qsizetype kMaxLine = 4096;

    explicit LineServer(QObject* parent = nullptr);
    ~LineServer() override;

    [[nodiscard]] bool listen(const QHostAddress& address, quint16 port);
    // Stops listening and closes every connection.
    void stop();
    [[nodiscard]] bool isListening() const { return server_.isListening(); }
    [[nodiscard]] quint16 port() const { return server_.serverPort(); }
    // Why the last listen failed.
    [[nodiscard]] QAbstractSocket::SocketError serverError() const { return server_.serverError(); }
    [[nodiscard]] int connectionCount() const { return static_cast<int>(connections_.size()); }
    // Connections beyond this many are closed at once (refused), unless some
    // have said nothing (no whole frame: a line that is none does not count)
    // for the idle limit: as many of those as needed give their place, the
    // one silent longest first.
    void setMaxConnections(int max) { maxConnections_ = std::max(1, max); }
    [[nodiscard]] int maxConnections() const { return maxConnections_; }
    // How long a connection may say nothing before it gives its place to a
    // new one when the server is full; 0: never.
    void setIdleLimitMs(qint64 ms) { idleLimitMs_ = std::max<qint64>(0, ms); }
    // Writes text followed by CR LF; false when the connection is gone.
    static bool writeLine(QTcpSocket* connection, const QByteArray& text);
    // Bytes of a connection read or skipped so far.
    [[nodiscard]] static quint64 bytesTaken(const QTcpSocket* connection);

signals:
    // inPlaceOfSilent: the server was full, a silent connection gave its place.
    void connected(QTcpSocket* connection, bool inPlaceOfSilent);
    void lineReceived(QTcpSocket* connection, const QByteArray& line);
    void lineDropped(QTcpSocket* connection, qsizetype size);
    void disconnected(QTcpSocket* connection);
    void refused(const QHostAddress& peer);
    // Closed to make room: it had said nothing for silentMs.
    void idleClosed(QTcpSocket* connection, qint64 silentMs);
    // The server started or stopped listening, or could not accept.
    void status(const QString& text);

private:
    void onNewConnection();
    static void taken(QTcpSocket* s, qint64 bytes);
    // Closes silent connections until there is a place; false when none is.
    bool makeRoom();
    // Said nothing for the idle limit, and has no whole frame waiting.
    [[nodiscard]] bool silent(QTcpSocket* s, qint64 now) const;
    void readLines(QTcpSocket* s);
    // Hands a whole line on; one that is a frame is heard.
    void heard(QTcpSocket* s, const QByteArray& line);

    QTcpServer server_;
    QList<QPointer<QTcpSocket>> connections_;
    int maxConnections_ = 32;
    qint64 idleLimitMs_ = 60000;
    QElapsedTimer clock_; // when each connection was last heard
};
