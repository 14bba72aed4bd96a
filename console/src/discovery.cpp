// Reader discovery: the listing command, the three passes (USB, serial
// ports, the local network), the whole discovery with its splash and alert,
// and the rescan timer.
#include "tfprincipale.h"
#include "ui_tfprincipale.h"

#include "firmware/firmware_controller.h"
#include "link/script_state.h"
#include "link/tdm01.h"
#include "readers/broadcast_addresses.h"
#include "readers/detection.h"
#include "readers/serial_ports.h"
#include "readers/udp_discovery.h"

#include "platform/network_info.h"

#include <QLabel>

// The label is created once and parented to the window, then reused. Size and centring are set
// only when it becomes visible, so text changes during a scan leave it where it is.
void TfPrincipale::showSplash(const QString& text)
{
    if (!splash_) {
        splash_ = new QLabel(this, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        splash_->setObjectName(QStringLiteral("splash"));
        splash_->setAttribute(Qt::WA_ShowWithoutActivating);
        splash_->setAlignment(Qt::AlignCenter);
        splash_->setMinimumSize(320, 60);
        splash_->setFrameStyle(QFrame::Box | QFrame::Plain);
    }
    splash_->setText(text);
    if (!splash_->isVisible()) {
        splash_->adjustSize();
        splash_->move(geometry().center() - splash_->rect().center());
        splash_->show();
    }
}

// Only hidden, so the next showSplash reuses the same label.
void TfPrincipale::closeSplash()
{
    if (splash_)
        splash_->hide();
}

// The module's timeout is taken from the UI before sending. Instruction 55 asks the FMI listing
// and 54 the plain one. The 500 ms retry depends only on a missing reply and a USB reader being
// present, whatever link is current.
void TfPrincipale::SendListing(bool fmi)
{
    Tdm01& dm = *dm01_;
    CloseMessageServer();
    dm.TimerTimeOut.setInterval(ui->jvComTimeOut->value());
    const QString ins = fmi ? QStringLiteral("55") : QStringLiteral("54");
    const auto send = [&] {
        SendCommand(QStringLiteral("0"), QStringLiteral("FD"), ins, QStringLiteral("0"), QStringLiteral("0"),
                    QStringLiteral("0"), true);
    };
    send();
    if (!dm.ReplyOk && dm.UsbReaderPresent) {
        Delay(500);
        LogDebug(QStringLiteral("-2e essai"));
        send();
    }
}

// The lamps are turned off and the status line cleared even when busy. The button stays disabled
// during detection, and any exception is swallowed so it is always enabled again.
void TfPrincipale::bDetectClick()
{
    Tdm01& dm = *dm01_;
    ShowStatus(QString());
    ShowStatus(QStringLiteral(" - Listage -"));
    presetLampsOff();
    if (Busy())
        return;
    firmwareArea_->stopScript();
    dm.TimerScan.setInterval(100);
    ui->bDetect->setEnabled(false);
    try {
        (void)DetectionLecteurs();
    } catch (...) {
    }
    ui->bDetect->setEnabled(true);
}

// Runs only when at least one of USB, serial or IP is checked, and detecting_ stops a second
// detection from starting inside the first. Either way it logs and returns the current reader
// count.
int TfPrincipale::DetectionLecteurs()
{
    Tdm01& dm = *dm01_;
    LogDebug(QStringLiteral(">DetectionLecteurs"));
    const bool any = ui->cbUSB->isChecked() || ui->cbCom->isChecked() || ui->cbIP->isChecked();
    if (any && !detecting_) {
        detecting_ = true;
        dm.ListingCheck = false;
        ui->eAddrIpLect->setText(QString());
        showSplash(QStringLiteral("Recherche de lecteurs..."));
        firmwareArea_->stopScript();
        ipFound_.clear();

        // The mini and FMI boxes are cleared only when the list held readers before this pass.
        const bool hadItems = !Readers.isEmpty();
        Readers.clear();
        showReaderItems();
        if (hadItems) {
            ui->cbMini->setChecked(false);
            ui->cbFMI->setChecked(false);
        }

        // If a pass throws, the splash is closed and detecting_ reset before rethrowing, so a
        // later detection can still start.
        try {
            showSplash(QStringLiteral("Recherche de lecteurs 1/3..."));
            if (ui->cbUSB->isChecked())
                (void)ListUsbReaders();
            showSplash(QStringLiteral("Recherche de lecteurs 2/3..."));
            if (ui->cbCom->isChecked())
                ScanSerialPorts();
            showSplash(QStringLiteral("Recherche de lecteurs 3/3..."));
            // The addresses that answered stay in ipFound_ for the alert below.
            if (ui->cbIP->isChecked())
                (void)ListIPReaders();
        } catch (...) {
            closeSplash();
            detecting_ = false;
            throw;
        }
        closeSplash();
        detecting_ = false;
        Delay(100);

        const QList<TLecteur> listed = Readers.entries();
        const int count = static_cast<int>(listed.size());
        LogDebug(QStringLiteral("detection terminée - ") + QString::number(count) +
                 QStringLiteral(" lecteur(s) trouvé(s)."));
        // The first reader found is selected and handled as if clicked.
        if (!Readers.isEmpty()) {
            Readers.select(0);
            showReaderItems();
            rgReaderClick();
        }
        // The IP readers confirmed by a listing are compared with the distinct
        // addresses that answered the UDP discovery, not with every answer.
        const DetectionAlert alert = DetectionOutcome(listed, ipFound_, ui->eAddrIpLect->text().isEmpty());
        if (!alert.statusLine.isEmpty())
            ShowStatus(alert.statusLine);
        if (alert.showProgXport)
            ui->bProgXport->setVisible(true);
        ShowDesktopAlert(QString::fromUtf8(kDetectionHeader), alert.text, alert.colour, alert.seconds,
                         alert.position);
        UpdateControlStates();
    }
    const int count = Readers.count();
    LogDebug(QStringLiteral("<DetectionLecteurs ") + QString::number(count) + QStringLiteral(" lecteur(s)"));
    return count;
}

// The returned presence is read before any listing. The FMI listing waits Adjust.max (250 ms here)
// and is sent only if the plain listing got no reply and the reader is still present.
bool TfPrincipale::ListUsbReaders()
{
    Tdm01& dm = *dm01_;
    showSplash(QStringLiteral("Recherche de lecteur USB..."));
    CurrentReader.Link = kLinkUsb;
    LogDebug(QStringLiteral("-listage usb - lecteurs..."));
    Adjust.setMax(250);
    const bool present = dm.UsbReaderPresent;
    if (present)
        SendListing(false);
    if (ui->cbDetectFMI->isChecked()) {
        Delay(static_cast<int>(Adjust.max()));
        LogDebug(QStringLiteral("-listage usb - fmi..."));
        if (!dm.ReplyOk && dm.UsbReaderPresent)
            SendListing(true);
    }
    return present;
}

// Empty input to the list filter when there is no module; each registered port number becomes a
// COMn name.
QStringList TfPrincipale::ListSerialPorts() const
{
    QStringList names;
    if (dm01_)
        for (const auto& p : dm01_->SerialPorts().ports())
            names << QStringLiteral("COM%1").arg(p.number);
    return ::ListSerialPorts(names);
}

// Each port is opened, listed and closed before the next one. A step without a port, or one that
// fails to open, is logged and skipped. A port that stays silent gets an extra pause after the
// Adjust.max wait.
void TfPrincipale::ScanSerialPorts()
{
    Tdm01& dm = *dm01_;
    SerialPorts = ListSerialPorts();
    if (SerialPorts.isEmpty())
        return;
    LogDebug(QStringLiteral("-listage com..."));
    for (const SerialScanStep& step : SerialScanOrder(SerialPorts)) {
        showSplash(SerialScanSplash(step));
        if (!step.port) {
            LogDebug(QStringLiteral(" # erreur"));
            continue;
        }
        const int number = *step.port;
        CurrentReader.Link = number;
        LogDebug(QStringLiteral("-scan com") + QString::number(number) + QStringLiteral("..."));
        if (!dm.OpenComPort(number)) {
            LogDebug(QStringLiteral(" # erreur"));
            continue;
        }
        SendListing(false);
        if (ui->cbDetectFMI->isChecked()) {
            Delay(250);
            if (!dm.ReplyOk)
                SendListing(true);
        }
        Delay(static_cast<int>(Adjust.max()));
        if (!dm.ReplyOk)
            Delay(SilentPortExtraPauseMs(Adjust.max()));
        dm.CloseComPort();
    }
}

// The prompt is offered only when the broadcast box is checked. A cancelled prompt, or no prompter
// at all, keeps the proposed address, and typed text is trimmed. Status lines go to the status bar
// and all other lines to the log.
QStringList TfPrincipale::ListBroadcastAddresses()
{
    std::function<QString(const QString&)> confirm;
    if (ui->cbBroadcast->isChecked())
        confirm = [this](const QString& b) {
            const std::optional<QString> typed =
                Prompter ? Prompter->input(QStringLiteral("Broadcast"), QStringLiteral("adresse:"), b)
                         : std::nullopt;
            return typed ? typed->trimmed() : b;
        };
    const BroadcastList list = ::ListBroadcastAddresses(*Network, confirm);
    for (const ReaderLogLine& line : list.lines) {
        if (line.kind == ReaderLogLine::Kind::Status)
            ShowStatus(line.text);
        else
            LogDebug(line.text);
    }
    return list.addresses;
}

// Any open TCP link is closed first. The UDP timeout spin is in seconds, for example 2 gives 2000
// ms. The return value counts only the hits of this call: if found held 2 entries and 3 hits
// arrive, it returns 5 - 2 = 3.
int TfPrincipale::ScanUdpBroadcast(const QString& broadcast, QStringList& found)
{
    Tdm01& dm = *dm01_;
    if (dm.TcpConnected())
        dm.CloseTcp();
    ui->eAddrIpLect->setText(QString());
    CurrentReader.Link = kLinkIp;
    LogDebug(QStringLiteral("recherche lecteur - broadcast ") + broadcast);

    UdpOptions options;
    options.selectTimeoutMs = ui->jvUDPTimeOut->value() * 1000;
    ui->eMac->setText(QStringLiteral("MAC"));
    const qsizetype before = found.size();
    const UdpDiscovery::Result result =
        UdpDiscovery(options).run(broadcast, [&](const UdpDiscovery::Hit& hit) {
            ui->eAddrIpLect->setText(hit.address);
            ui->eIPfixe->setText(hit.address);
            const QString seen = hit.address + QStringLiteral(" (") + hit.mac + QStringLiteral(")");
            LogDebug(QStringLiteral("-scan IP: ") + seen);
            ShowStatus(QStringLiteral("< IP: ") + seen);
            ui->lbMacs->addItem(hit.mac);
            ui->eMac->setText(hit.mac);
            found << hit.address;
        });
    if (result.failure == UdpDiscovery::Failure::Bind)
        LogDebug(QString::fromUtf8(kBindSocketError));
    else if (result.failure == UdpDiscovery::Failure::Send)
        LogDebug(QString::fromUtf8(kSendSocketError));
    Delay(100);
    return static_cast<int>(found.size() - before);
}

// An address that answers on two broadcasts is appended twice and checked twice. The count
// returned is the number of answers, not the readers confirmed by listing.
int TfPrincipale::ListIPReaders()
{
    Tdm01& dm = *dm01_;
    const QStringList broadcasts = ListBroadcastAddresses();
    showSplash(QStringLiteral("Recherche de lecteur IP..."));
    QStringList found;
    ui->lbMacs->clear();
    for (const QString& b : broadcasts) {
        const int k = ScanUdpBroadcast(b, found);
        ShowStatus(ScanStatusLine(b, k));
    }
    ipFound_ = found;
    const int n = static_cast<int>(found.size());
    for (int i = 0; i < n; ++i) {
        const QString& a = found[i];
        ui->eAddrIpLect->setText(a);
        LogDebug(QStringLiteral("-listage IP - lecteur ") + a + QStringLiteral("..."));
        showSplash(QStringLiteral("Vérification lecteur IP %1/%2...").arg(i + 1).arg(n));
        if (ConnectTcpReader(a)) {
            SendListing(false);
            if (ui->cbDetectFMI->isChecked()) {
                Delay(250);
                if (!dm.ReplyOk)
                    SendListing(true);
            }
            dm.CloseTcp();
        }
    }
    return n;
}

// The timer is stopped first and restarted only where needed. While a script runs and nothing is
// busy, a listing is sent on the current link. The timer then restarts at 1000 ms only when no
// reply came, so a reply ends the rescans. A link that is neither IP, serial nor USB sends nothing
// and keeps the timer running.
void TfPrincipale::TimerScanTimer()
{
    Tdm01& dm = *dm01_;
    const bool script = ScriptState() != SCR_OFF;
    const QString position = QStringLiteral(">TimerScanTimer ") + ScriptStateName(ScriptState()) +
                             QLatin1Char('/') + ScriptStepName(ScriptStep());
    LogDebug(QStringLiteral(">>reader rescan..."));
    if (script)
        LogDebug(position);
    dm.TimerScan.stop();

    if (script) {
        // A command, a discovery or an operation in progress: try again at the next tick.
        if (Busy()) {
            dm.TimerScan.start();
            return;
        }
        const int link = CurrentReader.Link;
        LogDebug(QStringLiteral("- listage (") + QString::number(link) + QStringLiteral(")..."));
        dm.ReplyOk = false;
        if (link == kLinkIp) {
            LogDebug(QStringLiteral("- listage IP..."));
            SendListing(false);
        } else if (IsSerialLink(link)) {
            LogDebug(QStringLiteral("- listage com..."));
            SendListing(false);
        } else if (link == kLinkUsb) {
            if (dm.UsbReaderPresent) {
                LogDebug(QStringLiteral("- hid rescan..."));
                SendListing(false);
            } else {
                LogDebug(QStringLiteral("- hid : pas de lecteur..."));
            }
        }
        dm.TimerScan.setInterval(1000);
        if (!dm.ReplyOk)
            dm.TimerScan.start();
    } else if (!Busy()) {
        (void)DetectionLecteurs();
    } else {
        dm.TimerScan.start(); // the rescan waits for what is in progress
    }

    if (ScriptState() != SCR_OFF)
        LogDebug(QStringLiteral(">TimerScanTimer ") + ScriptStateName(ScriptState()) + QLatin1Char('/') +
                 ScriptStepName(ScriptStep()));
    LogDebug(QStringLiteral("<<reader rescan..."));
}

// Fills the frame fields with the listing frame and sets ListingCheck; DetectionLecteurs clears it
// again when it starts.
void TfPrincipale::Listage1Click()
{
    FrameTextToFields(QStringLiteral(":54:00:00:00"));
    dm01_->ListingCheck = true;
}

// Does nothing unless USB detection is checked.
void TfPrincipale::RefreshUSBClick()
{
    if (!ui->cbUSB->isChecked())
        return;
    LogDebug(QStringLiteral("-Refreshing USB..."));
    dm01_->JvHidDeviceChange();
}
