/*
 * Serves a line-based setup menu over TCP to one operator at a time, editing a copy of the saved
 * settings. On save it takes the setup port, the data port and the reader down, then brings them
 * back on the new address after a delay. The dialogue is a queue of Questions, each with a prompt,
 * a count of answer lines and a callback. askNext() sends the head only when no answer is awaited,
 * and receive() collects lines until the count is met, runs the callback, then asks the next one.
 * Callbacks steer the menu by adding Questions to the queue.
 */
#include "readersim/telnet_setup.h"

#include "readersim/simulated_reader.h"
#include "readersim/tcp_endpoint.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace readersim
{

namespace
{

// Zero-pads to three digits, so 7 becomes "007" and 192 stays "192".
QByteArray octetText(quint8 b)
{
    return QByteArray::number(b).rightJustified(3, '0');
}

QByteArray dottedText(const std::array<quint8, 4>& a)
{
    return QByteArray::number(a[0]) + '.' + QByteArray::number(a[1]) + '.' + QByteArray::number(a[2]) + '.' +
           QByteArray::number(a[3]);
}

bool isZero(const std::array<quint8, 4>& a)
{
    return a == std::array<quint8, 4>{0, 0, 0, 0};
}

// An empty answer keeps the value; a number 0..255 replaces it.
void takeOctet(const QByteArray& line, quint8& octet)
{
    bool ok = false;
    const int v = line.trimmed().toInt(&ok);
    if (ok && v >= 0 && v <= 255)
        octet = static_cast<quint8>(v);
}

// Makes carriage returns and line feeds visible as backslash escapes in the transcript, so a
// received "OK" plus CR LF is logged as the plain text OK\r\n.
QString shown(const QByteArray& text)
{
    QString s = QString::fromLatin1(text);
    s.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    s.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return s;
}

// A blank answer keeps current; otherwise any answer starting with y or Y counts as yes, so "yes"
// gives true and "no" or "1" gives false.
bool saysYes(const QByteArray& line, bool current)
{
    const QByteArray t = line.trimmed().toUpper();
    return t.isEmpty() ? current : t.startsWith('Y');
}

} // namespace

TelnetSetupEndpoint::TelnetSetupEndpoint(SimulatedReader* reader, TcpEndpoint* tcp, QObject* parent)
    : QObject(parent), reader_(reader), tcp_(tcp), server_(new QTcpServer(this))
{
    connect(server_, &QTcpServer::newConnection, this, &TelnetSetupEndpoint::accept);
}

TelnetSetupEndpoint::~TelnetSetupEndpoint() = default;

bool TelnetSetupEndpoint::listen(const QHostAddress& address, quint16 port)
{
    if (!server_->listen(address, port))
        return false;
    port_ = server_->serverPort();
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        const quint32 a = address.toIPv4Address();
        saved_.address = {quint8(a >> 24), quint8(a >> 16), quint8(a >> 8), quint8(a)};
    }
    return true;
}

quint16 TelnetSetupEndpoint::port() const
{
    return server_->serverPort();
}

QHostAddress TelnetSetupEndpoint::address() const
{
    return server_->serverAddress();
}

// Returns the prompts sent so far, oldest first, with line breaks in the escaped text form that
// shown() gave them.
QList<QByteArray> TelnetSetupEndpoint::prompts() const
{
    QList<QByteArray> out;
    for (const QString& line : transcript_) {
        if (line.startsWith(QLatin1String("out ")))
            out << line.mid(4).toLatin1();
    }
    return out;
}

void TelnetSetupEndpoint::accept()
{
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        // The menu serves one operator at a time.
        if (session_ || !reader_) {
            socket->write("Setup busy\r\n");
            socket->disconnectFromHost();
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            continue;
        }
        // Each session starts from the saved settings, with an empty queue and no partial line.
        session_ = socket;
        lineBuffer_.clear();
        answers_.clear();
        queue_.clear();
        waiting_ = false;
        edit_ = saved_;
        connect(socket, &QTcpSocket::readyRead, this, &TelnetSetupEndpoint::receive);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // The banner's hex digits are the last three of the first six bytes of page 5 of the
        // reader's engine.
        socket->write("MAC address 00204A" + reader_->engine().page(5).left(6).right(3).toHex().toUpper() +
                      "\r\nSoftware version V6.1.0.0 (simulated)\r\n\r\n");
        // With a password set, it is asked first; a wrong answer closes the session before the
        // setup prompt is reached.
        if (!saved_.password.isEmpty()) {
            queue_.append({"Enter Password : ", 1, [this](const QList<QByteArray>& a) {
                               if (a.first() == saved_.password)
                                   return;
                               session_->write("\r\nWrong password\r\n");
                               endSession();
                           }});
        }
        // Any line, even a blank one, passes this prompt. It prints the current settings and
        // queues the main menu.
        queue_.append({"Press Enter for Setup Mode ", 1, [this](const QList<QByteArray>&) {
                           session_->write("\r\n*** basic parameters\r\nIP addr " +
                                           dottedText(edit_.address) + ", netmask bits " +
                                           QByteArray::number(edit_.hostBits) +
                                           "\r\n*** Channel 1\r\nBaudrate " +
                                           QByteArray::number(edit_.baudRate) + ", I/F Mode 4C, Flow 00\r\n");
                           mainMenu();
                       }});
        askNext();
    }
}

