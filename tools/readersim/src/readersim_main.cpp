// readersim: simulated card readers behind serial-to-Ethernet modules.
#include "readersim/control_channel.h"
#include "readersim/pty_endpoint.h"
#include "readersim/simulated_reader.h"
#include "readersim/simulator.h"
#include "readersim/tcp_endpoint.h"
#include "readersim/telnet_setup.h"
#include "readersim/udp_endpoint.h"

#include "link/frame_codec.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

using namespace readersim;

namespace
{

// Flushes after each line, so a process reading the pipe gets it at once.
void out(const QString& line)
{
    std::printf("%s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
}

// The --pty-link symlinks and their pty paths, removed on the way out
// (also from a signal handler: only async-signal-safe calls there).
struct PtyLink {
    std::string link;
    std::string target;
};
// Paths are kept as encoded std::string so the signal handler needs no Qt calls.
std::vector<PtyLink> ptyLinks;

// A link is removed only if it still points at the pty recorded for it. readlink does not end the
// buffer with a NUL, so the comparison goes by the returned length.
void removePtyLinks()
{
    for (const PtyLink& l : ptyLinks) {
        char buf[256];
        const ssize_t n = ::readlink(l.link.c_str(), buf, sizeof buf);
        if (n == ssize_t(l.target.size()) && l.target.compare(0, l.target.size(), buf, size_t(n)) == 0)
            ::unlink(l.link.c_str());
    }
}

// After the links are gone, the default action is restored and the signal raised again, so the
// process ends as that signal would end it.
void onTerminate(int sig)
{
    removePtyLinks();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// A symlink at link to target; an older symlink there is replaced, anything
// else is left alone.
bool makePtyLink(const QString& link, const QString& target)
{
    // A symlink at the path is replaced; a regular file or directory there makes the call fail and
    // is left untouched.
    const QFileInfo info(link);
    if (info.isSymLink())
        ::unlink(QFile::encodeName(link).constData());
    else if (info.exists())
        return false;
    if (::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) != 0)
        return false;
    // Recorded only once the symlink exists, so cleanup touches only links this run made.
    ptyLinks.push_back({QFile::encodeName(link).toStdString(), QFile::encodeName(target).toStdString()});
    return true;
}

// Links made before an error are removed too; 2 is the exit status for every setup failure.
int fail(const QString& line)
{
    removePtyLinks();
    std::fprintf(stderr, "readersim: %s\n", line.toLocal8Bit().constData());
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("readersim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Simulated card readers for the maintenance console, without hardware.\n"
                       "Each reader answers on the TCP port of its serial-to-Ethernet module, and on\n"
                       "request on a pseudo-terminal (register the printed path as a COM port). The\n"
                       "module's UDP port answers discovery (F6) and tunnel (F8) datagrams.\n"
                       "Everything binds to loopback unless told otherwise. The control channel takes\n"
                       "one command per line (try 'help') on its TCP port or, with --stdin, on standard\n"
                       "input: silence or corrupt replies, inject statuses and events, take a reader\n"
                       "down, read the frame log and the firmware received."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption number({QStringLiteral("n"), QStringLiteral("number")},
                                    QStringLiteral("Number of the first reader (1-255)."),
                                    QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption readers(QStringLiteral("readers"),
                                     QStringLiteral("How many readers (numbered on from --number, TCP ports "
                                                    "counted on from --tcp-port)."),
                                     QStringLiteral("count"), QStringLiteral("1"));
    const QCommandLineOption fmi(QStringLiteral("fmi"),
                                 QStringLiteral("The readers answer the FMI listing (0x55)."));
    const QCommandLineOption version(QStringLiteral("version-text"), QStringLiteral("Version text (page 0)."),
                                     QStringLiteral("text"), QStringLiteral("Reader V 5.70"));
    const QCommandLineOption bootVersion(QStringLiteral("boot-text"),
                                         QStringLiteral("Version text of the boot loader."),
                                         QStringLiteral("text"), QStringLiteral("boot 1.02"));
    const QCommandLineOption newVersion(QStringLiteral("new-version-text"),
                                        QStringLiteral("Version text after a firmware update."),
                                        QStringLiteral("text"), QStringLiteral("Reader V 5.71"));
    const QCommandLineOption rebootMs(QStringLiteral("reboot-ms"), QStringLiteral("Silent time of a reboot."),
                                      QStringLiteral("ms"), QStringLiteral("3000"));
    const QCommandLineOption clear(QStringLiteral("clear"),
                                   QStringLiteral("No scrambling (the console's \"Resynchro auto\" off)."));
    const QCommandLineOption bootLoader(QStringLiteral("bootloader"),
                                        QStringLiteral("Start in the boot loader."));
    const QCommandLineOption bind(
        QStringLiteral("bind"),
        QStringLiteral("Address of the TCP ports; repeat it to give each reader its own "
                       "address (default 127.0.0.1)."),
        QStringLiteral("address"));
    const QCommandLineOption tcpPort(QStringLiteral("tcp-port"),
                                     QStringLiteral("TCP port of the first module."), QStringLiteral("port"),
                                     QStringLiteral("10001"));
    const QCommandLineOption noTcp(QStringLiteral("no-tcp"), QStringLiteral("No TCP port."));
    const QCommandLineOption telnetPort(
        QStringLiteral("telnet-port"),
        QStringLiteral("Give each module its Telnet set-up menu, the first on "
                       "this port (the modules use 9999)."),
        QStringLiteral("port"));
    const QCommandLineOption pty(QStringLiteral("pty"),
                                 QStringLiteral("Give each reader a pseudo-terminal too."));
    const QCommandLineOption ptyLink(
        QStringLiteral("pty-link"),
        QStringLiteral("Give each reader a pseudo-terminal and a symlink to it that stays the same "
                       "from run to run: path for the first reader, path-2, path-3... for the next "
                       "(removed on exit)."),
        QStringLiteral("path"));
    const QCommandLineOption udpBind(
        QStringLiteral("udp-bind"),
        QStringLiteral("Address of the UDP port (0.0.0.0 receives broadcasts; default "
                       "127.0.0.1)."),
        QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption udpPort(QStringLiteral("udp-port"), QStringLiteral("UDP port of the modules."),
                                     QStringLiteral("port"), QStringLiteral("30718"));
    const QCommandLineOption noUdp(QStringLiteral("no-udp"), QStringLiteral("No UDP port."));
    const QCommandLineOption controlPort(
        QStringLiteral("control-port"),
        QStringLiteral("Loopback TCP port of the control channel (0: any free "
                       "port)."),
        QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption stdinControl(QStringLiteral("stdin"),
                                          QStringLiteral("Read control commands from standard input."));
    parser.addOptions({number,  readers,    fmi,     version, bootVersion, newVersion,  rebootMs,
                       clear,   bootLoader, bind,    tcpPort, noTcp,       telnetPort,  pty,
                       ptyLink, udpBind,    udpPort, noUdp,   controlPort, stdinControl});
    // Positional arguments are refused. When the parser itself found no error, the message names
    // the first extra argument.
    if (!parser.parse(QCoreApplication::arguments()) || !parser.positionalArguments().isEmpty()) {
        const QString error =
            parser.errorText().isEmpty()
                ? QStringLiteral("unknown argument: %1").arg(parser.positionalArguments().value(0))
                : parser.errorText();
        std::fprintf(stderr, "readersim: %s\n%s", error.toLocal8Bit().constData(),
                     parser.helpText().toLocal8Bit().constData());
        return 2;
    }
    // showHelp prints the help and exits with status 0.
    if (parser.isSet(help))
        parser.showHelp(0);

    bool good = false;
    const int first = parser.value(number).toInt(&good);
    if (!good || first < 1 || first > 255)
        return fail(QStringLiteral("--number must be 1 to 255"));
    const int count = parser.value(readers).toInt(&good);
    // The last reader number must stay within 255: --number 250 allows at most --readers 6.
    if (!good || count < 1 || first + count - 1 > 255)
        return fail(QStringLiteral("--readers must be 1 or more and keep numbers below 256"));
    const int reboot = parser.value(rebootMs).toInt(&good);
    if (!good || reboot < 0)
        return fail(QStringLiteral("--reboot-ms must be 0 or more"));
    const int firstPort = parser.value(tcpPort).toInt(&good);
    // The last module's port, firstPort + count - 1, must also fit in 16 bits.
    if (!good || firstPort < 1 || firstPort + count - 1 > 65535)
        return fail(QStringLiteral("--tcp-port out of range"));
    QList<QHostAddress> addresses;
    for (const QString& text : parser.values(bind)) {
        QHostAddress a;
        if (!a.setAddress(text))
            return fail(QStringLiteral("bad address ") + text);
        addresses.append(a);
    }
    // Without --bind, every TCP port binds to loopback.
    if (addresses.isEmpty())
        addresses.append(QHostAddress(QHostAddress::LocalHost));
    // More than one --bind gives each listed reader its own address, all on the same port.
    const bool ownAddresses = addresses.size() > 1;

    Simulator sim;
    UdpEndpoint* udp = nullptr;
    // The UDP endpoint comes before the readers so each module can be added to it in the loop
    // below.
    if (!parser.isSet(noUdp)) {
        QHostAddress a;
        const int port = parser.value(udpPort).toInt(&good);
        if (!a.setAddress(parser.value(udpBind)) || !good || port < 1 || port > 65535)
            return fail(QStringLiteral("bad --udp-bind or --udp-port"));
        udp = sim.udp(a, static_cast<quint16>(port));
        if (!udp)
            return fail(QStringLiteral("cannot bind UDP %1:%2").arg(a.toString()).arg(port));
        // The port printed is the one the endpoint reports after binding.
        out(QStringLiteral("udp %1:%2").arg(a.toString()).arg(udp->port()));
    }

    for (int i = 0; i < count; ++i) {
        ReaderConfig config;
        // Readers are numbered on from --number, and all share the remaining options.
        config.number = static_cast<quint8>(first + i);
        config.fmi = parser.isSet(fmi);
        config.versionText = parser.value(version).toLatin1();
        config.bootVersionText = parser.value(bootVersion).toLatin1();
        config.newVersionText = parser.value(newVersion).toLatin1();
        config.rebootMs = reboot;
        config.scrambling = !parser.isSet(clear);
        config.startInBootLoader = parser.isSet(bootLoader);
        SimulatedReader* reader = sim.addReader(config);
        const ReaderEngine& e = reader->engine();
        out(QStringLiteral("reader %1: number %2, \"%3\", mac %4")
                .arg(i + 1)
                .arg(e.number())
                .arg(QString::fromLatin1(e.versionText()), BytesToColonHex(e.mac())));
        // Readers beyond the --bind list use its last address.
        const QHostAddress address = addresses.value(i, addresses.last());
        // With two addresses a and b and three readers: a:10001, b:10001, then b:10003, since
        // readers past the list count on from firstPort.
        const auto port =
            static_cast<quint16>(ownAddresses && i < addresses.size() ? firstPort : firstPort + i);
        if (!parser.isSet(noTcp)) {
            TcpEndpoint* tcp = sim.addTcp(reader, address, port);
            if (!tcp)
                return fail(QStringLiteral("cannot listen on TCP %1:%2").arg(address.toString()).arg(port));
            out(QStringLiteral("  tcp %1:%2").arg(address.toString()).arg(tcp->port()));
            // The Telnet menu only exists alongside a TCP port, and its port follows the same rule
            // as the TCP port.
            if (parser.isSet(telnetPort)) {
                const int base = parser.value(telnetPort).toInt(&good);
                const int menuPort = ownAddresses && i < addresses.size() ? base : base + i;
                // The menu is parented to the simulator, which then owns it.
                auto* menu = new TelnetSetupEndpoint(reader, tcp, &sim);
                if (!good || menuPort < 1 || menuPort > 65535 ||
                    !menu->listen(address, static_cast<quint16>(menuPort)))
                    return fail(QStringLiteral("cannot listen on Telnet %1:%2")
                                    .arg(address.toString())
                                    .arg(menuPort));
                menu->setRebootMs(reboot);
                out(QStringLiteral("  telnet %1:%2").arg(address.toString()).arg(menu->port()));
            }
        }
        // --pty-link implies a pseudo-terminal even without --pty.
        if (parser.isSet(pty) || parser.isSet(ptyLink)) {
            PtyEndpoint* p = sim.addPty(reader);
            if (!p)
                return fail(QStringLiteral("cannot open a pseudo-terminal"));
            out(QStringLiteral("  pty %1").arg(p->slavePath()));
            if (parser.isSet(ptyLink)) {
                // The index counts links made so far, so the first reader gets the path itself and
                // the next get path-2, path-3 and so on.
                const int index = int(ptyLinks.size());
                const QString link =
                    parser.value(ptyLink) + (index == 0 ? QString() : QStringLiteral("-%1").arg(index + 1));
                if (!makePtyLink(link, p->slavePath()))
                    return fail(QStringLiteral("cannot make the link %1").arg(link));
                out(QStringLiteral("  pty link %1").arg(link));
            }
        }
        // With one address, the module is added with a null QHostAddress; with several, it is tied
        // to its reader's address.
        if (udp && !udp->addModule(reader, {}, ownAddresses ? address : QHostAddress()))
            return fail(QStringLiteral("cannot answer UDP from %1").arg(address.toString()));
    }

    // Port 0 lets the system pick a free port; the line printed after listening gives the real
    // one.
    const int control = parser.value(controlPort).toInt(&good);
    if (!good || control < 0 || control > 65535)
        return fail(QStringLiteral("bad --control-port"));
    if (!sim.control()->listen(QHostAddress::LocalHost, static_cast<quint16>(control)))
        return fail(QStringLiteral("cannot listen on the control port"));
    out(QStringLiteral("control 127.0.0.1:%1").arg(sim.control()->port()));
    if (parser.isSet(stdinControl))
        sim.control()->attachStdin();
    // Queued, so the quit is delivered from the event loop after the command that asked for it has
    // been handled.
    QObject::connect(sim.control(), &ControlChannel::quitRequested, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    // Handlers are installed only after setup; failures before this point clean up through fail.
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        std::signal(sig, onTerminate);
    const int code = app.exec();
    // A normal exit from the event loop removes the links as well.
    removePtyLinks();
    return code;
}
