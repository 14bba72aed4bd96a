// The tab "UDP client" and the IP configuration of IP readers.
#include "module/address_fields.h"
#include "module/ip_config.h"
#include "module/ip_wizard.h"
#include "module/module_controller.h"

#include "link/telnet_client.h"
#include "platform/pinger.h"
#include "platform/prompter.h"
#include "readers/udp_discovery.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

namespace module
{

namespace
{

// A frame field's new text, shown from its start where the instruction is;
// a text the user is typing keeps its cursor instead.
void setFrameFieldText(QLineEdit* e, const QString& text, bool typing = false)
{
    // setText moves the cursor to the end, so its old place is read first; e.g. a cursor at 4 in a
    // field cut to 3 characters lands at 3.
    const int cursor = e->cursorPosition();
    e->setText(text);
    e->setCursorPosition(typing ? std::min(cursor, int(text.size())) : 0);
}

// Enabled again on every way out.
class ButtonBusy
{
public:
    // While the guard lives the button is disabled, so a long exchange takes no repeat click; a
    // missing button is skipped.
    explicit ButtonBusy(QPushButton* b) : b_(b)
    {
        if (b_)
            b_->setEnabled(false);
    }
    ~ButtonBusy()
    {
        if (b_)
            b_->setEnabled(true);
    }
    ButtonBusy(const ButtonBusy&) = delete;
    ButtonBusy& operator=(const ButtonBusy&) = delete;

private:
    // A destroyed button leaves this null, so the destructor then does nothing.
    QPointer<QPushButton> b_;
};

// A missing field is skipped; otherwise standard base colour when valid, light red when not, with
// the state also in the property "valid".
void setBase(QLineEdit* e, bool ok)
{
    if (!e)
        return;
    QPalette p = e->palette();
    p.setColor(QPalette::Base,
               ok ? e->style()->standardPalette().color(QPalette::Base) : QColor(0xFF, 0xAA, 0xAA));
    e->setPalette(p);
    e->setProperty("valid", ok);
}

// Reads a field's text, or an empty string for a missing widget, so frames and addresses can be
// built without checking each pointer.
QString text(const QLineEdit* e)
{
    return e ? e->text() : QString();
}

// Low byte as two upper-case hex digits; e.g. 255 gives "FF" and 256 gives "00".
QString hex2(int v)
{
    return QStringLiteral("%1").arg(v & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
}

} // namespace

// Any widget pointer in w_ may be null; each connection is made only for widgets present, so a
// form lacking some controls still wires the rest. Both radio buttons share one slot, as do the
// network and serial checkboxes.
void ModuleController::wire()
{
    auto click = [this](QPushButton* b, void (ModuleController::*slot)()) {
        if (b)
            connect(b, &QPushButton::clicked, this, slot);
    };
    if (w_.eAddrIPNew)
        connect(w_.eAddrIPNew, &QLineEdit::textChanged, this, &ModuleController::eAddrIPNewChange);
    if (w_.cClass)
        connect(w_.cClass, &QComboBox::currentIndexChanged, this, &ModuleController::cClassChange);
    for (QRadioButton* r : {w_.ipAuto, w_.ipFixe})
        if (r)
            connect(r, &QRadioButton::clicked, this, &ModuleController::rgIPClick);
    for (QCheckBox* c : {w_.cbNetWrk, w_.cbSerial})
        if (c)
            connect(c, &QCheckBox::clicked, this, &ModuleController::cbSerialClick);
    click(w_.bWTelnet, &ModuleController::bWTelnetClick);
    click(w_.bSendTelNet, &ModuleController::bSendTelNetClick);
    click(w_.bProgXport, &ModuleController::bProgXportClick);

    // The five frame fields share one slot that is told which field changed.
    for (QLineEdit* e : {w_.eIns, w_.eP1, w_.eP2, w_.eP3, w_.eData2})
        if (e)
            connect(e, &QLineEdit::textChanged, this, [this, e] { eInsChange(e); });
    if (w_.eMac)
        connect(w_.eMac, &QLineEdit::textChanged, this, &ModuleController::eMacChange);
    if (w_.eIPfixe)
        connect(w_.eIPfixe, &QLineEdit::textChanged, this, &ModuleController::eIPfixeChange);
    if (w_.eMask)
        connect(w_.eMask, &QLineEdit::textChanged, this, &ModuleController::eMaskChange);
    if (w_.eGateway)
        connect(w_.eGateway, &QLineEdit::textChanged, this, &ModuleController::eGatewayChange);
    if (w_.cbIpFix)
        connect(w_.cbIpFix, &QCheckBox::clicked, this, &ModuleController::BuildIPConfigData);
    if (w_.lbMacs)
        connect(w_.lbMacs, &QListWidget::itemClicked, this, &ModuleController::lbMacsClick);
    click(w_.bScanMac, &ModuleController::bScanIPClick);
    click(w_.bScanIP, &ModuleController::bScanIPClick);
    // Button8 clears the status line and then scans.
    click(w_.Button8, &ModuleController::bStep6Click);
    click(w_.bSendUDP, &ModuleController::bSendUDPClick);
    click(w_.bSendC, &ModuleController::bSendCClick);
    click(w_.Button2, &ModuleController::button2Click);
    click(w_.bInfoCnx, &ModuleController::bInfoCnxClick);
    click(w_.bStep2, &ModuleController::bStep2Click);
    click(w_.bWizard, &ModuleController::bWizardClick);
    click(w_.bStep4, &ModuleController::bStep4Click);
    if (w_.pmCommandes) {
        // Every menu action is connected, each finding its frame by its object name.
        for (QAction* a : w_.pmCommandes->actions())
            connect(a, &QAction::triggered, this, [this, a] { commandMenuItem(a->objectName()); });
    }
    if (w_.IPFixe1)
        connect(w_.IPFixe1, &QAction::triggered, this, &ModuleController::IPFixe1Click);
}

QString ModuleController::frameText() const
{
    // A missing Edit5 gives an empty frame, which the send paths treat as nothing to send.
    return text(w_.Edit5).trimmed();
}

// Field events are muted while the fields fill, then one rebuild as if the data changed updates
// Edit5 and the byte count; missing fields are skipped.
void ModuleController::frameTextToFields(const QString& frame)
{
    const FrameFields f = FrameTextToFields(frame);
    fillingFields_ = true;
    const std::pair<QLineEdit*, QString> fields[] = {
        {w_.eIns, f.ins}, {w_.eP1, f.p1}, {w_.eP2, f.p2}, {w_.eP3, f.p3}, {w_.eData2, f.data}};
    for (const auto& [e, v] : fields)
        if (e)
            setFrameFieldText(e, v);
    fillingFields_ = false;
    eInsChange(w_.eData2);
}

// Edit5 is rebuilt when the data field changed or the changed field holds two characters; e.g. P1
// at "0" does nothing, at "0A" rebuilds.
void ModuleController::eInsChange(QLineEdit* changed)
{
    if (fillingFields_)
        return;
    if (w_.eData2) {
        const QString d = DataFieldText(w_.eData2->text());
        if (d != w_.eData2->text()) {
            // Keeps the normalising setText from re-entering this method.
            fillingFields_ = true;
            setFrameFieldText(w_.eData2, d, true);
            fillingFields_ = false;
        }
    }
    if ((changed == w_.eData2 || (changed && changed->text().size() == 2)) && w_.Edit5)
        setFrameFieldText(w_.Edit5, FieldsToFrameText({text(w_.eIns), text(w_.eP1), text(w_.eP2),
                                                       text(w_.eP3), text(w_.eData2)}));
    if (w_.lCnt)
        w_.lCnt->setText(QString::number(DataByteCount(text(w_.eData2))));
}

// The normalising setText re-enters through textChanged; only the pass that finds the text already
// normal validates and rebuilds the data.
void ModuleController::eMacChange()
{
    if (!w_.eMac)
        return;
    const QString normal = NormaliseMacText(w_.eMac->text());
    if (normal != w_.eMac->text()) {
        w_.eMac->setText(normal); // comes back here
        return;
    }
    setBase(w_.eMac, IsValidMacText(normal));
    if (w_.cbEchoUDP)
        w_.cbEchoUDP->setText(QStringLiteral("UDP [") + normal + QLatin1Char(']'));
    BuildIPConfigData();
}

void ModuleController::eIPfixeChange()
{
    if (w_.Edit6)
        w_.Edit6->setText(IPToHexText(text(w_.eIPfixe)));
    if (s_.console) {
        const ParsedAddress own = ParseDottedAddress(s_.console->ownAddress());
        const ParsedAddress typed = ParseDottedAddress(text(w_.eIPfixe));
        setBase(w_.eIPfixe, own.octets && typed.octets && (*own.octets)[2] == (*typed.octets)[2]);
    }
    BuildIPConfigData();
}

void ModuleController::eMaskChange()
{
    if (w_.Edit8)
        w_.Edit8->setText(IPToHexText(text(w_.eMask)));
    BuildIPConfigData();
}

void ModuleController::eGatewayChange()
{
    if (w_.Edit10)
        w_.Edit10->setText(GatewayToHexText(text(w_.eGateway)));
    BuildIPConfigData();
}

// Reloads the configuration template, replacing any frame in the fields; fixed counts as false
// when the checkbox is missing.
void ModuleController::BuildIPConfigData()
{
    frameTextToFields(QString::fromLatin1(kConfigFrameText));
    const bool fixed = w_.cbIpFix && w_.cbIpFix->isChecked();
    const QString data = IPConfigData(fixed, text(w_.eMac), text(w_.Edit6), text(w_.Edit8), text(w_.Edit10));
    if (w_.eData2)
        setFrameFieldText(w_.eData2, data);
}

// Returns false on a missing MAC, and on a changing MAC unless the user confirms; a changing MAC
// with no prompter is refused.
bool ModuleController::ConfirmMacChange()
{
    switch (CheckMacForSend(frameText(), text(w_.eMac))) {
    case MacCheck::NoMac:
        if (s_.prompter)
            s_.prompter->message(QStringLiteral("Erreur"), QString::fromLatin1(kNoMacText),
                                 platform::Prompter::Icon::Error);
        return false;
    case MacCheck::MacChanges:
        return s_.prompter &&
               s_.prompter->confirm(QStringLiteral("Attention"), QString::fromLatin1(kMacChangeText));
    case MacCheck::Ok:
        break;
    }
    return true;
}

void ModuleController::lbMacsClick()
{
    if (w_.lbMacs && w_.eMac && w_.lbMacs->currentItem())
        w_.eMac->setText(w_.lbMacs->currentItem()->text());
}

// Each eMac and eIPfixe setText here runs its change slot, so every hit rebuilds the configuration
// frame; after the loop the fields hold the last hit found.
void ModuleController::bScanIPClick()
{
    if (w_.lbMacs)
        w_.lbMacs->clear();
    // Without a console there are no broadcasts and the scan only clears the list.
    const QStringList broadcasts = s_.console ? s_.console->broadcastAddresses() : QStringList();
    const UdpDiscovery discovery(s_.udp);
    for (const QString& broadcast : broadcasts) {
        const UdpDiscovery::Result r = discovery.run(broadcast);
        // A bind or send failure is logged and the loop goes on with the next broadcast; the count
        // shown is of that broadcast's hits.
        if (r.failure == UdpDiscovery::Failure::Bind)
            log(QString::fromLatin1(kBindSocketError));
        else if (r.failure == UdpDiscovery::Failure::Send)
            log(QString::fromLatin1(kSendSocketError));
        QStringList found;
        for (const UdpDiscovery::Hit& hit : r.hits) {
            if (w_.lbMacs)
                w_.lbMacs->addItem(hit.mac);
            if (w_.eMac)
                w_.eMac->setText(hit.mac);
            if (w_.eIPfixe)
                w_.eIPfixe->setText(hit.address);
            if (w_.eAddrIpLect)
                w_.eAddrIpLect->setText(hit.address);
            found << hit.address;
        }
        status(QStringLiteral("scan \"%1\" : %2").arg(broadcast).arg(found.size()));
        for (const QString& a : found)
            status(QStringLiteral("trouvé ") + a);
    }
}

// Gives a default result without sending when the frame does not parse, the MAC gives no bytes or
// no tunnel is set; the reader number defaults to 1 without a console.
pages::CommandResult ModuleController::tunnel(const QString& frame)
{
    pages::CommandResult r;
    const std::optional<pages::CommandBody> body = FrameTextToCommand(frame);
    const std::optional<QByteArray> mac = MacBytes(text(w_.eMac));
    if (!body || !mac || !s_.tunnel)
        return r;
    const quint8 reader = TabReaderNumber(body->ins, s_.console ? s_.console->readerNumber() : 1);
    r = s_.tunnel->sendThroughTunnel(*mac, TunnelFrame(reader, *body));
    lastTunnel_ = r;
    return r;
}

bool ModuleController::sendFrameThroughTunnel(const QString& frame)
{
    if (frame.isEmpty())
        return false;
    // An incomplete configuration is refused before anything is sent, with an alert and a status
    // line naming the four parts needed.
    const bool config = IsConfigFrame(frame);
    // Only a whole configuration goes out: 20 bytes with the MAC.
    if (config && !IsCompleteConfigData(frame.mid(int(qstrlen(kConfigFrameText))))) {
        alert(QStringLiteral("UDP"), QStringLiteral("configuration incomplète"), kOrange, 2);
        status(QStringLiteral("configuration IP incomplète : MAC, adresse, masque et passerelle requis"));
        return false;
    }
    const pages::CommandResult r = tunnel(frame);
    if (!r.ok) {
        // Status in two hex digits; e.g. 0x6F gives "erreur ($6F)".
        alert(QStringLiteral("UDP"), QStringLiteral("erreur ($%1)").arg(hex2(r.status)), kOrange, 2);
        return false;
    }
    if (!config) {
        const FrameFields f = FrameTextToFields(frame);
        alert(QStringLiteral("UDP"), QStringLiteral("OK  (%1->%2)").arg(f.ins, hex2(r.status)), kGreen, 2);
        // For ":15" frames p1 is read as hex, e.g. "1F" gives 31, and passed to the console with
        // the reply data.
        if (frame.startsWith(QLatin1String(":15")) && s_.console)
            s_.console->analyseInfoPage(static_cast<quint8>(f.p1.toUInt(nullptr, 16)), r.data);
        return true;
    }
    // The fields are left showing the reboot frame after a configuration.
    frameTextToFields(QString::fromLatin1(kRebootFrameText));
    (void)tunnel(frameText());
    alert(QStringLiteral("UDP"), QStringLiteral("configuration IP ok, reboot en cours..."), kGreen, 5);
    // The pings use the address field as it stands; they run only in fixed mode and announce only
    // success.
    if (w_.cbIpFix && w_.cbIpFix->isChecked()) {
        pause(6000);
        if (ping(text(w_.eIPfixe))) {
            alert(QStringLiteral("PING"), QStringLiteral("- OK -"), kGreen, 2);
        } else {
            pause(2000);
            if (ping(text(w_.eIPfixe)))
                alert(QStringLiteral("PING"), QStringLiteral("- OK -"), kGreen, 2);
        }
    }
    return true;
}

void ModuleController::bSendUDPClick()
{
    // The button stays disabled until the frame is sent or refused.
    ButtonBusy busy(w_.bSendUDP);
    if (frameText().isEmpty() || !ConfirmMacChange())
        return;
    (void)sendFrameThroughTunnel(frameText());
}

void ModuleController::bSendCClick()
{
    ButtonBusy busy(w_.bSendC);
    if (!ConfirmMacChange())
        return;
    const QString frame = frameText();
    std::optional<pages::CommandBody> body = FrameTextToCommand(frame);
    if (!body || !s_.link) {
        if (s_.prompter)
            s_.prompter->message(QStringLiteral("Erreur"), QStringLiteral("Erreur"),
                                 platform::Prompter::Icon::Error);
        return;
    }
    const bool config = IsConfigFrame(frame);
    // An incomplete configuration stops here with only a status line, before the reader field
    // changes or anything is logged.
    if (config && !IsCompleteConfigData(frame.mid(int(qstrlen(kConfigFrameText))))) {
        status(QStringLiteral("configuration IP incomplète : MAC, adresse, masque et passerelle requis"));
        return;
    }
    // Instructions 0x54 and 0x55 are sent with reader 0.
    if (body->ins == 0x54 || body->ins == 0x55)
        body->reader = 0;
    if (config)
        log(w_.cbIpFix && w_.cbIpFix->isChecked()
                ? QStringLiteral("envoi config ip fixe : ") + text(w_.eIPfixe)
                : QStringLiteral("envoi config ip dynamique"));
    pages::OperationStep step;
    step.command = *body;
    const pages::CommandResult r = s_.link->send(step);
    // A successful configuration makes the console reboot the reader; other outcomes are shown
    // through the prompter when one is set.
    if (r.ok && config) {
        if (s_.console)
            s_.console->rebootReader();
        alert(QStringLiteral("UDP"), QStringLiteral("configuration IP ok, reboot en cours..."), kGreen, 5);
    } else if (r.ok) {
        if (s_.prompter)
            s_.prompter->message(QStringLiteral("Information"), QStringLiteral("ok"));
    } else if (s_.prompter) {
        s_.prompter->message(QStringLiteral("Erreur"), QStringLiteral("Erreur"),
                             platform::Prompter::Icon::Error);
    }
}

void ModuleController::button2Click()
{
    // The ping runs with the button disabled; an empty or missing address field is pinged as an
    // empty string.
    ButtonBusy busy(w_.Button2);
    const QString address = text(w_.eIPfixe);
    const bool ok = ping(address);
    if (s_.prompter)
        s_.prompter->message(QStringLiteral("Ping"),
                             ok ? QStringLiteral("L'IP ") + address + QStringLiteral(" a répondu")
                                : QStringLiteral("Pas de réponse de l'IP ") + address);
}

// Sends the listing frame from the menu table, or the frame already in the fields when the table
// has none for actListage.
void ModuleController::bStep2Click()
{
    if (!ConfirmMacChange())
        return;
    commandMenuItem(QStringLiteral("actListage"));
    (void)sendFrameThroughTunnel(frameText());
}

// The dialog's parent is the MAC field's window, or none when that field is missing; a cancel
// clears the data field, which callers take as nothing to send.
void ModuleController::bWizardClick()
{
    if (!ConfirmMacChange())
        return;
    frameTextToFields(QString::fromLatin1(kConfigFrameText));
    IpWizard wizard(w_.eMac ? w_.eMac->window() : nullptr);
    wizard.setWindowTitle(QStringLiteral("Assistant [") + text(w_.eAddrIpLect) + QStringLiteral(" - ") +
                          text(w_.eMac) + QLatin1Char(']'));
    wizard.setAddress(text(w_.eIPfixe));
    // The wizard's address goes into the field before button2Click pings it; the reference capture
    // holds since the wizard outlives every signal it sends here.
    connect(&wizard, &IpWizard::pingRequested, this, [this, &wizard] {
        if (w_.eIPfixe)
            w_.eIPfixe->setText(wizard.address());
        button2Click();
    });
    // s_.runWizard, when set, runs the dialog in place of exec and gives its result code.
    const int result = s_.runWizard ? s_.runWizard(wizard) : wizard.exec();
    if (result != QDialog::Accepted) {
        if (w_.eData2)
            w_.eData2->clear();
        return;
    }
    if (w_.cbIpFix)
        w_.cbIpFix->setChecked(wizard.fixed());
    if (w_.eIPfixe)
        w_.eIPfixe->setText(wizard.address());
    if (w_.eMask)
        w_.eMask->setText(wizard.mask());
    if (w_.eGateway)
        w_.eGateway->setText(wizard.gateway());
    // setChecked emits no clicked signal, so this last call makes the rebuilt data follow the
    // fixed flag.
    BuildIPConfigData();
}

void ModuleController::bStep4Click()
{
    if (text(w_.eData2).isEmpty())
        return;
    // A ping answer at the new address in fixed mode needs confirmation; without a prompter the
    // send goes on.
    if (w_.cbIpFix && w_.cbIpFix->isChecked() && ping(text(w_.eIPfixe)) && s_.prompter &&
        !s_.prompter->confirm(QStringLiteral("Attention"),
                              QStringLiteral("réponse ping, etes vous sur de vouloir continuer ?")))
        return;
    if (!ConfirmMacChange())
        return;
    (void)sendFrameThroughTunnel(frameText());
}

void ModuleController::bStep6Click()
{
    status(QString());
    bScanIPClick();
}

void ModuleController::bInfoCnxClick()
{
    if (!ConfirmMacChange())
        return;
    // The button is disabled only after the first MAC check; the listing step below checks again.
    ButtonBusy busy(w_.bInfoCnx);
    bStep2Click();
    frameTextToFields(QString::fromLatin1(kLinkInfoFrameText));
    lastTunnel_ = {}; // an earlier reply is not shown again
    const pages::CommandResult r = tunnel(frameText());
    // The alert is shown even without info, then with empty text, after the failure is written to
    // status and log.
    const std::optional<QString> info = r.ok ? ConnectionInfoText(r.data) : std::nullopt;
    if (!info) {
        status(QStringLiteral("pas de réponse udp"));
        log(QStringLiteral("pas de réponse udp"));
    }
    alert(QStringLiteral("Connexion"), info.value_or(QString()), kYellow, 8);
}

void ModuleController::IPFixe1Click()
{
    // Versions up to 499 are refused, from 500 on go ahead; without a console neither check stops
    // the command.
    if (s_.console && s_.console->versionNumber() <= 499) {
        if (s_.prompter)
            s_.prompter->message(QStringLiteral("Erreur"), QStringLiteral("lecteur q7 seulement"),
                                 platform::Prompter::Icon::Error);
        return;
    }
    if (s_.console && !s_.console->synchroniseWithVersion())
        return;
    bWizardClick();
    // An empty data field here is what a cancelled wizard leaves.
    if (text(w_.eData2).isEmpty())
        return;
    if (w_.cbIpFix && w_.cbIpFix->isChecked() && ping(text(w_.eIPfixe)) && s_.prompter &&
        !s_.prompter->confirm(QStringLiteral("Attention"),
                              QStringLiteral("réponse ping, êtes-vous sur de vouloir continuer ?")))
        return;
    bSendCClick();
}

void ModuleController::udpClientTabShown(bool ipLinkChecked)
{
    // Scans by itself only with the IP link checked and a list that exists and is empty.
    if (ipLinkChecked && w_.lbMacs && w_.lbMacs->count() == 0)
        bScanIPClick();
}

void ModuleController::commandMenuItem(const QString& action)
{
    // An unknown action or an entry with no frame text leaves the fields untouched; listing
    // entries also ask the console to confirm once the frame is loaded.
    for (const CommandMenuItem& item : CommandMenuItems()) {
        if (item.action != action)
            continue;
        if (item.frameText.isEmpty())
            return;
        frameTextToFields(item.frameText);
        if (item.listingCheck && s_.console)
            s_.console->confirmListing();
        return;
    }
}

actions::IpScan ModuleController::requestIpScan()
{
    // Scans only while the scan button exists and is enabled; the count and MAC are read
    // afterwards, 0 and empty when those widgets are missing.
    if (w_.bScanIP && w_.bScanIP->isEnabled())
        bScanIPClick();
    return {w_.lbMacs ? w_.lbMacs->count() : 0, text(w_.eMac)};
}

} // namespace module
