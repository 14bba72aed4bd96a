// Communication module: construction, serial and TCP links, ping, timers and
// the maker's other programs.
#include "link/tdm01.h"
#include "link/script_state.h"

#include "link/frame_codec.h"

#include "platform/hidapi_backend.h"
#include "platform/named_semaphore.h"
#include "platform/program_window.h"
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

// Where frames go while no one waits for replies.
class NoReplies final : public ReplySink
{
public:
    void frameArrived() override {}
    quint16 countFrame() override { return 0; }
    void frameChecked(const ReplyFrame&) override {}
    void replyLost() override {}
    void replyOkCleared() override {}
    [[nodiscard]] int replyTimeoutMs() const override { return 1000; }
};

NoReplies noReplies;

} // namespace

QString ScriptStateName(TScriptState state)
{
    static const char* const names[] = {"SCR_OFF", "SCR_WAITING", "SCR_ACK", "SCR_INIT"};
    const int i = static_cast<int>(state);
    return (i >= 0 && i < 4) ? QString::fromLatin1(names[i]) : QString();
}

QString ScriptStepName(TScriptStep step)
{
    static const char* const names[] = {"SCRP_ARRET", "SCRP_BTL",    "SCRP_LISTAGE", "SCRP_SYNCHRO",
                                        "SCRP_ENVOI", "SCRP_REBOOT", "SCRP_END"};
    return (step >= 0 && step < 7) ? QString::fromLatin1(names[step]) : QString();
}

