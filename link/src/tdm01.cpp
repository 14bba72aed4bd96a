// Communication module: construction, serial and TCP links.
#include "link/tdm01.h"
#include "link/script_state.h"

#include "link/frame_codec.h"

#include "source_framing.h"

#include "platform/hidapi_backend.h"

namespace
{

// Where frames go while no one waits for replies.
class NoReplies final : public ReplySink
{
public:
    // Frames are dropped here. Every callback does nothing, and countFrame returns a default-made
    // count.
    void frameArrived() override {}
    FrameCount countFrame(const QObject*) override { return {}; }
    void frameChecked(const ReplyFrame&) override {}
    void replyLost(const QObject*) override {}
    void replyOkCleared() override {}
    // A fixed reply time-out of 1000 ms applies while this sink is in place.
    [[nodiscard]] int replyTimeoutMs() const override { return 1000; }
};

// This single instance is sink_ from construction and whenever setReplySink is given null, so
// sink_ is never null.
NoReplies noReplies;

} // namespace

QString ScriptStateName(TScriptState state)
{
    static const char* const names[] = {"SCR_OFF", "SCR_WAITING", "SCR_ACK", "SCR_INIT"};
    const int i = static_cast<int>(state);
    // Any value outside 0..3 gives an empty string instead of reading past the four names.
    return (i >= 0 && i < 4) ? QString::fromLatin1(names[i]) : QString();
}

QString ScriptStepName(TScriptStep step)
{
    static const char* const names[] = {"SCRP_ARRET", "SCRP_BTL",    "SCRP_LISTAGE", "SCRP_SYNCHRO",
                                        "SCRP_ENVOI", "SCRP_REBOOT", "SCRP_END"};
    // The same bound check covers the seven step names: a step of 7 or -1 gives an empty string.
    return (step >= 0 && step < 7) ? QString::fromLatin1(names[step]) : QString();
}

// Each service left empty in services is replaced by a default implementation. usbLink_,
// pingWatch_, telnet_ and usbListing_ are then built on the chosen backends.
Tdm01::Tdm01(ConsolePort& console, Services services, QObject* parent)
    : QObject(parent), console_(console), sink_(&noReplies),
      pause_(services.pause ? std::move(services.pause) : std::make_unique<PumpPause>()),
      clock_(services.clock ? services.clock : std::make_shared<platform::SteadyClock>()),
      hid_(services.hid ? std::move(services.hid) : std::make_unique<platform::HidapiBackend>()),
      catalogue_(services.catalogue ? std::move(services.catalogue)
                                    : std::make_unique<platform::SerialCatalogue>()),
      usbLink_(*hid_), resynch_(console),
      pingWatch_(console,
                 services.pinger ? std::move(services.pinger) : std::make_unique<platform::IcmpPinger>(),
                 WSocket1),
      telnet_(console, *pause_), usbListing_(*this, console, *hid_, rescan_, clock_), servers_(*this, console)
{
    // The framings are made in the body, once this is complete. A partial frame that outlives the
    // reply time-out is passed to dropStalePartialFrame.
    framings_ = std::make_unique<SourceFramings>([this](SourceFraming& f) { dropStalePartialFrame(f); });

    // Each link's bytes reach ReceiveFrom tagged with that link, so each source keeps its own
    // framing.
    connect(&ACom1, &Link::bytesArrived, this, [this](const QByteArray& b) { ReceiveFrom(&ACom1, b); });

    // Opening is ignored. Only Open and Closed map to the session handlers, which are called with
    // error 0.
    connect(&WSocket1, &Link::stateChanged, this, [this](Link::State state) {
        if (state == Link::State::Open)
            WSocket1SessionConnected(0);
        else if (state == Link::State::Closed)
            WSocket1SessionClosed(0);
    });
    connect(&WSocket1, &Link::bytesArrived, this, [this](const QByteArray& b) { ReceiveFrom(&WSocket1, b); });
    // Proxy errors, resource and unknown errors, and all other errors go to three separate log
    // handlers. TcpLink emits no failed for a remote close.
    connect(&WSocket1, &TcpLink::failed, this,
            [this](QAbstractSocket::SocketError error, const QString& message) {
                switch (error) {
                case QAbstractSocket::ProxyAuthenticationRequiredError:
                case QAbstractSocket::ProxyConnectionRefusedError:
                case QAbstractSocket::ProxyConnectionClosedError:
                case QAbstractSocket::ProxyConnectionTimeoutError:
                case QAbstractSocket::ProxyNotFoundError:
                case QAbstractSocket::ProxyProtocolError:
                    WSocket1SocksError(int(error), message);
                    break;
                case QAbstractSocket::SocketResourceError:
                case QAbstractSocket::UnknownSocketError:
                    WSocket1BgException(message);
                    break;
                default:
                    WSocket1Error();
                }
            });

    connect(&usbLink_, &Link::bytesArrived, this, [this](const QByteArray& b) { ReceiveFrom(&usbLink_, b); });
}

