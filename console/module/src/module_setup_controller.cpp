/*
 * Runs the reader set-up over two generated pages, network configuration and UDP client, with
 * logging, alerts, pauses and pings routed through a shared ModuleContext. Page widgets are used
 * without null checks, so both pages must be fully built. Address edits are analysed into octets
 * and box states. The telnet button starts a SetupSession on the reader's present address, and
 * session answers update caption, boxes and reply. applyNewReaderAddress moves the reader to a
 * valid fixed address at once, so rebootXportWaiting waits at the address already shown; the
 * telnet run and the wait are both refused while the console reports an update.
 */
#include "module/module_setup_controller.h"

#include "module/address_fields.h"
#include "module/reboot_wait.h"

#include "ui_config_network_page.h"
#include "ui_udp_client_page.h"

#include "link/telnet_client.h"
#include "platform/desktop_alert.h"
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

// w must be non-null; both palette roles are set so labels and check boxes alike take the colour.
void setTextColour(QWidget* w, quint32 colour)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, platform::ColourFromValue(colour));
    p.setColor(QPalette::Text, platform::ColourFromValue(colour));
    w->setPalette(p);
}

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

// context_ must be non-null and initialized before s_, which is read from it; session_ in turn
// needs a telnet client in those services.
ModuleSetupController::ModuleSetupController(const ModuleSetupPages& pages,
                                             std::shared_ptr<const ModuleContext> context, QObject* parent)
    : QObject(parent), net_(pages.configNetwork), udp_(pages.udpClient), context_(std::move(context)),
      s_(context_->services()), session_(*s_.telnet, this)
{
    connect(&session_, &SetupSession::logLine, this,
            [this](const QString& t, bool raw) { context_->log(t, raw); });
    connect(&session_, &SetupSession::answered, this, [this](const ScriptAnswer& a) {
        if (!a.caption.isEmpty())
            setCaption(a.caption);
        if (a.networkDone)
            paintConsumed(net_.cbNetWrk);
        if (a.serialDone)
            paintConsumed(net_.cbSerial);
        net_.eTelNet->setText(QString::fromLatin1(a.reply));
    });
    wire();
}

ModuleSetupController::~ModuleSetupController() = default;

// Both radio buttons go to rgIPClick and both boxes to cbSerialClick; those handlers read the
// widget states themselves rather than the signal argument.
void ModuleSetupController::wire()
{
    connect(net_.eAddrIPNew, &QLineEdit::textChanged, this, &ModuleSetupController::eAddrIPNewChange);
    connect(net_.cClass, &QComboBox::currentIndexChanged, this, &ModuleSetupController::cClassChange);
    for (QRadioButton* r : {net_.rgIP_0, net_.rgIP_1})
        connect(r, &QRadioButton::clicked, this, &ModuleSetupController::rgIPClick);
    for (QCheckBox* c : {net_.cbNetWrk, net_.cbSerial})
        connect(c, &QCheckBox::clicked, this, &ModuleSetupController::cbSerialClick);
    connect(net_.bWTelnet, &QPushButton::clicked, this, &ModuleSetupController::bWTelnetClick);
    connect(net_.bSendTelNet, &QPushButton::clicked, this, &ModuleSetupController::bSendTelNetClick);
    connect(net_.bProgXport, &QPushButton::clicked, this, &ModuleSetupController::bProgXportClick);
}

// Index 0 is the first octet and index 3 the last, matching the colouring in eAddrIPNewChange.
std::array<QLabel*, 4> ModuleSetupController::octetLabels() const
{
    return {net_.lIP1, net_.lIP2, net_.lIP3, net_.lIP4};
}

void ModuleSetupController::setCaption(const QString& text) const
{
    net_.gbLectIP->setTitle(text);
}

// Unchecking keeps the finished part from being sent again; the green mark lasts until
// cbSerialClick resets the colour.
void ModuleSetupController::paintConsumed(QCheckBox* box) const
{
    box->setChecked(false);
    setTextColour(box, kConsumedGreen);
}

SetupChoices ModuleSetupController::choices() const
{
    SetupChoices c;
    c.configureNetwork = net_.cbNetWrk->isChecked();
    c.configureSerial = net_.cbSerial->isChecked();
    c.fixed = net_.rgIP_1->isChecked();
    c.newOctets = newOctets_;
    c.hostBits = netmaskHostBits_;
    c.baudRate = net_.cbBaudRate->currentText();
    return c;
}