Tdm01::Tdm01(ConsolePort& console, Services services, QObject* parent)
    : QObject(parent), console_(console), sink_(&noReplies),
      pause_(services.pause ? std::move(services.pause) : std::make_unique<PumpPause>()),
      clock_(services.clock ? services.clock : std::make_shared<platform::SteadyClock>()),
      pinger_(services.pinger ? std::move(services.pinger) : std::make_unique<platform::IcmpPinger>()),
      hid_(services.hid ? std::move(services.hid) : std::make_unique<platform::HidapiBackend>()),
      catalogue_(services.catalogue ? std::move(services.catalogue)
                                    : std::make_unique<platform::SerialCatalogue>()),
      usbLink_(*hid_)
{
    UsbReaderPresent = false;

    TimerReSynch.setInterval(200);
    TimerReSynch.setSingleShot(true);
    TimerPing.setInterval(2000);
    TimerXport.setInterval(4000);
    TimerXport.setSingleShot(true);
    TimerScan.setInterval(3000);
    TimerHidChange.setInterval(250);
    TimerHidChange.setSingleShot(true);
    connect(&TimerReSynch, &QTimer::timeout, this, &Tdm01::TimerReSynchTimer);
    connect(&TimerPing, &QTimer::timeout, this, &Tdm01::TimerPingTimer);
    connect(&TimerXport, &QTimer::timeout, this, &Tdm01::TimerXportTimer);
    connect(&TimerScan, &QTimer::timeout, this, &Tdm01::rescanTick);
    connect(&TimerHidChange, &QTimer::timeout, this, &Tdm01::TimerHidChangeTimer);
    partialTimer_.setSingleShot(true);
    connect(&partialTimer_, &QTimer::timeout, this, &Tdm01::dropStalePartialFrame);
    // Time-outs end no earlier than they say.
    for (QTimer* t : {&TimerReSynch, &TimerPing, &TimerXport, &TimerScan, &TimerHidChange, &partialTimer_})
        t->setTimerType(Qt::PreciseTimer);

    connect(&ACom1, &Link::bytesArrived, this, &Tdm01::ReceiveData);

    connect(&WSocket1, &Link::stateChanged, this, [this](Link::State state) {
        if (state == Link::State::Open)
            WSocket1SessionConnected(0);
        else if (state == Link::State::Closed)
            WSocket1SessionClosed(0);
    });
    connect(&WSocket1, &Link::bytesArrived, this, &Tdm01::ReceiveData);
    connect(&WSocket1, &TcpLink::failed, this, &Tdm01::WSocket1Error);

    connect(&usbLink_, &Link::bytesArrived, this, &Tdm01::ReceiveData);

    connect(&IdTelnet1, &TelnetClient::status, this, &Tdm01::IdTelnet1Status);
    connect(&IdTelnet1, &TelnetClient::telnetCommand, this,
            [this](int code) { console_.logDebug(QStringLiteral("#") + QString::number(code), true); });
    connect(&IdTelnet1, &TelnetClient::dataAvailable, this, &Tdm01::telnetDataArrived);

    connect(&IdTCPServer1, &LineServer::connected, this, [this](QTcpSocket* c) {
        console_.logDebug(QStringLiteral(">tcp connection from ") + peerText(c));
        greetQueue_.append(c);
        greetServerReaders();
    });
    connect(&IdTCPServer1, &LineServer::refused, this, [this](const QHostAddress& peer) {
        console_.logDebug(QStringLiteral(">tcp connexion refusée de ") + addressText(peer) +
                          QStringLiteral(" (") + QString::number(IdTCPServer1.maxConnections()) +
                          QStringLiteral(" connexions au plus)"));
    });
    connect(&IdTCPServer1, &LineServer::lineReceived, this, [this](QTcpSocket* c, const QByteArray& line) {
        console_.logDebug(QStringLiteral(">tcp execute from ") + peerText(c));
        QPointer<QTcpSocket> outer = lineFrom_;
        lineFrom_ = c;
        ReceiveData(line);
        lineFrom_ = outer;
    });
    connect(&serverLink_, &ServerConnectionLink::commandWritten, this,
            [this](QTcpSocket* c) { serverAsked_ = c; });
    connect(&IdTCPServer1, &LineServer::lineDropped, this, [this](QTcpSocket* c, qsizetype size) {
        console_.logDebug(QStringLiteral(">tcp ligne trop longue de ") + peerText(c) + QStringLiteral(" (") +
                          QString::number(size) + QStringLiteral(" octets), ignorée"));
    });
    connect(&IdTCPServer1, &LineServer::disconnected, this, [this](QTcpSocket* c) {
        greetQueue_.removeAll(c);
        if (c == greeted_) {
            // No reply can come any more: the greeting's wait ends now.
            greeted_ = nullptr;
            sink_->replyLost();
        }
        console_.logDebug(QStringLiteral(">tcp disconnection from ") + peerText(c));
    });

    // Datagrams on the UDP server are received and discarded, a bounded
    // number per pass: a flood must not hold the event loop.
    connect(&IdUDPServer1, &QUdpSocket::readyRead, this, &Tdm01::discardDatagrams);
}

Tdm01::~Tdm01()
{
    if (TcpServerActive())
        SetTcpServerActive(false);
    releaseReader();
    // The links close as their members go: their events must not reach a
    // half-destroyed module (nor the console through it).
    for (QObject* link : std::initializer_list<QObject*>{&ACom1, &WSocket1, &usbLink_, &IdTelnet1,
                                                         &IdTCPServer1, &IdUDPServer1})
        QObject::disconnect(link, nullptr, this, nullptr);
}

// ---- Serial link ----

bool Tdm01::OpenComPort(int number)
{
    CloseComPort();
    const QString path = catalogue_->pathOf(number);
    if (path.isEmpty())
        return false;
    ACom1.setPath(path);
    if (!ACom1.open())
        return false;
    comNumber_ = number;
    ClearRxBuffer();
    ACom1PortOpen();
    return true;
}

void Tdm01::CloseComPort()
{
    if (!ACom1.isOpen())
        return;
    ACom1.close();
    ACom1PortClose();
}

void Tdm01::ACom1PortOpen()
{
    const QString text = QStringLiteral("ComPort") + QString::number(comNumber_) + QStringLiteral(" ouvert");
    console_.logDebug(text);
    emit linkStateChanged(Indicator::SerialLink, true, text);
}