Tdm01::~Tdm01()
{
    // The TCP server is switched off while the module it was built on is still whole.
    if (servers_.TcpServerActive())
        servers_.SetTcpServerActive(false);
    usbLink_.close();
    // The links close as their members go: their events must not reach a
    // half-destroyed module (nor the console through it).
    for (QObject* link : std::initializer_list<QObject*>{&ACom1, &WSocket1, &usbLink_})
        QObject::disconnect(link, nullptr, this, nullptr);
}

// ---- Serial link ----

bool Tdm01::OpenComPort(int number)
{
    // Any open port is closed first, so a failed open leaves the serial link closed and comNumber_
    // unchanged.
    CloseComPort();
    const QString path = catalogue_->pathOf(number);
    // A number with no path in the catalogue fails before the link is touched.
    if (path.isEmpty())
        return false;
    ACom1.setPath(path);
    if (!ACom1.open())
        return false;
    comNumber_ = number;
    // This link's receive state is cleared only after a successful open, before the open is
    // announced.
    ClearRxBuffer(&ACom1);
    ACom1PortOpen();
    return true;
}

void Tdm01::CloseComPort()
{
    // Closing a port that is not open announces nothing, so each close is reported once.
    if (!ACom1.isOpen())
        return;
    ACom1.close();
    ACom1PortClose();
}

void Tdm01::ACom1PortOpen()
{
    // The stored number from the last successful open names the port, and the close message uses
    // the same number.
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

std::unique_ptr<platform::AppSettings> Tdm01::readSettings()
{
    auto read = std::make_unique<platform::AppSettings>();
    // Each note from the fresh read goes to both the debug log and the status line. The settings
    // object then goes to the caller.
    for (const platform::AppSettings::Note& note : settingsNotes_.fresh(*read)) {
        console_.logDebug(note.log);
        console_.showStatus(note.status);
    }
    return read;
}

void Tdm01::setReplySink(ReplySink* sink)
{
    sink_ = sink ? sink : &noReplies;
}

void Tdm01::substituteLink(Link* link)
{
    // Only one substitute is connected at a time: the previous bytes connection is cut first, and
    // null just removes it.
    QObject::disconnect(substituteBytes_);
    substitute_ = link;
    if (link)
        substituteBytes_ = connect(link, &Link::bytesArrived, this,
                                   [this, link](const QByteArray& b) { ReceiveFrom(link, b); });
}

Link* Tdm01::linkFor(int linkValue)
{
    // A substitute stands in for every link value from -1 up. Example: 3 gives substitute_, while
    // -2 still gives nullptr.
    if (substitute_ && linkValue >= -1)
        return substitute_;
    if (linkValue == -1)
        return &WSocket1;
    if (linkValue == 0)
        return &usbLink_;
    // Any positive value means the serial link, whatever the number.
    if (linkValue > 0)
        return &ACom1;
    return nullptr;
}

// ---- TCP client ----

void Tdm01::ConnectTcp(const QString& address, quint16 port)
{
    // The target is set before open, which aborts any connection in progress. The outcome arrives
    // later through stateChanged.
    WSocket1.setTarget(address, port);
    WSocket1.open();
}

void Tdm01::CloseTcp()
{
    WSocket1.close();
}

void Tdm01::WSocket1DataAvailable(int error)
{
    // A piece is read whatever the error, so the bytes leave the socket either way. With an error
    // they are only logged in hex.
    const QByteArray bytes = WSocket1.readPiece();
    if (error == 0) {
        if (!bytes.isEmpty())
            ReceiveFrom(&WSocket1, bytes);
        return;
    }
    console_.logDebug(QStringLiteral("- socks in [err") + QString::number(error) + QStringLiteral("] ") +
                      BytesToColonHex(bytes));
}

void Tdm01::WSocket1SessionConnected(int)
{
    // Bytes left from an earlier connection are cleared before the connection is announced.
    ClearRxBuffer(&WSocket1);
    const QString text = QStringLiteral("Socket on ") + WSocket1.address() + QStringLiteral(" connected");
    console_.logDebug(text);
    emit linkStateChanged(Indicator::IpLink, true, text);
    // Pinging starts only when the option is on. The close handler stops it whatever the option.
    if (console_.option(ConsolePort::Option::Pings))
        pingWatch_.start();
}

void Tdm01::WSocket1SessionClosed(int)
{
    console_.logDebug(QStringLiteral("Socket closed"));
    pingWatch_.stop();
    emit linkStateChanged(Indicator::IpLink, false,
                          QStringLiteral("Socket on ") + WSocket1.address() + QStringLiteral(" closed"));
}

void Tdm01::WSocket1Error()
{
    console_.logDebug(QStringLiteral(" * WSocket1Error"));
}

void Tdm01::WSocket1BgException(const QString& message)
{
    console_.logDebug(QStringLiteral(" * WSocket1BgException ") + message);
}

void Tdm01::WSocket1SocksError(int code, const QString& message)
{
    console_.logDebug(QStringLiteral(" * WSocket1SocksError ") + QString::number(code) +
                      QStringLiteral(" : ") + message);
}
