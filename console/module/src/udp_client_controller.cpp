// The tab "UDP client" and the IP configuration of IP readers.
#include "module/udp_client_controller.h"
#include "module/address_fields.h"
#include "module/ip_config.h"
#include "module/ip_wizard.h"

#include "ui_config_network_page.h"
#include "ui_main_window.h"
#include "ui_tests_page.h"
#include "ui_udp_client_page.h"

#include "platform/prompter.h"
#include "readers/detection.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>

#include <algorithm>

namespace module
{

namespace
{

// A frame field's new text, shown from its start where the instruction is;
// a text the user is typing keeps its cursor instead.
void setFrameFieldText(QLineEdit* e, const QString& text, bool typing = false)
{
    // The cursor is read before setText, which moves it to the end; e.g. with the cursor at 3 and
    // the text normalised to 2 characters, it lands at 2.
    const int cursor = e->cursorPosition();
    e->setText(text);
    e->setCursorPosition(typing ? std::min(cursor, int(text.size())) : 0);
}

// Enabled again on every way out.
class ButtonBusy
{
public:
    // Disables the button while the guard lives, so it takes no further clicks during a blocking
    // exchange; a null button is ignored.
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
    // QPointer turns null if the button is destroyed meanwhile, so the destructor never touches a
    // deleted widget.
    QPointer<QPushButton> b_;
};

// The style's standard base colour means valid, a light red invalid; the same state is kept in the
// dynamic property "valid".
void setBase(QLineEdit* e, bool ok)
{
    QPalette p = e->palette();
    p.setColor(QPalette::Base,
               ok ? e->style()->standardPalette().color(QPalette::Base) : QColor(0xFF, 0xAA, 0xAA));
    e->setPalette(p);
    e->setProperty("valid", ok);
}

// Two upper-case hex digits of the low byte; e.g. 0x9 gives "09" and 0x1A5 gives "A5".
QString hex2(int v)
{
    return QStringLiteral("%1").arg(v & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
}

} // namespace

// s_ is read through context_ after context_ is moved in, so context_ must be declared before s_
// in the class for this initialiser order to hold.
UdpClientController::UdpClientController(const UdpClientPages& pages,
                                         std::shared_ptr<const ModuleContext> context, QObject* parent)
    : QObject(parent), udp_(pages.udpClient), net_(pages.configNetwork), tests_(pages.tests),
      frame_(pages.frame), context_(std::move(context)), s_(context_->services())
{
    wire();
    // The hex forms of the address fields as the window starts with them.
    udp_.Edit6->setText(IPToHexText(udp_.eIPfixe->text()));
    udp_.Edit8->setText(IPToHexText(udp_.eMask->text()));
    udp_.Edit10->setText(GatewayToHexText(udp_.eGateway->text()));
}

UdpClientController::~UdpClientController() = default;

// All five frame fields share one slot told which field changed; edits to MAC and address fields
// rebuild the configuration data, and both scan buttons run the same scan.
void UdpClientController::wire()
{
    auto click = [this](QPushButton* b, void (UdpClientController::*slot)()) {
        connect(b, &QPushButton::clicked, this, slot);
    };
    for (QLineEdit* e : {udp_.eIns, udp_.eP1, udp_.eP2, udp_.eP3, udp_.eData2})
        connect(e, &QLineEdit::textChanged, this, [this, e] { eInsChange(e); });
    connect(udp_.eMac, &QLineEdit::textChanged, this, &UdpClientController::eMacChange);
    connect(udp_.eIPfixe, &QLineEdit::textChanged, this, &UdpClientController::eIPfixeChange);
    connect(udp_.eMask, &QLineEdit::textChanged, this, &UdpClientController::eMaskChange);
    connect(udp_.eGateway, &QLineEdit::textChanged, this, &UdpClientController::eGatewayChange);
    connect(udp_.cbIpFix, &QCheckBox::clicked, this, &UdpClientController::BuildIPConfigData);
    connect(udp_.lbMacs, &QListWidget::itemClicked, this, &UdpClientController::lbMacsClick);
    click(udp_.bScanMac, &UdpClientController::bScanIPClick);
    click(net_.bScanIP, &UdpClientController::bScanIPClick);
    click(udp_.bSendUDP, &UdpClientController::bSendUDPClick);
    // "send" goes on the reader's link.
    connect(udp_.bSendC, &QPushButton::clicked, this,
            actions::UserCommand(this, "send", this, &UdpClientController::bSendCClick));
    click(udp_.Button2, &UdpClientController::button2Click);
    click(udp_.bInfoCnx, &UdpClientController::bInfoCnxClick);
    click(udp_.bStep2, &UdpClientController::bStep2Click);
    click(udp_.bWizard, &UdpClientController::bWizardClick);
    click(udp_.bStep4, &UdpClientController::bStep4Click);
    // "Synchro" and "Listage" of the menu stay with the window and the discovery.
    for (QAction* a : frame_.pmCommandes->actions()) {
        if (a == frame_.Synchro1 || a == frame_.actListage)
            continue;
        // The action's object name selects its CommandMenuItems entry, so renaming an action in
        // the form detaches it from its frame.
        connect(a, &QAction::triggered, this, [this, a] { commandMenuItem(a->objectName()); });
    }
    connect(frame_.IPFixe1, &QAction::triggered, this,
            actions::UserCommand(this, "IP Config", this, &UdpClientController::IPFixe1Click));
}

// Without a console nothing is refused.
bool UdpClientController::refusedDuringUpdate(const QString& what)
{
    return s_.console && s_.console->refusedDuringUpdate(what);
}

// Edit5 holds the whole frame text; surrounding spaces are trimmed before any parse or send.
QString UdpClientController::frameText() const
{
    return udp_.Edit5->text().trimmed();
}

// fillingFields_ stops each field's textChanged from rebuilding Edit5 from a half-filled set; one
// call at the end, as if the data field changed, rebuilds the frame text and byte count once.
void UdpClientController::frameTextToFields(const QString& frame)
{
    const FrameFields f = FrameTextToFields(frame);
    fillingFields_ = true;
    const std::pair<QLineEdit*, QString> fields[] = {
        {udp_.eIns, f.ins}, {udp_.eP1, f.p1}, {udp_.eP2, f.p2}, {udp_.eP3, f.p3}, {udp_.eData2, f.data}};
    for (const auto& [e, v] : fields)
        setFrameFieldText(e, v);
    fillingFields_ = false;
    eInsChange(udp_.eData2);
}

// Edit5 is rebuilt when the data field changed or the changed field holds exactly two characters;
// e.g. typing "1" into eIns leaves Edit5 alone until "15" is complete.
void UdpClientController::eInsChange(QLineEdit* changed)
{
    if (fillingFields_)
        return;
    const QString d = DataFieldText(udp_.eData2->text());
    if (d != udp_.eData2->text()) {
        // Guard set so the normalising setText does not re-enter this method.
        fillingFields_ = true;
        setFrameFieldText(udp_.eData2, d, true);
        fillingFields_ = false;
    }
    if (changed == udp_.eData2 || (changed && changed->text().size() == 2))
        setFrameFieldText(udp_.Edit5,
                          FieldsToFrameText({udp_.eIns->text(), udp_.eP1->text(), udp_.eP2->text(),
                                             udp_.eP3->text(), udp_.eData2->text()}));
    // The byte count is refreshed on every call, including the ones that leave Edit5 unchanged.
    udp_.lCnt->setText(QString::number(DataByteCount(udp_.eData2->text())));
}

// After the normalising setText re-enters, the second pass finds the text already normal, so
// validation and the rebuild run once per edit.
void UdpClientController::eMacChange()
{
    const QString normal = NormaliseMacText(udp_.eMac->text());
    if (normal != udp_.eMac->text()) {
        udp_.eMac->setText(normal); // comes back here
        return;
    }
    setBase(udp_.eMac, IsValidMacText(normal));
    tests_.cbEchoUDP->setText(QStringLiteral("UDP [") + normal + QLatin1Char(']'));
    BuildIPConfigData();
}

void UdpClientController::eIPfixeChange()
{
    udp_.Edit6->setText(IPToHexText(udp_.eIPfixe->text()));
    if (s_.console) {
        const ParsedAddress own = ParseDottedAddress(s_.console->ownAddress());
        const ParsedAddress typed = ParseDottedAddress(udp_.eIPfixe->text());
        setBase(udp_.eIPfixe, own.octets && typed.octets && (*own.octets)[2] == (*typed.octets)[2]);
    }
    BuildIPConfigData();
}

void UdpClientController::eMaskChange()
{
    udp_.Edit8->setText(IPToHexText(udp_.eMask->text()));
    BuildIPConfigData();
}

void UdpClientController::eGatewayChange()
{
    udp_.Edit10->setText(GatewayToHexText(udp_.eGateway->text()));
    BuildIPConfigData();
}

// Reloads the configuration template into the fields first, replacing any frame the user had
// there, then builds the data from the MAC and the hex fields Edit6, Edit8 and Edit10, which the
// change slots update before calling this.
void UdpClientController::BuildIPConfigData()
{
    frameTextToFields(QString::fromLatin1(kConfigFrameText));
    const bool fixed = udp_.cbIpFix->isChecked();
    const QString data =
        IPConfigData(fixed, udp_.eMac->text(), udp_.Edit6->text(), udp_.Edit8->text(), udp_.Edit10->text());
    setFrameFieldText(udp_.eData2, data);
}

// Tells whether sending may go on: no MAC refuses with a message, a changing MAC needs the user's
// confirmation, and without a prompter a changing MAC is refused.
bool UdpClientController::ConfirmMacChange()
{
    switch (CheckMacForSend(frameText(), udp_.eMac->text())) {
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

void UdpClientController::lbMacsClick()
{
    if (udp_.lbMacs->currentItem())
        udp_.eMac->setText(udp_.lbMacs->currentItem()->text());
}

void UdpClientController::bScanIPClick()
{
    // The scan closes the reader's TCP link: never under a command waiting
    // for its reply, nor during an update.
    if (!s_.console || refusedDuringUpdate(QStringLiteral("scan")) ||
        s_.console->refusedWhileBusy(QStringLiteral("scan")))
        return;
    // Found addresses are reported on the status line, one count per broadcast and one line per
    // address.
    udp_.lbMacs->clear();
    for (const QString& broadcast : s_.console->broadcastAddresses()) {
        QStringList found;
        const int k = s_.console->scanUdpBroadcast(broadcast, found);
        context_->status(ScanStatusLine(broadcast, k));
        for (const QString& a : found)
            context_->status(QStringLiteral("trouvé ") + a);
    }
}

// Returns a default result without sending when the frame does not parse, the MAC text gives no
// bytes or no tunnel service is set; only a sent exchange updates lastTunnel_.
pages::CommandResult UdpClientController::tunnel(const QString& frame)
{
    pages::CommandResult r;
    const std::optional<pages::CommandBody> body = FrameTextToCommand(frame);
    const std::optional<QByteArray> mac = MacBytes(udp_.eMac->text());
    if (!body || !mac || !s_.tunnel)
        return r;
    // The reader number comes from TabReaderNumber with the console's reader number, or 1 without
    // a console.
    const quint8 reader = TabReaderNumber(body->ins, s_.console ? s_.console->readerNumber() : 1);
    r = s_.tunnel->sendThroughTunnel(*mac, TunnelFrame(reader, *body));
    lastTunnel_ = r;
    return r;
}

// A configuration frame is followed by the reboot frame, whose result is ignored; in fixed mode
// the new address is then pinged after pause(6000) and, failing that, once more after pause(2000),
// and only success is announced.
bool UdpClientController::sendFrameThroughTunnel(const QString& frame)
{
    if (frame.isEmpty())
        return false;
    const bool config = IsConfigFrame(frame);
    const pages::CommandResult r = tunnel(frame);
    if (!r.ok) {
        // The status shows as two hex digits; e.g. status 0x6A gives "erreur ($6A)".
        context_->alert(QStringLiteral("UDP"), QStringLiteral("erreur ($%1)").arg(hex2(r.status)), kOrange,
                        2);
        return false;
    }
    if (!config) {
        const FrameFields f = FrameTextToFields(frame);
        context_->alert(QStringLiteral("UDP"), QStringLiteral("OK  (%1->%2)").arg(f.ins, hex2(r.status)),
                        kGreen, 2);
        // For frames starting ":15", p1 read as hex goes to the console with the reply data; e.g.
        // p1 "0A" gives 10.
        if (frame.startsWith(QLatin1String(":15")) && s_.console)
            s_.console->analyseInfoPage(static_cast<quint8>(f.p1.toUInt(nullptr, 16)), r.data);
        return true;
    }
    // From here the fields show the reboot frame, not the configuration that was sent.
    frameTextToFields(QString::fromLatin1(kRebootFrameText));
    (void)tunnel(frameText());
    context_->alert(QStringLiteral("UDP"), QStringLiteral("configuration IP ok, reboot en cours..."), kGreen,
                    5);
    if (udp_.cbIpFix->isChecked()) {
        context_->pause(6000);
        if (context_->ping(udp_.eIPfixe->text())) {
            context_->alert(QStringLiteral("PING"), QStringLiteral("- OK -"), kGreen, 2);
        } else {
            context_->pause(2000);
            if (context_->ping(udp_.eIPfixe->text()))
                context_->alert(QStringLiteral("PING"), QStringLiteral("- OK -"), kGreen, 2);
        }
    }
    return true;
}

void UdpClientController::bSendUDPClick()
{
    // Sends whatever frame the fields hold through the tunnel; the button stays disabled until
    // return.
    ButtonBusy busy(udp_.bSendUDP);
    if (frameText().isEmpty() || !ConfirmMacChange())
        return;
    (void)sendFrameThroughTunnel(frameText());
}

// Sends the frame on the reader's link instead of the tunnel; a successful configuration frame
// makes the console reboot the reader.
void UdpClientController::bSendCClick()
{
    ButtonBusy busy(udp_.bSendC);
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
    // Instructions 0x54 and 0x55 always go out with reader 0, whatever the frame text said.
    if (body->ins == 0x54 || body->ins == 0x55)
        body->reader = 0;
    if (config)
        context_->log(udp_.cbIpFix->isChecked()
                          ? QStringLiteral("envoi config ip fixe : ") + udp_.eIPfixe->text()
                          : QStringLiteral("envoi config ip dynamique"));
    pages::OperationStep step;
    step.command = *body;
    const pages::CommandResult r = s_.link->send(step);
    // Success of a configuration frame is shown as an alert; any other success or any failure goes
    // through the prompter, if one is set.
    if (r.ok && config) {
        if (s_.console)
            s_.console->rebootReader();
        context_->alert(QStringLiteral("UDP"), QStringLiteral("configuration IP ok, reboot en cours..."),
                        kGreen, 5);
    } else if (r.ok) {
        if (s_.prompter)
            s_.prompter->message(QStringLiteral("Information"), QStringLiteral("ok"));
    } else if (s_.prompter) {
        s_.prompter->message(QStringLiteral("Erreur"), QStringLiteral("Erreur"),
                             platform::Prompter::Icon::Error);
    }
}

void UdpClientController::button2Click()
{
    // The button stays disabled while the ping runs, and the result is shown either way.
    ButtonBusy busy(udp_.Button2);
    const QString address = udp_.eIPfixe->text();
    const bool ok = context_->ping(address);
    if (s_.prompter)
        s_.prompter->message(QStringLiteral("Ping"),
                             ok ? QStringLiteral("L'IP ") + address + QStringLiteral(" a répondu")
                                : QStringLiteral("Pas de réponse de l'IP ") + address);
}

// Loads the listing frame from the menu table and sends it; if the table has no frame for
// actListage, the frame already in the fields is sent.
void UdpClientController::bStep2Click()
{
    if (!ConfirmMacChange())
        return;
    commandMenuItem(QStringLiteral("actListage"));
    (void)sendFrameThroughTunnel(frameText());
}

// The template is loaded before the wizard opens; a cancel clears the data field, which callers
// read as nothing to send. On accept each setText rebuilds the data, and the last
// BuildIPConfigData applies the fixed flag, since setChecked emits no clicked signal.
void UdpClientController::bWizardClick()
{
    if (!ConfirmMacChange())
        return;
    frameTextToFields(QString::fromLatin1(kConfigFrameText));
    IpWizard wizard(udp_.eMac->window());
    wizard.setWindowTitle(QStringLiteral("Assistant [") + net_.eAddrIpLect->text() + QStringLiteral(" - ") +
                          udp_.eMac->text() + QLatin1Char(']'));
    wizard.setAddress(udp_.eIPfixe->text());
    // The wizard's address is copied into the field first so button2Click pings what the wizard
    // shows; capturing the wizard by reference holds because it lives until this method returns
    // and the connection dies with it.
    connect(&wizard, &IpWizard::pingRequested, this, [this, &wizard] {
        udp_.eIPfixe->setText(wizard.address());
        button2Click();
    });
    // s_.runWizard, when set, runs the dialog in place of exec and supplies its result code.
    const int result = s_.runWizard ? s_.runWizard(wizard) : wizard.exec();
    if (result != QDialog::Accepted) {
        udp_.eData2->clear();
        return;
    }
    udp_.cbIpFix->setChecked(wizard.fixed());
    udp_.eIPfixe->setText(wizard.address());
    udp_.eMask->setText(wizard.mask());
    udp_.eGateway->setText(wizard.gateway());
    BuildIPConfigData();
}

void UdpClientController::bStep4Click()
{
    // Nothing is sent without configuration data.
    if (udp_.eData2->text().isEmpty())
        return;
    // In fixed mode a ping answer at the new address needs the user's confirmation; without a
    // prompter the send goes on.
    if (udp_.cbIpFix->isChecked() && context_->ping(udp_.eIPfixe->text()) && s_.prompter &&
        !s_.prompter->confirm(QStringLiteral("Attention"),
                              QStringLiteral("réponse ping, etes vous sur de vouloir continuer ?")))
        return;
    if (!ConfirmMacChange())
        return;
    (void)sendFrameThroughTunnel(frameText());
}

void UdpClientController::bStep6Click()
{
    // The status line is cleared before the scan writes its own lines.
    context_->status(QString());
    bScanIPClick();
}

void UdpClientController::bInfoCnxClick()
{
    // The listing step below checks the MAC again; the button is disabled only once this first
    // check passes.
    if (!ConfirmMacChange())
        return;
    ButtonBusy busy(udp_.bInfoCnx);
    bStep2Click();
    frameTextToFields(QString::fromLatin1(kLinkInfoFrameText));
    lastTunnel_ = {}; // an earlier reply is not shown again
    const pages::CommandResult r = tunnel(frameText());
    // Without an ok reply whose data ConnectionInfoText accepts, the failure goes to status and
    // log and the alert is shown with empty text.
    const std::optional<QString> info = r.ok ? ConnectionInfoText(r.data) : std::nullopt;
    if (!info) {
        context_->status(QStringLiteral("pas de réponse udp"));
        context_->log(QStringLiteral("pas de réponse udp"));
    }
    context_->alert(QStringLiteral("Connexion"), info.value_or(QString()), kYellow, 8);
}

void UdpClientController::IPFixe1Click()
{
    // Version 499 or lower is refused and 500 goes on; without a console both checks pass.
    if (s_.console && s_.console->versionNumber() <= 499) {
        if (s_.prompter)
            s_.prompter->message(QStringLiteral("Erreur"), QStringLiteral("lecteur q7 seulement"),
                                 platform::Prompter::Icon::Error);
        return;
    }
    if (s_.console && !s_.console->synchroniseWithVersion())
        return;
    bWizardClick();
    // An empty data field here means the wizard was cancelled.
    if (udp_.eData2->text().isEmpty())
        return;
    if (udp_.cbIpFix->isChecked() && context_->ping(udp_.eIPfixe->text()) && s_.prompter &&
        !s_.prompter->confirm(QStringLiteral("Attention"),
                              QStringLiteral("réponse ping, êtes-vous sur de vouloir continuer ?")))
        return;
    bSendCClick();
}

void UdpClientController::udpClientTabShown(bool ipLinkChecked)
{
    // Scans by itself only when the IP link is checked and the MAC list is still empty.
    if (ipLinkChecked && udp_.lbMacs->count() == 0)
        bScanIPClick();
}

void UdpClientController::commandMenuItem(const QString& action)
{
    // An unknown action name or an entry without frame text leaves the fields as they are; listing
    // entries also ask the console to confirm after the frame is loaded.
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

actions::IpScan UdpClientController::requestIpScan()
{
    // The scan runs only while the network page's scan button is enabled; the count and MAC are
    // read afterwards, so they reflect either the new scan or the earlier state.
    if (net_.bScanIP->isEnabled())
        bScanIPClick();
    return {udp_.lbMacs->count(), udp_.eMac->text()};
}

} // namespace module
