/*
 * Drives the reader's network and serial set-up panel from widget pointers, any of which may be
 * null, so every access is guarded. Edits of the new address go through eAddrIPNewChange, which
 * stores the octets and sets the network box. The telnet button gathers those choices, starts the
 * SetupSession and connects to the reader's present address; incoming telnet data is fed to the
 * session, whose answers update caption, boxes and reply field. Afterwards applyNewReaderAddress
 * must run before rebootXportWaiting: it keeps the new address in pendingAddress_, which the wait
 * targets and, once the module answers, writes into the reader list and fields.
 */
#include "module/module_controller.h"

#include "module/address_fields.h"
#include "module/reboot_wait.h"

#include "link/telnet_client.h"
#include "platform/desktop_alert.h"
#include "platform/pinger.h"
#include "platform/prompter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace module
{

namespace
{

// Sets both WindowText and Text so labels and check boxes alike take the colour.
void setTextColour(QWidget* w, quint32 colour)
{
    if (!w)
        return;
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, platform::ColourFromValue(colour));
    p.setColor(QPalette::Text, platform::ColourFromValue(colour));
    w->setPalette(p);
}

// Maps the analysis colours to values for ColourFromValue; Default falls to the same value
// cbSerialClick uses to reset the boxes.
quint32 labelColour(NewAddressView::Colour c)
{
    switch (c) {
    case NewAddressView::Colour::Blue:
        return 0xFF0000;
    case NewAddressView::Colour::Red:
        return 0x0000FF;
    case NewAddressView::Colour::Orange:
        return kOrange;
    case NewAddressView::Colour::Default:
        break;
    }
    return 0x000000;
}

} // namespace

// session_ is bound to *s_.telnet, so the services must carry a telnet client.
ModuleController::ModuleController(const ModuleWidgets& widgets, ModuleServices services, QObject* parent)
    : QObject(parent), w_(widgets), s_(std::move(services)), session_(*s_.telnet, this)
{
    connect(&session_, &SetupSession::logLine, this, [this](const QString& t, bool raw) { log(t, raw); });
    // A finished network or serial part is unchecked and painted green so it is not sent again;
    // the raw reply is shown as Latin-1 text.
    connect(&session_, &SetupSession::answered, this, [this](const ScriptAnswer& a) {
        if (!a.caption.isEmpty())
            setCaption(a.caption);
        if (a.networkDone)
            paintConsumed(w_.cbNetWrk);
        if (a.serialDone)
            paintConsumed(w_.cbSerial);
        if (w_.eTelNet)
            w_.eTelNet->setText(QString::fromLatin1(a.reply));
    });
    wire();
    // The hex forms of the address fields as the window starts with them.
    if (w_.Edit6)
        w_.Edit6->setText(IPToHexText(w_.eIPfixe ? w_.eIPfixe->text() : QString()));
    if (w_.Edit8)
        w_.Edit8->setText(IPToHexText(w_.eMask ? w_.eMask->text() : QString()));
    if (w_.Edit10)
        w_.Edit10->setText(GatewayToHexText(w_.eGateway ? w_.eGateway->text() : QString()));
}

ModuleController::~ModuleController() = default;

void ModuleController::log(const QString& text, bool raw) const
{
    if (s_.console)
        s_.console->log(text, raw);
}

void ModuleController::status(const QString& text) const
{
    if (s_.console)
        s_.console->status(text);
}

void ModuleController::alert(const QString& header, const QString& text, quint32 colour, int seconds) const
{
    if (s_.console)
        s_.console->alert(header, text, colour, seconds);
}

void ModuleController::pause(int ms) const
{
    if (s_.console)
        s_.console->delay(ms);
}

bool ModuleController::ping(const QString& address) const
{
    if (!s_.pinger)
        return false;
    const std::optional<int> replies = s_.pinger->ping(address, s_.pingTimeoutMs);
    const bool ok = replies && *replies == 1;
    if (ok) {
        log(QStringLiteral("-(%1)-test ping ok").arg(address));
        return true;
    }
    log(QStringLiteral("-(%1)-erreur, ping=%2").arg(address).arg(replies.value_or(0)));
    alert(QStringLiteral("Ping"), QStringLiteral("pas de réponse de ") + address, kOrange, 2);
    return false;
}

void ModuleController::setCaption(const QString& text) const
{
    if (w_.gbLectIP)
        w_.gbLectIP->setTitle(text);
}