void TelnetSetupEndpoint::ask(const Question& q)
{
    current_ = q;
    answers_.clear();
    waiting_ = true;
    transcript_ << QStringLiteral("out ") + shown(q.text);
    // The flush pushes the prompt out now, since no line ending follows it.
    session_->write(q.text);
    session_->flush();
}

void TelnetSetupEndpoint::askNext()
{
    // Does nothing while an answer is awaited, so a Question queued from inside a callback waits
    // until receive() calls this.
    if (!session_ || waiting_ || queue_.isEmpty())
        return;
    ask(queue_.takeFirst());
}

void TelnetSetupEndpoint::receive()
{
    if (!session_)
        return;
    // Only a carriage return ends a line; line feeds and NULs are skipped, so CR LF and CR NUL
    // each end exactly one line. At most 64 characters are kept per line, and the rest are
    // dropped.
    for (const char c : session_->readAll()) {
        if (c == '\n' || c == '\0')
            continue;
        if (c != '\r') {
            if (lineBuffer_.size() < 64)
                lineBuffer_.append(c);
            continue;
        }
        const QByteArray line = lineBuffer_;
        lineBuffer_.clear();
        transcript_ << QStringLiteral("in ") + shown(line);
        if (!waiting_)
            continue;                   // typed ahead of any prompt: dropped
        session_->write(line + "\r\n"); // the module echoes what it reads
        answers_ << line;
        if (answers_.size() < current_.lines)
            continue;
        waiting_ = false;
        // The callback runs on a copy, since it may rewrite the queue or end the session.
        const Question done = current_;
        done.apply(answers_);
        // A callback that ended the session (wrong password, exit or save) leaves the remaining
        // bytes unread.
        if (!session_)
            return;
        askNext();
    }
}

void TelnetSetupEndpoint::mainMenu()
{
    // Every choice other than 8 and 9 queues its follow-up questions and then the menu again, so
    // the menu comes back after them. Choice 7 resets only the netmask bits and the baud rate.
    queue_.append(
        {"\r\nChange Setup:\r\n  0 Server\r\n  1 Channel 1\r\n  7 Defaults\r\n  8 Exit without save\r\n"
         "  9 Save and exit            Your choice ? ",
         1, [this](const QList<QByteArray>& a) {
             const QByteArray choice = a.first().trimmed();
             if (choice == "0") {
                 serverQuestions();
             } else if (choice == "1") {
                 channelQuestions();
             } else if (choice == "7") {
                 edit_.hostBits = 8;
                 edit_.baudRate = 9600;
             } else if (choice == "8") {
                 session_->write("\r\nExiting without save !\r\n");
                 endSession();
                 return;
             } else if (choice == "9") {
                 save();
                 return;
             } else {
                 queue_.append({"\r\nunrecognized choice, press Enter ", 1, [](const auto&) {}});
             }
             mainMenu();
         }});
}

// Asks all four octets in one prompt that shows the current values, for example
// "(192).(168).(000).(005) ", and waits for four lines. A blank or out-of-range line keeps its
// octet. target must outlive the queued Question, which holds a reference to it.
void TelnetSetupEndpoint::octetQuestions(const QByteArray& intro, std::array<quint8, 4>& target)
{
    QByteArray text = intro;
    for (int i = 0; i < 4; ++i)
        text += (i ? ".(" : "(") + octetText(target[static_cast<std::size_t>(i)]) + ") ";
    queue_.append({text, 4, [&target](const QList<QByteArray>& a) {
                       for (int i = 0; i < 4; ++i)
                           takeOctet(a.at(i), target[static_cast<std::size_t>(i)]);
                   }});
}

void TelnetSetupEndpoint::yesNoOctets(const QByteArray& prompt, bool current, std::array<quint8, 4>& target,
                                      const QByteArray& octetsIntro)
{
    queue_.append({prompt + (current ? "(Y) ? " : "(N) ? "), 1,
                   [this, current, &target, octetsIntro](const QList<QByteArray>& a) {
                       if (!saysYes(a.first(), current)) {
                           target = {0, 0, 0, 0};
                           return;
                       }
                       // Asked next, before the rest of the list.
                       const QList<Question> rest = queue_;
                       queue_.clear();
                       octetQuestions(octetsIntro, target);
                       queue_ += rest;
                   }});
}

