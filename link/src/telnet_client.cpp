/*
 * Wraps a QTcpSocket as a Telnet client: incoming bytes pass through a byte-by-byte state machine
 * (parse_) that strips Telnet commands, answers option negotiation and emits the remaining data as
 * dataAvailable. Reading is deferred through queuedRead_, and each onReadyRead pass takes at most
 * kReadPiece bytes, posting itself again while more wait. parse_, verb_ and sub_ persist between
 * passes, so a command split across two reads is still recognised. All output, data and replies
 * alike, goes through send, which drops bytes once kMaxPendingWrite bytes are pending.
 */
#include "link/telnet_client.h"

#include "platform/pump_wait.h"

namespace
{

constexpr quint8 IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;
constexpr quint8 OPT_ECHO = 1, OPT_SGA = 3, OPT_TTYPE = 24;
constexpr quint8 TTYPE_IS = 0, TTYPE_SEND = 1;
// Cap on the stored subnegotiation body; bytes past it are dropped, but parsing still runs until
// IAC SE.
constexpr qsizetype kMaxSub = 64;

} // namespace

TelnetClient::TelnetClient(QObject* parent) : QObject(parent)
{
    // Bounds what the socket buffers; once it holds this much it stops reading from the network
    // until onReadyRead drains it.
    socket_.setReadBufferSize(4 * kReadPiece);
    connect(&socket_, &QTcpSocket::connected, this, [this] {
        // A fresh connection restarts parsing, so a command left half-read by the previous one
        // cannot swallow the first bytes.
        parse_ = Parse::Data;
        emit status(Connected, QStringLiteral("Connected."));
    });
    // Each onReadyRead call takes at most kReadPiece bytes, hence the loop; the status comes only
    // after every byte has been parsed and emitted.
    connect(&socket_, &QTcpSocket::disconnected, this, [this] {
        // The module's last words come before its going.
        while (socket_.bytesAvailable() > 0)
            onReadyRead();
        emit status(Disconnected, QStringLiteral("Disconnected."));
    });
    // Read from the event loop, not inside the socket's signal: a handler
    // that pumps events would otherwise hold what comes meanwhile.
    connect(&socket_, &QTcpSocket::readyRead, this, [this] { queuedRead_.post(); });
    connect(&socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        // A close by the peer is not an error here; the disconnected handler reports it as a
        // status.
        if (e != QAbstractSocket::RemoteHostClosedError)
            emit error(socket_.errorString());
    });
}

TelnetClient::~TelnetClient()
{
    // The socket goes after this object's own parts; what it says then
    // (its disconnection) must not run this object's handlers.
    QObject::disconnect(&socket_, nullptr, this, nullptr);
}

void TelnetClient::connectToHost()
{
    // Dropping any earlier connection first makes connectToHost start from the unconnected state.
    socket_.abort();
    socket_.connectToHost(host_, port_);
}

bool TelnetClient::connectAndWait(int timeoutMs)
{
    bool failed = false;
    // Any error ends the wait early; the connection is removed before returning because the lambda
    // refers to a local.
    auto c = connect(this, &TelnetClient::error, this, [&] { failed = true; });
    connectToHost();
    (void)platform::PumpWait::wait(timeoutMs, [&] { return failed || isConnected(); });
    disconnect(c);
    // Timeout and error both give false, since only the socket state decides.
    return isConnected();
}

void TelnetClient::disconnectFromHost()
{
    socket_.disconnectFromHost();
}

bool TelnetClient::isConnected() const
{
    return socket_.state() == QAbstractSocket::ConnectedState;
}

void TelnetClient::sendChar(char c)
{
    if (!isConnected())
        return;
    // A data byte of 255 is doubled (IAC IAC) so the peer does not read it as a command.
    send(static_cast<quint8>(c) == IAC ? QByteArray(2, char(IAC)) : QByteArray(1, c));
    socket_.flush();
}

void TelnetClient::send(const QByteArray& bytes)
{
    // At or above the limit the bytes are discarded, not queued.
    if (socket_.bytesToWrite() < kMaxPendingWrite)
        socket_.write(bytes);
}

void TelnetClient::reply(quint8 verb, quint8 option)
{
    const char out[3] = {char(IAC), char(verb), char(option)};
    send(QByteArray(out, 3));
}

void TelnetClient::onReadyRead()
{
    const QByteArray in = socket_.read(kReadPiece);
    // The rest after the other events.
    if (socket_.bytesAvailable() > 0)
        queuedRead_.post();
    // Plain bytes of this piece, emitted in one signal at the end.
    QByteArray data;
    for (char ch : in) {
        const auto b = static_cast<quint8>(ch);
        switch (parse_) {
        case Parse::Data:
            if (b == IAC)
                parse_ = Parse::Iac;
            else
                data.append(ch);
            break;
        case Parse::Iac:
            if (b == IAC) { // escaped 255
                data.append(ch);
                parse_ = Parse::Data;
            } else if (b == SB) {
                sub_.clear();
                parse_ = Parse::Sub;
                // Every command byte after IAC except a doubled IAC is reported; SB and the four
                // verbs still need more bytes.
                emit telnetCommand(b);
            } else if (b >= WILL && b <= DONT) {
                verb_ = b;
                parse_ = Parse::Verb;
                emit telnetCommand(b);
            } else {
                emit telnetCommand(b);
                parse_ = Parse::Data;
            }
            break;
        case Parse::Verb:
            // IAC DO 24 gets IAC WILL 24, IAC DO 1 gets IAC WONT 1; IAC WILL 3 gets IAC DO 3, IAC
            // WILL 24 gets IAC DONT 24; WONT and DONT get no reply.
            if (verb_ == DO)
                reply(b == OPT_TTYPE ? WILL : WONT, b);
            else if (verb_ == WILL)
                reply((b == OPT_ECHO || b == OPT_SGA) ? DO : DONT, b);
            parse_ = Parse::Data;
            break;
        case Parse::Sub:
            if (b == IAC)
                parse_ = Parse::SubIac;
            else if (sub_.size() < kMaxSub)
                sub_.append(ch);
            break;
        case Parse::SubIac:
            // IAC SB 24 1 IAC SE is answered IAC SB 24 0, the terminal type in Latin-1, IAC SE;
            // other bodies are ignored.
            if (b == SE) {
                if (sub_.size() >= 2 && quint8(sub_[0]) == OPT_TTYPE && quint8(sub_[1]) == TTYPE_SEND) {
                    QByteArray out;
                    out.append(char(IAC)).append(char(SB)).append(char(OPT_TTYPE)).append(char(TTYPE_IS));
                    out.append(terminalType().toLatin1());
                    out.append(char(IAC)).append(char(SE));
                    send(out);
                }
                parse_ = Parse::Data;
            } else {
                // Any byte but SE after IAC is kept, so IAC IAC stores one 255.
                if (sub_.size() < kMaxSub)
                    sub_.append(ch);
                parse_ = Parse::Sub;
            }
            break;
        }
    }
    // Sends the negotiation replies now rather than on the next event loop pass.
    socket_.flush();
    if (!data.isEmpty())
        emit dataAvailable(data);
}