void ModuleController::paintConsumed(QCheckBox* box) const
{
    if (!box)
        return;
    box->setChecked(false);
    setTextColour(box, kConsumedGreen);
}

// Missing widgets read as unchecked and baudRate keeps its default without the combo. Octets and
// host bits come from the last address analysis and class change, not from the widgets.
SetupChoices ModuleController::choices() const
{
    SetupChoices c;
    c.configureNetwork = w_.cbNetWrk && w_.cbNetWrk->isChecked();
    c.configureSerial = w_.cbSerial && w_.cbSerial->isChecked();
    c.fixed = w_.ipFixe && w_.ipFixe->isChecked();
    c.newOctets = newOctets_;
    c.hostBits = netmaskHostBits_;
    if (w_.cbBaudRate)
        c.baudRate = w_.cbBaudRate->currentText();
    return c;
}

// Clears the panel before analysing: the first three labels and stored octets go to 0 while the
// fourth keeps its value, and the network box is unchecked so it ends checked only when the
// analysis asks for it.
void ModuleController::eAddrIPNewChange()
{
    // The boxes as they were on entry, so boxesChangedFrom can tell whether anything moved.
    const bool network = w_.cbNetWrk && w_.cbNetWrk->isChecked();
    const bool serial = w_.cbSerial && w_.cbSerial->isChecked();
    for (int i = 0; i < 4; ++i) {
        if (QLabel* l = w_.lIP[static_cast<std::size_t>(i)]) {
            l->hide();
            if (i < 3)
                l->setText(QStringLiteral("0"));
        }
    }
    newOctets_[0] = newOctets_[1] = newOctets_[2] = 0;
    if (w_.cbNetWrk)
        w_.cbNetWrk->setChecked(false);
    const NewAddressView v = AnalyseNewAddress(w_.eAddrIPNew ? w_.eAddrIPNew->text() : QString());
    if (!v.error.isEmpty())
        status(v.error);
    // An invalid address leaves the telnet button to the serial box alone; if the network box had
    // been on, cbSerialClick refreshes the button and colours.
    if (!v.valid) {
        if (w_.bWTelnet)
            w_.bWTelnet->setEnabled(w_.cbSerial && w_.cbSerial->isChecked());
        if (network && w_.cbNetWrk)
            cbSerialClick();
        return;
    }
    if (v.fixed && w_.ipFixe)
        w_.ipFixe->setChecked(true);
    newOctets_ = v.octets;
    for (int i = 0; i < 4; ++i) {
        if (QLabel* l = w_.lIP[static_cast<std::size_t>(i)]) {
            l->setText(QString::number(v.octets[static_cast<std::size_t>(i)]));
            l->setVisible(v.showLabels);
        }
    }
    // Only the first and last labels take colours from the analysis.
    setTextColour(w_.lIP[0], labelColour(v.firstColour));
    setTextColour(w_.lIP[3], labelColour(v.lastColour));
    if (w_.cbNetWrk)
        w_.cbNetWrk->setChecked(v.configureNetwork);
    boxesChangedFrom(network, serial);
}

void ModuleController::cClassChange()
{
    // Without the combo, class index 2 is used.
    netmaskHostBits_ = HostBitsForClass(w_.cClass ? w_.cClass->currentIndex() : 2);
}

// Acts only when the automatic choice is selected: the field is set to kAutoAddress and analysed,
// then the network box is forced on, compared against the boxes as the analysis left them.
void ModuleController::rgIPClick()
{
    if (!w_.ipAuto || !w_.ipAuto->isChecked())
        return;
    if (w_.eAddrIPNew)
        w_.eAddrIPNew->setText(QString::fromLatin1(kAutoAddress));
    eAddrIPNewChange();
    const bool network = w_.cbNetWrk && w_.cbNetWrk->isChecked();
    const bool serial = w_.cbSerial && w_.cbSerial->isChecked();
    if (w_.cbNetWrk)
        w_.cbNetWrk->setChecked(true);
    boxesChangedFrom(network, serial);
}

void ModuleController::cbSerialClick()
{
    updateConfigXport();
    setTextColour(w_.cbNetWrk, 0x000000);
    setTextColour(w_.cbSerial, 0x000000);
}