// Resets the labels and the first three octets, unchecks the network box, then analyses; the box
// ends checked only if the analysis asks for it.
void ModuleSetupController::eAddrIPNewChange()
{
    const bool network = net_.cbNetWrk->isChecked();
    const bool serial = net_.cbSerial->isChecked();
    const std::array<QLabel*, 4> octets = octetLabels();
    for (std::size_t i = 0; i < octets.size(); ++i) {
        octets[i]->hide();
        if (i < 3)
            octets[i]->setText(QStringLiteral("0"));
    }
    newOctets_[0] = newOctets_[1] = newOctets_[2] = 0;
    net_.cbNetWrk->setChecked(false);
    const NewAddressView v = AnalyseNewAddress(net_.eAddrIPNew->text());
    if (!v.error.isEmpty())
        context_->status(v.error);
    // An invalid address ties the telnet button to the serial box; if the network box had been on,
    // cbSerialClick refreshes the button and colours.
    if (!v.valid) {
        net_.bWTelnet->setEnabled(net_.cbSerial->isChecked());
        if (network)
            cbSerialClick();
        return;
    }
    if (v.fixed)
        net_.rgIP_1->setChecked(true);
    newOctets_ = v.octets;
    for (std::size_t i = 0; i < octets.size(); ++i) {
        octets[i]->setText(QString::number(v.octets[i]));
        octets[i]->setVisible(v.showLabels);
    }
    setTextColour(octets[0], labelColour(v.firstColour));
    setTextColour(octets[3], labelColour(v.lastColour));
    // Comparing with the entry states decides whether colours are reset too.
    net_.cbNetWrk->setChecked(v.configureNetwork);
    boxesChangedFrom(network, serial);
}

void ModuleSetupController::cClassChange()
{
    netmaskHostBits_ = HostBitsForClass(net_.cClass->currentIndex());
}

void ModuleSetupController::rgIPClick()
{
    // rgIP_0 is the automatic choice; a click that leaves it unchecked changes nothing.
    if (!net_.rgIP_0->isChecked())
        return;
    net_.eAddrIPNew->setText(QString::fromLatin1(kAutoAddress));
    eAddrIPNewChange();
    const bool network = net_.cbNetWrk->isChecked();
    const bool serial = net_.cbSerial->isChecked();
    net_.cbNetWrk->setChecked(true);
    boxesChangedFrom(network, serial);
}

void ModuleSetupController::cbSerialClick()
{
    updateConfigXport();
    setTextColour(net_.cbNetWrk, 0x000000);
    setTextColour(net_.cbSerial, 0x000000);
}

void ModuleSetupController::updateConfigXport()
{
    const bool fixed = net_.rgIP_1->isChecked();
    const NewAddressView v = AnalyseNewAddress(net_.eAddrIPNew->text());
    // In fixed mode network set-up needs a valid address the analysis marks for it; the telnet
    // button follows whether either box is checked.
    if (fixed && !(v.valid && v.configureNetwork))
        net_.cbNetWrk->setChecked(false);
    const bool any = net_.cbNetWrk->isChecked() || net_.cbSerial->isChecked();
    net_.bWTelnet->setEnabled(any);
}

void ModuleSetupController::boxesChangedFrom(bool network, bool serial)
{
    const bool networkNow = net_.cbNetWrk->isChecked();
    const bool serialNow = net_.cbSerial->isChecked();
    if (networkNow != network || serialNow != serial)
        cbSerialClick();
    else
        updateConfigXport();
}

