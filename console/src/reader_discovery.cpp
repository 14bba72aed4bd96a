// Reader discovery: the three passes, the whole discovery with its splash
// and alert, and the rescan timer.
#include "reader_discovery.h"

#include "reader_list_controller.h"
#include "splash_window.h"
#include "ui_config_network_page.h"
#include "ui_debug_page.h"
#include "ui_main_window.h"
#include "ui_readers_panel.h"
#include "ui_udp_client_page.h"

#include "actions/console_actions.h"
#include "firmware/firmware_script.h"
#include "link/script_state.h"
#include "link/tdm01.h"
#include "readers/broadcast_addresses.h"
#include "readers/detection.h"
#include "readers/readers.h"
#include "readers/serial_ports.h"
#include "readers/udp_discovery.h"
#include "runner/command_runner.h"
#include "runner/window_port.h"

#include "platform/network_info.h"
#include "platform/prompter.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>

ReaderDiscovery::ReaderDiscovery(const Pages& pages, QWidget* owner, const State& state,
                                 ReaderListController& list, CommandRunner& runner, WindowPort& console,
                                 Tdm01& module, ReaderAreaHost& host, platform::Prompter* prompter,
                                 QObject* parent)
    : QObject(parent), pages_(pages), owner_(owner), s_(state), list_(list), runner_(runner),
      console_(console), dm_(module), host_(host), prompter_(prompter)
{
    // The buttons, the listing action and the rescan tick are connected once, here.
    bind();
}

ReaderDiscovery::~ReaderDiscovery()
{
    // The splash made by showSplash is deleted with the discovery, whether it is shown or hidden.
    delete splash_;
}

void ReaderDiscovery::bind()
{
    connect(pages_.readers.bDetect, &QPushButton::clicked, this, &ReaderDiscovery::bDetectClick);
    connect(pages_.frame.actListage, &QAction::triggered, this, &ReaderDiscovery::Listage1Click);
    connect(pages_.readers.bRefreshUSB, &QPushButton::clicked, this, &ReaderDiscovery::RefreshUSBClick);
    connect(&dm_.rescan(), &ReaderRescan::rescanTick, this, &ReaderDiscovery::TimerScanTimer);
}

bool ReaderDiscovery::scriptRunning() const
{
    // Any script state other than SCR_OFF counts as running.
    return host_.scriptState() != SCR_OFF;
}

bool ReaderDiscovery::refusedDuringUpdate(const QString& what)
{
    // A discovery or a new USB listing would take the reader from the update:
    // it could be left in its boot loader.
    if (!host_.updateRunning())
        return false;
    console_.logDebug(firmware::UpdateRefusalLine(what), false);
    console_.showStatus(firmware::UpdateRunningText());
    return true;
}

QString ReaderDiscovery::scriptPosition() const
{
    // The state's and the step's names joined by '/', for the rescan's log lines.
    return ScriptStateName(host_.scriptState()) + QLatin1Char('/') + ScriptStepName(host_.scriptStep());
}