void ModuleController::updateConfigXport()
{
    const bool fixed = w_.ipFixe && w_.ipFixe->isChecked();
    const NewAddressView v = AnalyseNewAddress(w_.eAddrIPNew ? w_.eAddrIPNew->text() : QString());
    // In fixed mode the network box survives only for a valid address the analysis marks for
    // network set-up; the telnet button is then enabled while either box is checked.
    if (fixed && !(v.valid && v.configureNetwork) && w_.cbNetWrk)
        w_.cbNetWrk->setChecked(false);
    const bool any = (w_.cbNetWrk && w_.cbNetWrk->isChecked()) || (w_.cbSerial && w_.cbSerial->isChecked());
    if (w_.bWTelnet)
        w_.bWTelnet->setEnabled(any);
}

void ModuleController::boxesChangedFrom(bool network, bool serial)
{
    const bool networkNow = w_.cbNetWrk && w_.cbNetWrk->isChecked();
    const bool serialNow = w_.cbSerial && w_.cbSerial->isChecked();
    // A change of either box also resets both colours through cbSerialClick, so green consumed
    // marks stay only while the boxes stay as they were.
    if (networkNow != network || serialNow != serial)
        cbSerialClick();
    else
        updateConfigXport();
}

void ModuleController::bWTelnetClick()
{
    const QString target = w_.eAddrIPNew ? w_.eAddrIPNew->text() : QString();
    const QString present = w_.eAddrIpLect ? w_.eAddrIpLect->text() : QString();
    const ParsedAddress a = ParseDottedAddress(target);
    const ParsedAddress b = ParseDottedAddress(present);
    // Asks before going on when both addresses parse, share the first octet and differ in the
    // third, e.g. octets 10.1.2.x against 10.1.9.x; without a prompter it goes on.
    if (a.octets && b.octets && (*a.octets)[0] == (*b.octets)[0] && (*a.octets)[2] != (*b.octets)[2] &&
        s_.prompter &&
        !s_.prompter->confirm(QStringLiteral("Attention"),
                              QStringLiteral("les adresses ip en semblent pas correspondre, continuer ?")))
        return;
    const SetupChoices c = choices();
    // With nothing to configure it returns silently, button unchanged.
    if (!c.configureNetwork && !c.configureSerial)
        return;
    // In fixed mode a ping answer at the target means a device already holds it, so the user must
    // confirm.
    if (c.fixed && ping(target) && s_.prompter &&
        !s_.prompter->confirm(QStringLiteral("Attention"),
                              QStringLiteral("un materiel répond déjà sur cet ip, continuer ?")))
        return;
    if (w_.bWTelnet)
        w_.bWTelnet->setEnabled(false);
    session_.begin(c);
    // A new run drops any address left by an earlier applyNewReaderAddress.
    pendingAddress_.clear();
    s_.telnet->setHost(present);
    s_.telnet->setPort(TelnetClient::kDefaultPort);
    status(QStringLiteral("Configuration telnet..."));
    log(QStringLiteral("Configuration telnet..."));
    setCaption(QStringLiteral("Lecteur IP ") + present + QStringLiteral(", connexion..."));
    QString failure;
    // Captures the client's error text during the blocking connect; disconnecting before return
    // keeps the lambda from writing to the local failure once it is gone.
    auto c1 = connect(s_.telnet, &TelnetClient::error, this, [&failure](const QString& m) { failure = m; });
    // Blocks up to 5000 ms; the link is made to the present address, not the target.
    const bool connected = s_.telnet->connectAndWait(5000);
    disconnect(c1);
    if (!connected) {
        if (s_.prompter)
            s_.prompter->message(QStringLiteral("Erreur"),
                                 failure.isEmpty() ? QStringLiteral("Connexion impossible à ") + present
                                                   : failure,
                                 platform::Prompter::Icon::Error);
        setCaption(QString::fromLatin1(kIdleCaption));
    }
}

void ModuleController::bSendTelNetClick()
{
    if (!s_.telnet->isConnected() || !w_.eTelNet)
        return;
    session_.sendLine(w_.eTelNet->text());
}

// Forces the serial part on, refreshes the button, waits 50 ms and starts the telnet run if the
// button ended enabled; the button then hides itself.
void ModuleController::bProgXportClick()
{
    if (w_.bProgXport)
        w_.bProgXport->setEnabled(false);
    if (w_.cbSerial)
        w_.cbSerial->setChecked(true);
    cbSerialClick();
    pause(50);
    if (w_.bWTelnet && w_.bWTelnet->isEnabled())
        bWTelnetClick();
    if (w_.bProgXport) {
        w_.bProgXport->setEnabled(true);
        w_.bProgXport->hide();
    }
}

