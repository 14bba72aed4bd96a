/*
 * Parses text commands that inject faults into simulated readers or inspect them, and answers each
 * command with lines of text. A successful command ends with "ok"; a failed one gives a single
 * "error ..." line. Commands come from TCP clients after listen, or from standard input after
 * attachStdin. Both paths cut their input into newline-terminated lines, pass each line to
 * execute, and write the answers back where the line came from. execute looks up the reader by its
 * 1-based position in the list that addReader fills. It tries the card commands first, then the
 * commands handled here, then the firmware faults.
 */
#include "readersim/control_channel.h"

#include "readersim/card_slot.h"
#include "readersim/simulated_reader.h"

#include "link/frame_codec.h"

#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstdio>
#include <unistd.h>

namespace readersim
{

namespace
{

// Most junk bytes one command sends.
constexpr int kMaxJunk = 1 << 20;

// The help text. "help" returns it, followed by the card command help and "ok". Editing these
// lines changes only what clients read, not how commands are parsed.
const QStringList kHelp = {
    QStringLiteral("readers                        list the readers (id number mode version)"),
    QStringLiteral("silence <id> <n>               answer nothing to the next n frames"),
    QStringLiteral("corrupt <id> checksum|cut|garbage|glued   spoil the next reply"),
    QStringLiteral("status <id> <ins> <status>     answer the next <ins> with <status> (hex)"),
    QStringLiteral("event <id> <ins> [data] [status]   send a frame unasked (hex; data '-' for none)"),
    QStringLiteral("junk <id> <n> [fd|random]      send n junk bytes unasked (start bytes by default)"),
    QStringLiteral("down <id> | up <id>            take the reader off the links and back"),
    QStringLiteral("card <id> in|out               put a card on the reader or take it off"),
    QStringLiteral(
        "scrambling <id> on|off         secured frames scrambled or in clear (\"Resynchro auto\")"),
    QStringLiteral("log <id>                       the frame log (decoded frames with their time)"),
    QStringLiteral("clearlog <id>                  empty the frame log"),
    QStringLiteral("firmware <id>                  the firmware records stored (D0/D1 and data)"),
    QStringLiteral("record <id> <n> <status>       answer firmware record n (from 1) with <status> (hex)"),
    QStringLiteral("drop <id> <n>                  leave the links once firmware record n is answered"),
    QStringLiteral("reboot <id> <ms>|never         silent time of the next reboots"),
    QStringLiteral("quit                           stop the simulator"),
};

// Hex digits, colons and blanks allowed; anything else fails.
bool parseHex(const QString& text, QByteArray& out)
{
    // A lone "-" stands for no data, so "event" can send a frame with an empty data field and
    // still give a status after it.
    if (text == QLatin1String("-")) {
        out.clear();
        return true;
    }
    // Colons are dropped before the digits are paired, so "0A:1b" and "0a1B" both give the two
    // bytes 0x0A 0x1B.
    QByteArray digits;
    for (QChar c : text) {
        if (c == QLatin1Char(':') || c.isSpace())
            continue;
        if (!isxdigit(c.toLatin1()) || c.unicode() > 0x7F)
            return false;
        digits.append(c.toLatin1());
    }
    // An odd number of digits, such as "ABC", fails because the digits cannot form whole bytes.
    if (digits.size() % 2 != 0)
        return false;
    out = QByteArray::fromHex(digits);
    return true;
}

// Succeeds only when the hex comes to exactly one byte. "7f" and "7:F" pass; "-", "0102" and "G1"
// fail.
bool parseByte(const QString& text, quint8& out)
{
    QByteArray b;
    if (!parseHex(text, b) || b.size() != 1)
        return false;
    out = static_cast<quint8>(b[0]);
    return true;
}

// An error answer carries no trailing "ok", so a client can tell success from failure by the first
// word of the last line.
QStringList fail(const QString& why)
{
    return {QStringLiteral("error ") + why};
}

// "record", "drop" and "reboot": false when the line is none of them;
// error stays empty when it was carried out.
bool firmwareFault(const QString& cmd, const QStringList& args, ReaderEngine& engine, QString& error)
{
    bool good = false;
    // args[1] is the reader id, which execute has already resolved, so each command's own values
    // start at args[2]. A wrong argument count falls through and ends as "unknown command".
    if (cmd == QLatin1String("record") && args.size() == 4) {
        const int n = args[2].toInt(&good);
        quint8 status = 0;
        if (!good || n < 1 || !parseByte(args[3], status))
            error = QStringLiteral("record is a number from 1, status one hex byte");
        else
            engine.injectRecordStatus(n, status);
        return true;
    }
    if (cmd == QLatin1String("drop") && args.size() == 3) {
        const int n = args[2].toInt(&good);
        if (!good || n < 1)
            error = QStringLiteral("record is a number from 1");
        else
            engine.dropAfterRecord(n);
        return true;
    }
    if (cmd == QLatin1String("reboot") && args.size() == 3) {
        // "never" is passed on as -1, the only negative value that gets through; an explicit
        // negative number is refused.
        const bool never = args[2] == QLatin1String("never");
        const int ms = never ? -1 : args[2].toInt(&good);
        if (!never && (!good || ms < 0))
            error = QStringLiteral("reboot time is milliseconds or never");
        else
            engine.setRebootMs(ms);
        return true;
    }
    return false;
}

} // namespace

ControlChannel::ControlChannel(QObject* parent) : QObject(parent) {}

ControlChannel::~ControlChannel() = default;

// A reader's position fixes its id: the first reader added is id 1, the second is id 2, and so on.
void ControlChannel::addReader(SimulatedReader* reader)
{
    readers_.append(reader);
}

// An id fails if it is not a number, is 0, is past the end, or names a null slot. The error quotes
// at most 16 characters of the id so that a long argument cannot swell the answer.
SimulatedReader* ControlChannel::readerAt(const QString& id, QString& error) const
{
    bool ok = false;
    const int index = id.toInt(&ok);
    if (!ok || index < 1 || index > readers_.size() || !readers_[index - 1]) {
        error = QStringLiteral("no reader ") + id.left(16);
        return nullptr;
    }
    return readers_[index - 1];
}

QStringList ControlChannel::execute(const QString& line)
{
    // simplified collapses any run of whitespace, so tabs and repeated blanks separate words like
    // a single space. Only the command word is lowercased; the arguments keep their case.
    const QStringList args = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // A blank line gets no answer at all, not even "ok".
    if (args.isEmpty())
        return {};
    const QString cmd = args[0].toLower();
    const QString ok = QStringLiteral("ok");
    if (cmd == QLatin1String("help"))
        return kHelp + CardCommandsHelp() + QStringList{ok};
    if (cmd == QLatin1String("quit")) {
        emit quitRequested();
        return {ok};
    }
    if (cmd == QLatin1String("readers")) {
        QStringList out;
        // One line per non-null reader, e.g. "1 number=5 fmi=0 mode=application up=1 session=0
        // mac=... version=...". The first field is the id that other commands take, not the
        // reader's protocol number.
        for (int i = 0; i < readers_.size(); ++i) {
            if (!readers_[i])
                continue;
            const ReaderEngine& e = readers_[i]->engine();
            out.append(
                QStringLiteral("%1 number=%2 fmi=%3 mode=%4 up=%5 session=%6 mac=%7 version=%8")
                    .arg(i + 1)
                    .arg(e.number())
                    .arg(e.fmi() ? 1 : 0)
                    .arg(e.inBootLoader() ? QStringLiteral("bootloader") : QStringLiteral("application"))
                    .arg(e.isUp() ? 1 : 0)
                    .arg(e.hasSession() ? 1 : 0)
                    .arg(BytesToColonHex(e.mac()), QString::fromLatin1(e.versionText())));
        }
        out.append(ok);
        return out;
    }
    // Every command below this point needs a reader id as its second word.
    if (args.size() < 2)
        return fail(QStringLiteral("unknown command or missing reader id; try help"));
    QString error;
    SimulatedReader* reader = readerAt(args[1], error);
    if (!reader)
        return fail(error);
    ReaderEngine& engine = reader->engine();
    // Card commands are tried first. RunCardCommand returns an answer only for lines it handles,
    // so a command name it claims is never reached by the checks below.
    if (auto answer = RunCardCommand(args, *reader))
        return *answer;

    if (cmd == QLatin1String("silence") && args.size() == 3) {
        bool good = false;
        // A count of 0 is accepted and passed on as it is.
        const int n = args[2].toInt(&good);
        if (!good || n < 0)
            return fail(QStringLiteral("bad count"));
        engine.silenceNext(n);
        return {ok};
    }
    if (cmd == QLatin1String("corrupt") && args.size() == 3) {
        // The map is built once; kind names are matched case-insensitively because the argument is
        // lowercased.
        static const QMap<QString, ReaderEngine::Corruption> kinds = {
            {QStringLiteral("checksum"), ReaderEngine::Corruption::BadChecksum},
            {QStringLiteral("cut"), ReaderEngine::Corruption::CutShort},
            {QStringLiteral("garbage"), ReaderEngine::Corruption::GarbageBefore},
            {QStringLiteral("glued"), ReaderEngine::Corruption::Glued},
        };
        const auto it = kinds.find(args[2].toLower());
        if (it == kinds.end())
            return fail(QStringLiteral("corruption is checksum, cut, garbage or glued"));
        engine.corruptNext(it.value());
        return {ok};
    }
    if (cmd == QLatin1String("status") && args.size() == 4) {
        quint8 ins = 0;
        quint8 status = 0;
        if (!parseByte(args[2], ins) || !parseByte(args[3], status))
            return fail(QStringLiteral("instruction and status are one hex byte each"));
        engine.injectStatus(ins, status);
        return {ok};
    }
    if (cmd == QLatin1String("event") && args.size() >= 3 && args.size() <= 5) {
        quint8 ins = 0;
        // With no status argument the event carries 0x90, the value the engine names kStatusOk.
        quint8 status = 0x90;
        QByteArray data;
        if (!parseByte(args[2], ins) || (args.size() >= 4 && !parseHex(args[3], data)) ||
            (args.size() == 5 && !parseByte(args[4], status)))
            return fail(QStringLiteral("event <id> <ins> [data] [status], in hex"));
        // 200 bytes is below the 245-byte limit that the engine applies to events itself.
        if (data.size() > 200)
            return fail(QStringLiteral("event data too long"));
        reader->sendEvent(ins, data, status);
        return {ok};
    }
    if (cmd == QLatin1String("junk") && (args.size() == 3 || args.size() == 4)) {
        bool good = false;
        const int n = args[2].toInt(&good);
        const QString kind = args.size() == 4 ? args[3].toLower() : QStringLiteral("fd");
        if (!good || n < 1 || n > kMaxJunk ||
            (kind != QLatin1String("fd") && kind != QLatin1String("random")))
            return fail(QStringLiteral("junk <id> <n> [fd|random], n from 1 to %1").arg(kMaxJunk));
        // By default the junk is n copies of 0xFD, the start bytes the help text mentions;
        // "random" overwrites every byte.
        QByteArray junk(n, char(0xFD));
        if (kind == QLatin1String("random")) {
            // The same bytes for the same count: runs can be repeated.
            QRandomGenerator rng(static_cast<quint32>(n));
            // bounded(256) yields values from 0 to 255, so any byte value can appear.
            for (char& c : junk)
                c = static_cast<char>(rng.bounded(256));
        }
        reader->sendJunk(junk);
        return {ok};
    }
    if (cmd == QLatin1String("down") && args.size() == 2) {
        reader->takeDown();
        return {ok};
    }
    if (cmd == QLatin1String("up") && args.size() == 2) {
        reader->bringUp();
        return {ok};
    }
    if (cmd == QLatin1String("card") && args.size() == 3) {
        const QString what = args[2].toLower();
        if (what != QLatin1String("in") && what != QLatin1String("out"))
            return fail(QStringLiteral("card in or card out"));
        // Only "in" and "out" reach this line, so the comparison picks between exactly those two.
        engine.setCardPresent(what == QLatin1String("in"));
        return {ok};
    }
    if (cmd == QLatin1String("scrambling") && args.size() == 3) {
        const QString what = args[2].toLower();
        if (what != QLatin1String("on") && what != QLatin1String("off"))
            return fail(QStringLiteral("scrambling on or scrambling off"));
        engine.setScrambling(what == QLatin1String("on"));
        return {ok};
    }
    if (cmd == QLatin1String("log") && args.size() == 2) {
        QStringList out;
        for (const FrameLogEntry& entry : engine.log())
            out.append(entry.toLine());
        out.append(ok);
        return out;
    }
    if (cmd == QLatin1String("clearlog") && args.size() == 2) {
        engine.clearLog();
        return {ok};
    }
    // firmwareFault returns true for record, drop and reboot whenever the argument count fits,
    // even if a value is bad; the error string then decides between "ok" and the message.
    if (firmwareFault(cmd, args, engine, error))
        return error.isEmpty() ? QStringList{ok} : fail(error);
    if (cmd == QLatin1String("firmware") && args.size() == 2) {
        QStringList out;
        // One line per stored record: the instruction byte in hex, then its data in colon hex.
        // Then "activated yes" or "activated no", then "ok".
        for (const ReaderEngine::FirmwareRecord& record : engine.firmware())
            out.append(BytesToHex(QByteArray(1, static_cast<char>(record.instruction))) + QLatin1Char(' ') +
                       BytesToColonHex(record.data));
        out.append(QStringLiteral("activated ") +
                   (engine.firmwareActivated() ? QStringLiteral("yes") : QStringLiteral("no")));
        out.append(ok);
        return out;
    }
    return fail(QStringLiteral("unknown command or wrong arguments; try help"));
}

bool ControlChannel::listen(const QHostAddress& address, quint16 port)
{
    // The server is created once; a later call reuses it and only listens again.
    if (!server_) {
        server_ = new QTcpServer(this);
        connect(server_, &QTcpServer::newConnection, this, [this] {
            // Loops until no connection is pending, because one newConnection signal can stand for
            // several connections. Each socket deletes itself after it disconnects.
            while (QTcpSocket* socket = server_->nextPendingConnection()) {
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                    while (socket->canReadLine()) {
                        // readLine(4096) returns at most 4095 bytes, so a longer line comes back
                        // without its newline.
                        const QByteArray raw = socket->readLine(4096);
                        if (!raw.endsWith('\n')) {
                            // A line longer than any command: drop the connection.
                            socket->abort();
                            return;
                        }
                        const QString line = QString::fromUtf8(raw).trimmed();
                        // Several commands arriving in one packet are run in order, and each
                        // answer goes back to the same socket on its own line.
                        for (const QString& answer : execute(line))
                            socket->write(answer.toUtf8() + '\n');
                    }
                    // A line longer than any command: drop the connection.
                    if (socket->bytesAvailable() > 4096)
                        socket->abort();
                });
            }
        });
    }
    return server_->listen(address, port);
}