void ReaderDiscovery::showSplash(const QString& text)
{
    // The splash is built once, hidden by closeSplash and shown again by later calls; between
    // passes only its text changes.
    if (!splash_) {
        splash_ = new TSplashWindow(QString(), owner_,
                                    Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        splash_->setObjectName(QStringLiteral("splash"));
        splash_->setAttribute(Qt::WA_ShowWithoutActivating);
        splash_->setAlignment(Qt::AlignCenter);
        splash_->setMinimumSize(320, 60);
        splash_->setFrameStyle(QFrame::Box | QFrame::Plain);
    }
    splash_->setText(text);
    // Size and position are set only when it becomes visible, so a new text while it shows does
    // not move it; it is centred over the owner's geometry.
    if (!splash_->isVisible()) {
        splash_->adjustSize();
        if (owner_)
            splash_->move(owner_->geometry().center() - splash_->rect().center());
        splash_->show();
    }
}

void ReaderDiscovery::closeSplash()
{
    if (splash_)
        splash_->hide();
}

void ReaderDiscovery::bDetectClick()
{
    // The status is cleared and then set to the listing banner; the preset lamps go off even when
    // the click is then refused.
    console_.showStatus(QString());
    console_.showStatus(QStringLiteral(" - Listage -"));
    host_.presetLampsOff();
    if (host_.busy()) {
        console_.logDebug(actions::BusyRefusalLine(QStringLiteral("listage")), false);
        console_.showStatus(actions::CommandRunningText());
        return;
    }
    if (refusedDuringUpdate(QStringLiteral("listage")))
        return;
    dm_.rescan().setRescanInterval(100);
    // The button stays disabled for the whole discovery, so requestDetection, which checks it,
    // cannot start a second one from inside it.
    pages_.readers.bDetect->setEnabled(false);
    // Any exception from the discovery is caught here, so the button is always enabled again.
    try {
        (void)DetectionLecteurs();
    } catch (...) {
    }
    pages_.readers.bDetect->setEnabled(true);
}

void ReaderDiscovery::requestDetection()
{
    if (pages_.readers.bDetect->isEnabled())
        bDetectClick();
}

int ReaderDiscovery::DetectionLecteurs()
{
    console_.logDebug(QStringLiteral(">DetectionLecteurs"), false);
    if (refusedDuringUpdate(QStringLiteral("listage")))
        return 0;
    const bool any = pages_.readers.cbUSB->isChecked() || pages_.readers.cbCom->isChecked() ||
                     pages_.readers.cbIP->isChecked();
    // detecting_ keeps a discovery from starting again inside itself while its pauses and
    // processEvents let the window run. With no box checked, only the count is logged.
    if (any && !detecting_) {
        detecting_ = true;
        dm_.usbListing().setListingCheck(false);
        pages_.configNetwork.eAddrIpLect->setText(QString());
        showSplash(QStringLiteral("Recherche de lecteurs..."));
        ipFound_.clear();

        const bool hadItems = !s_.readers.isEmpty();
        s_.readers.clear();
        list_.showReaderItems();
        // cbMini and cbFMI are unchecked only when there were readers to forget.
        if (hadItems) {
            pages_.readers.cbMini->setChecked(false);
            pages_.readers.cbFMI->setChecked(false);
        }

        // The passes run in the order USB, serial, IP; the splash counts all three even when a box
        // is unchecked and its pass is skipped.
        try {
            showSplash(QStringLiteral("Recherche de lecteurs 1/3..."));
            if (pages_.readers.cbUSB->isChecked())
                (void)ListUsbReaders();
            showSplash(QStringLiteral("Recherche de lecteurs 2/3..."));
            if (pages_.readers.cbCom->isChecked())
                ScanSerialPorts();
            showSplash(QStringLiteral("Recherche de lecteurs 3/3..."));
            // The addresses that answered stay in ipFound_ for the alert below.
            if (pages_.readers.cbIP->isChecked())
                (void)ListIPReaders();
        } catch (...) {
            // On an exception the splash is hidden and detecting_ reset before the exception goes
            // on up, so a later discovery can still run.
            closeSplash();
            detecting_ = false;
            throw;
        }
        closeSplash();
        detecting_ = false;
        console_.delay(100);

        const QList<TLecteur> listed = s_.readers.entries();
        const int count = static_cast<int>(listed.size());
        console_.logDebug(QStringLiteral("detection terminée - ") + QString::number(count) +
                              QStringLiteral(" lecteur(s) trouvé(s)."),
                          false);
        // With readers found, the first is selected, shown and handled as if it had been clicked.
        if (!s_.readers.isEmpty()) {
            s_.readers.select(0);
            list_.showReaderItems();
            list_.rgReaderClick();
        }
        // The IP readers confirmed by a listing are compared with the distinct
        // addresses that answered the UDP discovery, not with every answer.
        const DetectionAlert alert =
            DetectionOutcome(listed, ipFound_, pages_.configNetwork.eAddrIpLect->text().isEmpty());
        // An empty status line leaves the status as it is; the desktop alert is shown at the end
        // of each discovery, with the alert's text, colour, duration and position.
        if (!alert.statusLine.isEmpty())
            console_.showStatus(alert.statusLine);
        if (alert.showProgXport)
            pages_.configNetwork.bProgXport->setVisible(true);
        console_.showDesktopAlert(QString::fromUtf8(kDetectionHeader), alert.text, alert.colour,
                                  alert.seconds, alert.position);
        list_.UpdateControlStates();
    }
    // The count is read after any discovery, so with no box checked, or while already detecting,
    // the current list's count is returned.
    const int count = s_.readers.count();
    console_.logDebug(QStringLiteral("<DetectionLecteurs ") + QString::number(count) +
                          QStringLiteral(" lecteur(s)"),
                      false);
    return count;
}

bool ReaderDiscovery::ListUsbReaders()
{
    showSplash(QStringLiteral("Recherche de lecteur USB..."));
    // The USB pass sets the current link to USB and the pause maximum to 250 before it lists.
    s_.current.Link = kLinkUsb;
    console_.logDebug(QStringLiteral("-listage usb - lecteurs..."), false);
    s_.adjust.setMax(250);
    const bool present = dm_.usbListing().usbReaderPresent();
    // The plain listing is sent only when a USB reader is present; the FMI retry also needs no
    // good reply after the pause and the reader still present.
    if (present)
        (void)list_.SendListing(false);
    if (pages_.debug.cbDetectFMI->isChecked()) {
        console_.delay(static_cast<int>(s_.adjust.max()));
        console_.logDebug(QStringLiteral("-listage usb - fmi..."), false);
        // A reply dispatched during the pause counts.
        if (!runner_.replyOk() && dm_.usbListing().usbReaderPresent())
            (void)list_.SendListing(true);
    }
    // Returns whether a reader was present, not whether it answered.
    return present;
}

void ReaderDiscovery::listWithFmi()
{
    (void)list_.SendListing(false);
    if (pages_.debug.cbDetectFMI->isChecked()) {
        // A fixed 250 ms pause here, where the USB pass waits for adjust's maximum.
        console_.delay(250);
        if (!runner_.replyOk())
            (void)list_.SendListing(true);
    }
}

void ReaderDiscovery::ScanSerialPorts()
{
    s_.serialPorts = list_.ListSerialPorts();
    // With no serial port found, the pass logs nothing.
    if (s_.serialPorts.isEmpty())
        return;
    console_.logDebug(QStringLiteral("-listage com..."), false);
    for (const SerialScanStep& step : SerialScanOrder(s_.serialPorts)) {
        showSplash(SerialScanSplash(step));
        // The window answers between ports, also when none of them opens.
        QCoreApplication::processEvents();
        if (!step.port) {
            console_.logDebug(QStringLiteral(" # erreur"), false);
            continue;
        }
        const int number = *step.port;
        s_.current.Link = number;
        console_.logDebug(QStringLiteral("-scan com") + QString::number(number) + QStringLiteral("..."),
                          false);
        if (!dm_.OpenComPort(number)) {
            console_.logDebug(QStringLiteral(" # erreur"), false);
            continue;
        }
        listWithFmi();
        // Every opened port waits for adjust's maximum after its listing; a port with no good
        // reply waits SilentPortExtraPauseMs more before it is closed.
        console_.delay(static_cast<int>(s_.adjust.max()));
        if (!runner_.replyOk())
            console_.delay(SilentPortExtraPauseMs(s_.adjust.max()));
        dm_.CloseComPort();
    }
}

QStringList ReaderDiscovery::ListBroadcastAddresses()
{
    std::function<QString(const QString&)> confirm;
    if (pages_.debug.cbBroadcast->isChecked())
        confirm = [this](const QString& b) {
            const std::optional<QString> typed =
                prompter_ ? prompter_->input(QStringLiteral("Broadcast"), QStringLiteral("adresse:"), b)
                          : std::nullopt;
            return typed ? typed->trimmed() : b;
        };
    const BroadcastList list = ::ListBroadcastAddresses(host_.network(), confirm);
    // Each line of the list goes to the status bar or to the debug log, according to its kind.
    for (const ReaderLogLine& line : list.lines) {
        if (line.kind == ReaderLogLine::Kind::Status)
            console_.showStatus(line.text);
        else
            console_.logDebug(line.text, false);
    }
    return list.addresses;
}

int ReaderDiscovery::ScanUdpBroadcast(const QString& broadcast, QStringList& found)
{
    // Any open TCP link is closed, and the current link is set to IP, before the broadcast.
    if (dm_.TcpConnected())
        dm_.CloseTcp();
    pages_.configNetwork.eAddrIpLect->setText(QString());
    s_.current.Link = kLinkIp;
    console_.logDebug(QStringLiteral("recherche lecteur - broadcast ") + broadcast, false);

    UdpOptions options;
    options.selectTimeoutMs = pages_.debug.jvUDPTimeOut->value() * 1000;
    pages_.udpClient.eMac->setText(QStringLiteral("MAC"));
    const qsizetype before = found.size();
    const UdpDiscovery::Result result =
        UdpDiscovery(options).run(broadcast, [&](const UdpDiscovery::Hit& hit) {
            pages_.configNetwork.eAddrIpLect->setText(hit.address);
            pages_.udpClient.eIPfixe->setText(hit.address);
            const QString seen = hit.address + QStringLiteral(" (") + hit.mac + QStringLiteral(")");
            console_.logDebug(QStringLiteral("-scan IP: ") + seen, false);
            console_.showStatus(QStringLiteral("< IP: ") + seen);
            pages_.udpClient.lbMacs->addItem(hit.mac);
            pages_.udpClient.eMac->setText(hit.mac);
            found << hit.address;
        });
    if (result.failure == UdpDiscovery::Failure::Bind)
        console_.logDebug(QString::fromUtf8(kBindSocketError), false);
    else if (result.failure == UdpDiscovery::Failure::Send)
        console_.logDebug(QString::fromUtf8(kSendSocketError), false);
    console_.delay(100);
    // The count covers this broadcast's hits only: with two addresses already in found and three
    // new hits, 3 is returned.
    return static_cast<int>(found.size() - before);
}

int ReaderDiscovery::ListIPReaders()
{
    const QStringList broadcasts = ListBroadcastAddresses();
    showSplash(QStringLiteral("Recherche de lecteur IP..."));
    QStringList found;
    // lbMacs is cleared once per IP pass, so it gathers the MACs from every broadcast address.
    pages_.udpClient.lbMacs->clear();
    for (const QString& b : broadcasts) {
        const int k = ScanUdpBroadcast(b, found);
        console_.showStatus(ScanStatusLine(b, k));
    }
    // ipFound_ keeps every address found, for the alert; the return value counts them, not the
    // readers that answered a listing.
    ipFound_ = found;
    const int n = static_cast<int>(found.size());
    for (int i = 0; i < n; ++i) {
        const QString& a = found[i];
        pages_.configNetwork.eAddrIpLect->setText(a);
        console_.logDebug(QStringLiteral("-listage IP - lecteur ") + a + QStringLiteral("..."), false);
        // The second of three addresses, for example, shows '2/3'.
        showSplash(QStringLiteral("Vérification lecteur IP %1/%2...").arg(i + 1).arg(n));
        // No connection is tried while the host is closing; an address that cannot be connected
        // gets no listing.
        if (!host_.closing() && runner_.ConnectTcpReader(a)) {
            listWithFmi();
            dm_.CloseTcp();
        }
    }
    return n;
}

void ReaderDiscovery::TimerScanTimer()
{
    const bool script = scriptRunning();
    const QString position = QStringLiteral(">TimerScanTimer ") + scriptPosition();
    console_.logDebug(QStringLiteral(">>reader rescan..."), false);
    if (script)
        console_.logDebug(position, false);
    // The rescan is stopped first and runs again only on the paths below that call startRescan.
    dm_.rescan().stopRescan();

    // Outside a script, the tick runs a full discovery when idle, and otherwise restarts the
    // rescan to wait.
    if (script) {
        // A command, a discovery or an operation in progress: try again at the next tick.
        if (host_.busy()) {
            dm_.rescan().startRescan();
            return;
        }
        const int link = s_.current.Link;
        console_.logDebug(QStringLiteral("- listage (") + QString::number(link) + QStringLiteral(")..."),
                          false);
        bool replied = false;
        // IP, serial and USB links send the same listing; the USB link sends it only when a reader
        // is present, so a missing reader counts as no reply.
        if (link == kLinkIp) {
            console_.logDebug(QStringLiteral("- listage IP..."), false);
            replied = list_.SendListing(false, true).ok;
        } else if (IsSerialLink(link)) {
            console_.logDebug(QStringLiteral("- listage com..."), false);
            replied = list_.SendListing(false, true).ok;
        } else if (link == kLinkUsb) {
            if (dm_.usbListing().usbReaderPresent()) {
                console_.logDebug(QStringLiteral("- hid rescan..."), false);
                replied = list_.SendListing(false, true).ok;
            } else {
                console_.logDebug(QStringLiteral("- hid : pas de lecteur..."), false);
            }
        }
        // The interval becomes 1000 ms; the timer runs again only when no good reply came, so a
        // reader that answers ends the rescan.
        dm_.rescan().setRescanInterval(1000);
        if (!replied)
            dm_.rescan().startRescan();
    } else if (!host_.busy()) {
        (void)DetectionLecteurs();
    } else {
        dm_.rescan().startRescan(); // the rescan waits for what is in progress
    }

    // The script position is logged again after the listing, when a script still runs.
    if (scriptRunning())
        console_.logDebug(QStringLiteral(">TimerScanTimer ") + scriptPosition(), false);
    console_.logDebug(QStringLiteral("<<reader rescan..."), false);
}

void ReaderDiscovery::Listage1Click()
{
    // The listing frame is only put into the command fields, not sent; the USB listing check is
    // switched on.
    host_.frameTextToFields(QStringLiteral(":54:00:00:00"));
    dm_.usbListing().setListingCheck(true);
}

void ReaderDiscovery::RefreshUSBClick()
{
    // Nothing is refreshed during an update or when cbUSB is unchecked.
    if (refusedDuringUpdate(QStringLiteral("RefreshUSB")) || !pages_.readers.cbUSB->isChecked())
        return;
    console_.logDebug(QStringLiteral("-Refreshing USB..."), false);
    dm_.usbListing().JvHidDeviceChange();
}