void ModuleController::IdTelnetDataAvailable(const QByteArray& data)
{
    session_.onData(data);
}

void ModuleController::showTelnetSession(bool connected)
{
    if (w_.eTelNet)
        w_.eTelNet->setVisible(connected);
    if (w_.bSendTelNet)
        w_.bSendTelNet->setVisible(connected);
    setCaption(connected ? QStringLiteral("Lecteur IP [connecté...]")
                         : QStringLiteral("Lecteur IP [terminé.]"));
}

void ModuleController::applyNewReaderAddress()
{
    // Kept until the module answers there (rebootXportWaiting).
    const QString next = w_.eAddrIPNew ? w_.eAddrIPNew->text().trimmed() : QString();
    // With no console a reader counts as selected.
    const bool selected = !s_.console || s_.console->readerSelected();
    pendingAddress_.clear();
    // Only a parsed address other than kAutoAddress is kept; otherwise the wait falls back to the
    // present address.
    if (selected && next != QLatin1String(kAutoAddress) && ParseDottedAddress(next).octets)
        pendingAddress_ = next;
    if (w_.eAddrIPNew)
        w_.eAddrIPNew->setText(QString::fromLatin1(kAutoAddress));
}

void ModuleController::rebootXportWaiting()
{
    log(QStringLiteral(">>RebootXportWaiting"));
    if (s_.tcp)
        s_.tcp->stopPingWatch();
    setCaption(QStringLiteral("Lecteur IP [terminé, reboot...]"));
    setCaption(QStringLiteral("Lecteur IP [listage...]"));
    alert(QStringLiteral("Configuration xport"), QStringLiteral("Listage . . ."), kOrange, 5);
    log(QStringLiteral("-ARX recherche et listage..."));

    const QString present = w_.eAddrIpLect ? w_.eAddrIpLect->text() : QString();
    const QString address = pendingAddress_.isEmpty() ? present : pendingAddress_;
    QElapsedTimer clock;
    clock.start();
    RebootWaitSteps steps;
    steps.ping = [this](const QString& a) { return ping(a); };
    // Only the module's own address ends the wait, not a link to another reader.
    steps.isConnected = [this, address] { return s_.tcp && s_.tcp->connectedTo(address); };
    steps.connect = [this](const QString& a) { return s_.tcp && s_.tcp->connect(a); };
    steps.closeSocket = [this] {
        if (s_.tcp)
            s_.tcp->close();
    };
    steps.pause = [this](int ms) { pause(ms); };
    // clock is captured by reference, which holds because WaitForModule runs to completion here
    // before clock leaves scope; an injected nowMs takes precedence.
    steps.nowMs = [this, &clock] { return s_.nowMs ? s_.nowMs() : clock.elapsed(); };
    steps.log = [this](const QString& t) { log(t); };
    const bool back = WaitForModule(address, steps);

    // The swap happens only when the module answered and an address was pending; the reader list
    // and both address fields then move to it.
    if (back && !pendingAddress_.isEmpty()) {
        if (s_.console)
            s_.console->replaceReaderAddress(present, pendingAddress_);
        if (w_.eAddrIpLect)
            w_.eAddrIpLect->setText(pendingAddress_);
        if (w_.eIPfixe)
            w_.eIPfixe->setText(pendingAddress_);
    }
    pendingAddress_.clear();
    // Readers are listed again whether or not the module answered.
    if (s_.console)
        s_.console->detectReaders();
    setCaption(QStringLiteral("Lecteur IP [terminé.]"));
    if (back) {
        log(QStringLiteral("-Configuration xport terminée."));
        status(QStringLiteral("Configuration xport terminée."));
        alert(QStringLiteral("Configuration xport"), QStringLiteral("Terminé ."), kGreen, 2);
    } else {
        log(QStringLiteral("*Configuration xport : pas de réponse de ") + address);
        status(QStringLiteral("Configuration xport : pas de réponse de ") + address);
        alert(QStringLiteral("Configuration xport"), QStringLiteral("Pas de réponse de ") + address, kOrange,
              5);
    }
    if (w_.bWTelnet)
        w_.bWTelnet->setEnabled(true);
}

} // namespace module