void Tdm01::ACom1PortClose()
{
    const QString text = QStringLiteral("ComPort") + QString::number(comNumber_) + QStringLiteral(" fermé");
    console_.logDebug(text);
    emit linkStateChanged(Indicator::SerialLink, false, text);
}

void Tdm01::setReplySink(ReplySink* sink)
{
    sink_ = sink ? sink : &noReplies;
}

void Tdm01::substituteLink(Link* link)
{
    QObject::disconnect(substituteBytes_);
    substitute_ = link;
    if (link)
        substituteBytes_ = connect(link, &Link::bytesArrived, this, &Tdm01::ReceiveData);
}

Link* Tdm01::linkFor(int linkValue)
{
    if (substitute_ && linkValue >= -1)
        return substitute_;
    if (linkValue == -1)
        return &WSocket1;
    if (linkValue == 0)
        return &usbLink_;
    if (linkValue > 0)
        return &ACom1;
    return nullptr;
}

// ---- TCP client ----

void Tdm01::ConnectTcp(const QString& address, quint16 port)
{
    WSocket1.setTarget(address, port);
    WSocket1.open();
}

void Tdm01::CloseTcp()
{
    WSocket1.close();
}

void Tdm01::WSocket1DataAvailable(int error)
{
    const QByteArray bytes = WSocket1.readPiece();
    if (error == 0) {
        if (!bytes.isEmpty())
            ReceiveData(bytes);
        return;
    }
    console_.logDebug(QStringLiteral("- socks in [err") + QString::number(error) + QStringLiteral("] ") +
                      BytesToColonHex(bytes));
}

void Tdm01::WSocket1SessionConnected(int)
{
    ClearRxBuffer();
    const QString text = QStringLiteral("Socket on ") + WSocket1.address() + QStringLiteral(" connected");
    console_.logDebug(text);
    emit linkStateChanged(Indicator::IpLink, true, text);
    if (console_.option(ConsolePort::Option::Pings))
        TimerPing.start();
}

void Tdm01::WSocket1SessionClosed(int)
{
    console_.logDebug(QStringLiteral("Socket closed"));
    TimerPing.stop();
    emit linkStateChanged(Indicator::IpLink, false,
                          QStringLiteral("Socket on ") + WSocket1.address() + QStringLiteral(" closed"));
}

void Tdm01::WSocket1Error()
{
    console_.logDebug(QStringLiteral(" * WSocket1Error"));
}

// ---- Ping ----

bool Tdm01::PingReader(const QString& address)
{
    const std::optional<int> count = pinger_->ping(address, kPingTimeoutMs, kPingDataBytes);
    if (!count) {
        console_.logDebug(QStringLiteral(" err ping"));
        return false;
    }
    if (*count == 1) {
        console_.logDebug(QStringLiteral("-(") + address + QStringLiteral(")-test ping ok"));
        return true;
    }
    console_.logDebug(QStringLiteral("-(") + address + QStringLiteral(")-erreur, ping=") +
                      QString::number(*count));
    console_.showDesktopAlert(QStringLiteral("Ping"), QStringLiteral("pas de réponse de ") + address,
                              0x4080FF, 2, 1);
    return false;
}

void Tdm01::TimerPingTimer()
{
    if (!PingReader(WSocket1.address())) {
        console_.showStatus(QStringLiteral("* plus de réponse du lecteur ip *"));
        TimerPing.stop();
    }
}

// ---- Timers ----

const QTimer& Tdm01::linkTimer(LinkTimer which) const
{
    switch (which) {
    case LinkTimer::Resynch:
        return TimerReSynch;
    case LinkTimer::PingWatch:
        return TimerPing;
    case LinkTimer::XportWait:
        return TimerXport;
    case LinkTimer::Rescan:
        return TimerScan;
    case LinkTimer::HidChange:
        break;
    }
    return TimerHidChange;
}