quint16 ControlChannel::port() const
{
    // Returns 0 until listen has created the server.
    return server_ ? server_->serverPort() : 0;
}

void ControlChannel::attachStdin()
{
    // Only one stdin notifier is ever made; later calls do nothing.
    if (stdin_)
        return;
    stdin_ = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(stdin_, &QSocketNotifier::activated, this, &ControlChannel::readStdin);
}

void ControlChannel::readStdin()
{
    char buffer[1024];
    // Reads at most 1024 bytes per activation; a partial line waits in stdinBuffer_ for the rest.
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) {
        // End of input: stop listening, keep running (a pipe may simply close).
        stdin_->setEnabled(false);
        return;
    }
    stdinBuffer_.append(buffer, static_cast<qsizetype>(n));
    qsizetype eol;
    while ((eol = stdinBuffer_.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(stdinBuffer_.left(eol)).trimmed();
        stdinBuffer_.remove(0, eol + 1);
        for (const QString& answer : execute(line))
            std::printf("%s\n", answer.toUtf8().constData());
        // Output is flushed after each command so that a client reading through a pipe sees the
        // answers at once.
        std::fflush(stdout);
    }
    // A tail of more than 4096 bytes with no newline is thrown away whole, which bounds the
    // buffer's size.
    if (stdinBuffer_.size() > 4096)
        stdinBuffer_.clear();
}

} // namespace readersim