void ModuleSetupController::bWTelnetClick()
{
    // The set-up reboots the module and reconnects the reader's link.
    if (s_.console && s_.console->refusedDuringUpdate(QStringLiteral("telnet")))
        return;
    const QString target = net_.eAddrIPNew->text();
    const QString present = net_.eAddrIpLect->text();
    const ParsedAddress a = ParseDottedAddress(target);
    const ParsedAddress b = ParseDottedAddress(present);
    // Asks when both addresses parse, share the first octet and differ in the third, e.g. 10.1.2.x
    // against 10.1.9.x; without a prompter it goes on.
    if (a.octets && b.octets && (*a.octets)[0] == (*b.octets)[0] && (*a.octets)[2] != (*b.octets)[2] &&
        s_.prompter &&
        !s_.prompter->confirm(QStringLiteral("Attention"),
                              QStringLiteral("les adresses ip en semblent pas correspondre, continuer ?")))
        return;
    const SetupChoices c = choices();
    if (!c.configureNetwork && !c.configureSerial)
        return;
    // A ping answer at a fixed target means the address is taken, so the user must confirm.
    if (c.fixed && context_->ping(target) && s_.prompter &&
        !s_.prompter->confirm(QStringLiteral("Attention"),
                              QStringLiteral("un materiel répond déjà sur cet ip, continuer ?")))
        return;
    net_.bWTelnet->setEnabled(false);
    session_.begin(c);
    s_.telnet->setHost(present);
    s_.telnet->setPort(TelnetClient::kDefaultPort);
    context_->status(QStringLiteral("Configuration telnet..."));
    context_->log(QStringLiteral("Configuration telnet..."));
    setCaption(QStringLiteral("Lecteur IP ") + present + QStringLiteral(", connexion..."));
    QString failure;
    // The error text is caught only during the blocking connect of up to 5000 ms; disconnecting
    // first keeps the lambda from writing to a local that is gone.
    auto c1 = connect(s_.telnet, &TelnetClient::error, this, [&failure](const QString& m) { failure = m; });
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

void ModuleSetupController::bSendTelNetClick()
{
    if (!s_.telnet->isConnected())
        return;
    session_.sendLine(net_.eTelNet->text());
}

// Forces the serial part on, waits 50 ms, then starts the telnet run only if the refresh left the
// button enabled; afterwards the button hides itself.
void ModuleSetupController::bProgXportClick()
{
    net_.bProgXport->setEnabled(false);
    net_.cbSerial->setChecked(true);
    cbSerialClick();
    context_->pause(50);
    if (net_.bWTelnet->isEnabled())
        bWTelnetClick();
    net_.bProgXport->setEnabled(true);
    net_.bProgXport->hide();
}

void ModuleSetupController::IdTelnetDataAvailable(const QByteArray& data)
{
    session_.onData(data);
}

void ModuleSetupController::showTelnetSession(bool connected)
{
    net_.eTelNet->setVisible(connected);
    net_.bSendTelNet->setVisible(connected);
    setCaption(connected ? QStringLiteral("Lecteur IP [connecté...]")
                         : QStringLiteral("Lecteur IP [terminé.]"));
}

void ModuleSetupController::applyNewReaderAddress()
{
    // The module was given its new address: the reader is looked for there.
    const QString present = net_.eAddrIpLect->text();
    const NewAddressView v = AnalyseNewAddress(net_.eAddrIPNew->text().trimmed());
    const bool selected = !s_.console || s_.console->readerSelected();
    // Only a valid fixed address is applied, rebuilt from the analysed octets through OctetsText,
    // and the UDP page's fixed address follows it.
    if (selected && v.valid && v.fixed) {
        const QString next = OctetsText(v.octets);
        if (s_.console)
            s_.console->replaceReaderAddress(present, next);
        net_.eAddrIpLect->setText(next);
        udp_.eIPfixe->setText(next);
    }
    // When this changes the text, the textChanged connection made in wire runs eAddrIPNewChange on
    // kAutoAddress.
    net_.eAddrIPNew->setText(QString::fromLatin1(kAutoAddress));
}

void ModuleSetupController::rebootXportWaiting()
{
    context_->log(QStringLiteral(">>RebootXportWaiting"));
    // Its connections and listing would take the reader from an update.
    if (s_.console && s_.console->refusedDuringUpdate(QStringLiteral("attente reboot xport")))
        return;
    if (s_.tcp)
        s_.tcp->stopPingWatch();
    setCaption(QStringLiteral("Lecteur IP [terminé, reboot...]"));
    setCaption(QStringLiteral("Lecteur IP [listage...]"));
    context_->alert(QStringLiteral("Configuration xport"), QStringLiteral("Listage . . ."), kOrange, 5);
    context_->log(QStringLiteral("-ARX recherche et listage..."));

    // applyNewReaderAddress already moved this field, so the wait targets the new address.
    const QString address = net_.eAddrIpLect->text();
    QElapsedTimer clock;
    clock.start();
    RebootWaitSteps steps;
    steps.ping = [this](const QString& a) { return context_->ping(a); };
    // Only the module's own address ends the wait, not a link to another reader.
    steps.isConnected = [this, address] { return s_.tcp && s_.tcp->connectedTo(address); };
    steps.connect = [this](const QString& a) { return s_.tcp && s_.tcp->connect(a); };
    steps.closeSocket = [this] {
        if (s_.tcp)
            s_.tcp->close();
    };
    steps.pause = [this](int ms) { context_->pause(ms); };
    steps.nowMs = [this, &clock] { return s_.nowMs ? s_.nowMs() : clock.elapsed(); };
    steps.log = [this](const QString& t) { context_->log(t); };
    // A module still silent gets the listing all the same; the log holds its attempts.
    (void)WaitForModule(address, steps);

    if (s_.console)
        s_.console->detectReaders();
    setCaption(QStringLiteral("Lecteur IP [terminé.]"));
    context_->log(QStringLiteral("-Configuration xport terminée."));
    context_->status(QStringLiteral("Configuration xport terminée."));
    context_->alert(QStringLiteral("Configuration xport"), QStringLiteral("Terminé ."), kGreen, 2);
    // Enables again the telnet button disabled by bWTelnetClick; an early refusal above leaves it
    // as it was.
    net_.bWTelnet->setEnabled(true);
}

} // namespace module