void TelnetSetupEndpoint::serverQuestions()
{
    octetQuestions("\r\nIP Address : ", edit_.address);
    yesNoOctets("\r\nSet Gateway IP Address ", !isZero(edit_.gateway), edit_.gateway, "Gateway IP addr ");
    // Accepts 0 to 30; anything else, blank included, keeps the old value.
    queue_.append({"\r\nNetmask: Number of Bits for Host Part (0=default) (" +
                       QByteArray::number(edit_.hostBits) + ") ",
                   1, [this](const QList<QByteArray>& a) {
                       bool ok = false;
                       const int v = a.first().trimmed().toInt(&ok);
                       if (ok && v >= 0 && v <= 30)
                           edit_.hostBits = v;
                   }});
    // The prompt text differs by one space depending on whether a DNS server is set.
    yesNoOctets(isZero(edit_.dns) ? "\r\nSet DNS Server IP addr  " : "\r\nSet DNS Server IP addr ",
                !isZero(edit_.dns), edit_.dns, "DNS Server IP addr ");
    // A yes puts the new-password prompt at the head of the queue, so it is asked next. Its whole
    // line, untrimmed, becomes the password.
    queue_.append({"\r\nChange Telnet/Web Manager password (N) ? ", 1, [this](const QList<QByteArray>& a) {
                       if (!saysYes(a.first(), false))
                           return;
                       queue_.prepend({"\r\nEnter new Password : ", 1,
                                       [this](const QList<QByteArray>& p) { edit_.password = p.first(); }});
                   }});
    for (const char* q :
         {"\r\nChange DHCP device name (not set) ? (N) ? ", "\r\nEnable DHCP FQDN option :  (N) ? "})
        queue_.append({q, 1, [](const auto&) {}});
}

void TelnetSetupEndpoint::channelQuestions()
{
    // Any positive whole number is taken as the baud rate; blank or zero keeps the old one.
    queue_.append({"\r\nBaudrate (" + QByteArray::number(edit_.baudRate) + ") ? ", 1,
                   [this](const QList<QByteArray>& a) {
                       bool ok = false;
                       const int v = a.first().trimmed().toInt(&ok);
                       if (ok && v > 0)
                           edit_.baudRate = v;
                   }});
    // These are asked only to follow the dialogue; their answers are dropped.
    for (const char* q : {"\r\nI/F Mode (4C) ? ", "\r\nFlow (00) ? ", "\r\nPort No (10001) ? ",
                          "\r\nConnectMode (C0) ? ", "\r\nSend '+++' in Modem Mode  (Y) ? ",
                          "\r\nShow IP addr after 'RING'  (Y) ? ", "\r\nAuto increment source port  (N) ? "})
        queue_.append({q, 1, [](const auto&) {}});
    // The remote address asks its octets one by one.
    queue_.append({"\r\nRemote IP Address : (" + octetText(edit_.remote[0]) + ") ", 1,
                   [this](const QList<QByteArray>& a) { takeOctet(a.first(), edit_.remote[0]); }});
    for (std::size_t i = 1; i < 4; ++i)
        queue_.append({".(" + octetText(edit_.remote[i]) + ") ", 1,
                       [this, i](const QList<QByteArray>& a) { takeOctet(a.first(), edit_.remote[i]); }});
    for (const char* q : {"\r\nRemote Port  (0) ? ", "\r\nDisConnMode (00) ? ", "\r\nFlushMode   (00) ? "})
        queue_.append({q, 1, [](const auto&) {}});
    // The disconnect time takes two prompts, one on each side of the colon, and both answers are
    // dropped.
    queue_.append({"\r\nDisConnTime (00:00) ?", 1, [](const auto&) {}});
    queue_.append({":(00) ", 1, [](const auto&) {}});
    for (const char* q : {"\r\nSendChar 1  (00) ? ", "\r\nSendChar 2  (00) ? "})
        queue_.append({q, 1, [](const auto&) {}});
}

void TelnetSetupEndpoint::save()
{
    // saved_ is updated first, so the address chosen below is the new one.
    saved_ = edit_;
    session_->write("\r\nParameters stored ...\r\n");
    endSession();
    // The module reboots: both ports go away and come back on the new address.
    const QHostAddress old = server_->serverAddress();
    // Read before close(), after which the port would read 0.
    const quint16 tcpPort = tcp_ ? tcp_->port() : 0;
    const QHostAddress next = (isZero(saved_.address) || saved_.address[0] == 0)
                                  ? old
                                  : QHostAddress(QString::fromLatin1(dottedText(saved_.address)));
    server_->close();
    if (tcp_)
        tcp_->close();
    if (reader_)
        reader_->takeDown();
    // After rebootMs_ both servers listen again on the chosen address with their old ports. A
    // failed listen is ignored, and rebooted() is emitted either way.
    QTimer::singleShot(rebootMs_, this, [this, next, tcpPort] {
        (void)server_->listen(next, port_);
        if (tcp_)
            (void)tcp_->listen(next, tcpPort);
        if (reader_)
            reader_->bringUp();
        emit rebooted(next);
    });
}

void TelnetSetupEndpoint::endSession()
{
    // Clearing the queue and waiting_ stops askNext() and receive() from doing anything more.
    // session_ goes null at once, and the socket deletes itself once it is disconnected.
    queue_.clear();
    waiting_ = false;
    if (session_) {
        session_->flush();
        session_->disconnectFromHost();
    }
    session_ = nullptr;
}

} // namespace readersim