void Tdm01::setLinkTimerInterval(LinkTimer which, int ms)
{
    const_cast<QTimer&>(linkTimer(which)).setInterval(ms);
}

void Tdm01::TimerReSynchTimer()
{
    TimerReSynch.stop();
    if (console_.option(ConsolePort::Option::ResynchroAuto))
        emit resynchronisationDue();
}

void Tdm01::TimerXportTimer()
{
    TimerXport.stop();
    emit xportRebootWaited();
}

// ---- Telnet client ----

void Tdm01::IdTelnet1Status(int code, const QString& text)
{
    console_.logDebug(QString::number(code) + QStringLiteral("*") + text, true);
    if (code == TelnetClient::Connected) {
        emit telnetSessionChanged(true);
    } else if (code == TelnetClient::Disconnected) {
        console_.showDesktopAlert(QStringLiteral("Configuration xport"),
                                  QStringLiteral(" Attente reboot xport . . ."), 0xBCEDBC, 8, 1);
        pause_->wait(500);
        emit telnetSessionChanged(false);
        console_.showStatus(QStringLiteral("Telnet terminé, attente reboot xport..."));
        console_.logDebug(QStringLiteral("-ARX attente reboot xport..."));
        emit newReaderAddressDue();
        TimerXport.start();
    }
}

// ---- TCP and UDP servers ----

QHostAddress Tdm01::ServerAddressFromSettings(const QSettings& settings)
{
    const QString text = settings.value(QStringLiteral("link/tcpServerAddress")).toString().trimmed();
    QHostAddress a;
    if (text.isEmpty() || !a.setAddress(text))
        return QHostAddress::Any;
    return a;
}

int Tdm01::ServerConnectionLimitFromSettings(const QSettings& settings)
{
    bool ok = false;
    const int n = settings.value(QStringLiteral("link/tcpServerMaxConnections")).toInt(&ok);
    return ok && n > 0 ? n : kServerMaxConnections;
}

bool Tdm01::SetTcpServerActive(bool on, quint16 port)
{
    if (!on) {
        IdTCPServer1.stop();
        greetQueue_.clear();
        serverLink_.close();
        return true;
    }
    if (IdTCPServer1.isListening())
        return true;
    IdTCPServer1.setMaxConnections(ServerConnectionLimitFromSettings(QSettings()));
    return IdTCPServer1.listen(serverAddress_, port);
}

void Tdm01::greetServerReaders()
{
    // One greeting at a time: a reader that connects while another one's
    // greeting waits for its reply is greeted after it, not inside its wait.
    if (greeting_)
        return;
    greeting_ = true;
    while (!greetQueue_.isEmpty()) {
        QPointer<QTcpSocket> c = greetQueue_.takeFirst();
        if (!c || c->state() != QAbstractSocket::ConnectedState || platform::PumpWait::quitRequested())
            continue;
        serverLink_.setConnection(c);
        greeted_ = c;
        ClearRxBuffer();
        emit serverReaderConnected();
        greeted_ = nullptr;
    }
    greeting_ = false;
}

void Tdm01::discardDatagrams()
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

bool Tdm01::SetUdpServerActive(bool on, quint16 port)
{
    if (!on) {
        IdUDPServer1.close();
        return true;
    }
    if (UdpServerActive())
        return true;
    return IdUDPServer1.bind(serverAddress_, port);
}

// ---- The maker's other programs ----

bool Tdm01::SemaphoreExists(const QString& name)
{
    return platform::NamedSemaphoreExists(name.left(24));
}

bool Tdm01::QuitProgramBySemaphore(const QString& title, const QString& name, bool)
{
    // The semaphore is only looked at, never kept: "close" is always honoured.
    if (!platform::NamedSemaphoreExists(name.left(24)))
        return false;
    return platform::ProgramWindow::postQuit(QStringLiteral("TApplication"), title.left(260));
}
