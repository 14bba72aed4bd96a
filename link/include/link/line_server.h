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
    [[nodiscard]] int connectionCount() const { return static_cast<int>(connections_.size()); }
    // Connections beyond this many are closed at once (refused), unless some
    // have sent nothing for the idle limit: those give their place.
    void setMaxConnections(int max) { maxConnections_ = std::max(1, max); }
    [[nodiscard]] int maxConnections() const { return maxConnections_; }
    // How long a connection may send nothing before it gives its place to a
    // new one when the server is full; 0: never.
    void setIdleLimitMs(qint64 ms) { idleLimitMs_ = std::max<qint64>(0, ms); }
    // Writes text followed by CR LF; false when the connection is gone.
    static bool writeLine(QTcpSocket* connection, const QByteArray& text);

signals:
    void connected(QTcpSocket* connection);
    void lineReceived(QTcpSocket* connection, const QByteArray& line);
    void lineDropped(QTcpSocket* connection, qsizetype size);
    void disconnected(QTcpSocket* connection);
    void refused(const QHostAddress& peer);
    // Closed to make room: it had sent nothing for silentMs.
    void idleClosed(QTcpSocket* connection, qint64 silentMs);
    // The server started or stopped listening, or could not accept.
    void status(const QString& text);

private:
    void onNewConnection();
    bool makeRoom();
    void readLines(QTcpSocket* s);

    QTcpServer server_;
    QList<QPointer<QTcpSocket>> connections_;
    int maxConnections_ = 32;
    qint64 idleLimitMs_ = 60000;
    QElapsedTimer clock_; // when each connection was last heard
};
