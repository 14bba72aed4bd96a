// The reader list and the connection to one reader: the items of rgReader,
// the reader dialog, the link of the selected reader, the two connection
// indicators, the link check boxes and the reader buttons.
#include "tfprincipale.h"
#include "ui_tfprincipale.h"

#include "tfrmreader.h"

#include "link/network_functions.h"
#include "link/script_state.h"
#include "link/tdm01.h"
#include "readers/reader_rules.h"

#include "platform/network_info.h"

#include <QButtonGroup>
#include <QEvent>
#include <QGridLayout>
#include <QMouseEvent>
#include <QRadioButton>

namespace
{

// Runs a handler when a label is clicked (the connection indicators are labels).
class ClickFilter : public QObject
{
public:
    // Parented to the window, so it is deleted with it. One filter can serve several watched
    // objects, as the indicator and its caption label do below.
    ClickFilter(QObject* parent, std::function<void()> onClick)
        : QObject(parent), onClick_(std::move(onClick))
    {
    }

protected:
    // A left-button release runs the handler and is consumed, returning true so the label never
    // sees it. Every other event goes on to the base filter.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            onClick_();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> onClick_;
};

} // namespace

// A NetworkInfo set before this call is kept; the system one is created only when none exists.
// Each item's button id is its index in Readers, which the click handler relies on.
void TfPrincipale::setupReaders()
{
    if (!Network)
        Network = std::make_shared<platform::SystemNetworkInfo>();
    readerButtons_ = new QButtonGroup(this);
    readerButtons_->setExclusive(true);
    connect(readerButtons_, &QButtonGroup::idClicked, this, [this](int id) {
        // A click on the item already chosen changes nothing; while a command
        // or a discovery runs the choice stays as it is.
        if (id == Readers.selectedIndex())
            return;
        // The radio button has already checked itself on the click. checkSelectedItem puts the
        // check back on the chosen item.
        if (Busy()) {
            checkSelectedItem();
            return;
        }
        Readers.select(id);
        rgReaderClick();
    });

    ui->rgReader->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->rgReader, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { ui->pmReader->popup(ui->rgReader->mapToGlobal(at)); });
    connect(ui->actModifier, &QAction::triggered, this, &TfPrincipale::ModifierClick);
    connect(ui->actAjouter, &QAction::triggered, this, &TfPrincipale::AjouterClick);

    // The same filter sits on the lamp and its caption, so a click on either acts.
    auto* ipClick = new ClickFilter(this, [this] { JvLED4Click(); });
    ui->JvLED4->installEventFilter(ipClick);
    ui->lblLectIP->installEventFilter(ipClick);
    auto* comClick = new ClickFilter(this, [this] { JvLED5Click(); });
    ui->JvLED5->installEventFilter(comClick);
    ui->lblLectCOM->installEventFilter(comClick);

    // The link boxes act on every change, also one made by the program.
    connect(ui->cbUSB, &QCheckBox::toggled, this, [this] { cbUSBClick(); });
    connect(ui->cbCom, &QCheckBox::toggled, this, [this] { cbComClick(); });
    connect(ui->cbIP, &QCheckBox::toggled, this, [this] { cbIPClick(); });
    // cbMini listens to clicked, not toggled, so QueryReaderInfo's setChecked(entry.Mini) does not
    // write the value back through setSelectedMini.
    connect(ui->cbMini, &QCheckBox::clicked, this, [this] { cbMiniClick(); });
    connect(ui->eAddrIpLect, &QLineEdit::textChanged, this, [this] { eAddrIpLectChange(); });

    connect(ui->bDetect, &QPushButton::clicked, this, &TfPrincipale::bDetectClick);
    connect(ui->actListage, &QAction::triggered, this, &TfPrincipale::Listage1Click);
    connect(ui->bRefreshUSB, &QPushButton::clicked, this, &TfPrincipale::RefreshUSBClick);
    connect(ui->Button8, &QPushButton::clicked, this, &TfPrincipale::Button8Click);
    connect(ui->Button7, &QPushButton::clicked, this, &TfPrincipale::Button7Click);

    // Reorders the arguments (name, link, number, fmi, mini, ip) into AddReaderEntry's order, with
    // no MAC address.
    Features.addReaderEntry = [this](const QString& name, int link, int number, bool fmi, bool mini,
                                     const QString& ip) {
        AddReaderEntry(link, number, ip, name, QString(), mini, fmi);
    };
}

void TfPrincipale::presetLampsOff()
{
    for (QLabel* lamp : {ui->JvLED1, ui->JvLED2, ui->JvLED3})
        setLamp(lamp, false);
}

// Example: with 5 items and 2 columns, perColumn is (5+1)/2 = 3. Items 0–2 fill rows 0–2 of column
// 0, and items 3 and 4 take rows 0–1 of column 1.
void TfPrincipale::showReaderItems()
{
    // The buttons there are keep their place when they can: a reader added
    // costs one new button, not the whole list again.
    auto* grid = qobject_cast<QGridLayout*>(ui->rgReader->layout());
    const QStringList& items = Readers.items();
    const int count = static_cast<int>(items.size());
    const int columns = Readers.columns();
    // Items run down the first column, then down the second.
    const int perColumn = std::max(1, (count + columns - 1) / columns);
    // Works on a copy of the list, since removeButton changes the group during the loop.
    const QList<QAbstractButton*> buttons = readerButtons_->buttons();
    // Items that went go later: one of them may be the sender of the click
    // whose handler runs now.
    for (QAbstractButton* b : buttons) {
        if (readerButtons_->id(b) < count)
            continue;
        readerButtons_->removeButton(b);
        b->hide();
        // Clearing the name leaves "rgReader_i" to the live button while the old one waits for its
        // deferred deletion.
        b->setObjectName(QString());
        if (grid)
            grid->removeWidget(b);
        b->deleteLater();
    }
    for (int i = 0; i < count; ++i) {
        QAbstractButton* b = readerButtons_->button(i);
        if (!b) {
            b = new QRadioButton(items[i], ui->rgReader);
            b->setObjectName(QStringLiteral("rgReader_%1").arg(i));
            readerButtons_->addButton(b, i);
        } else if (b->text() != items[i]) {
            b->setText(items[i]);
        }
        if (!grid)
            continue;
        const int row = i % perColumn;
        const int column = i / perColumn;
        // A button not yet in the grid gives at = -1. r and c then stay -1, so it is always added.
        const int at = grid->indexOf(b);
        int r = -1, c = -1, rs = 0, cs = 0;
        if (at >= 0)
            grid->getItemPosition(at, &r, &c, &rs, &cs);
        // Only a button whose cell changed is moved, so buttons that stay put are not re-laid out.
        if (r != row || c != column) {
            if (at >= 0)
                grid->removeWidget(b);
            grid->addWidget(b, row, column);
        }
    }
    checkSelectedItem();
}

// button() gives no button for an index that has none, which includes no reader chosen. An
// exclusive group does not let its last checked button be unchecked, so exclusivity is lifted
// while all are cleared.
void TfPrincipale::checkSelectedItem()
{
    if (QAbstractButton* b = readerButtons_->button(Readers.selectedIndex())) {
        b->setChecked(true);
        return;
    }
    // No reader chosen: no item checked.
    readerButtons_->setExclusive(false);
    for (QAbstractButton* b : readerButtons_->buttons())
        b->setChecked(false);
    readerButtons_->setExclusive(true);
}

void TfPrincipale::setReaderGroupHeight(int height)
{
    // Never below what the group needs to show its items.
    ui->rgReader->setFixedHeight(std::max(height, ui->rgReader->minimumSizeHint().height()));
}

void TfPrincipale::AddReaderEntry(TReaderLink link, int number, const QString& ip, const QString& name,
                                  const QString& mac, bool mini, bool fmi)
{
    // Added rebuilds the items and grows the group. Selected means an existing entry was chosen,
    // and it is queried only when the choice actually changed. Refused leaves everything as it
    // was.
    const ::Readers::AddResult r = Readers.AddReaderEntry(link, number, ip, name, mac, mini, fmi);
    switch (r.outcome) {
    case ::Readers::AddOutcome::Added: {
        showReaderItems();
        // The memo below gives up its room down to its own minimum height.
        const int memoTop = ui->MainMemo->geometry().bottom() + 1 - ui->MainMemo->minimumSizeHint().height();
        const int groupTop = ui->rgReader->geometry().top();
        const int count = Readers.count();
        setReaderGroupHeight(memoTop > groupTop ? ::Readers::GroupHeight(count, memoTop, groupTop)
                                                : ::Readers::ItemsHeight(count));
        break;
    }
    case ::Readers::AddOutcome::Selected:
        checkSelectedItem();
        if (r.selectionChanged)
            rgReaderClick();
        break;
    case ::Readers::AddOutcome::Refused:
        break;
    }
}

void TfPrincipale::RemoveUsbReaders()
{
    Readers.removeUsbEntries();
    showReaderItems();
}

// Refused, with a warning, when the link boxes checked do not allow a reader dialog.
void TfPrincipale::EditReaderEntry(int index)
{
    if (!CanOpenReaderDialog(ui->cbIP->isChecked(), ui->cbUSB->isChecked(), ui->cbCom->isChecked())) {
        if (Prompter)
            Prompter->message(windowTitle(), QString::fromUtf8(kNoLinkModeWarning),
                              platform::Prompter::Icon::Warning);
        return;
    }
    TfrmReader dialog(this, ResolveHostIP(QString(), *Network));
    const bool adding = index >= Readers.count();
    if (!adding)
        dialog.setData(ReaderDialogFromEntry(Readers.entry(index)));
    const int countBefore = Readers.count();
    // exec runs a nested event loop in which other handlers can rebuild the list. A changed count
    // would make index stale, so the dialog's data is then dropped.
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The list may have been rebuilt while the dialog was open.
    if (Readers.count() != countBefore)
        return;
    // A negative result means nothing was stored, and nothing is redrawn.
    const int at = Readers.applyDialog(index, dialog.data());
    if (at < 0)
        return;
    showReaderItems();
    // Only an added reader grows the group; an edited one keeps the height.
    if (adding)
        setReaderGroupHeight(::Readers::ItemsHeight(Readers.count()));
}

void TfPrincipale::ModifierClick()
{
    if (Busy())
        return;
    const std::optional<int> index = Readers.modifyIndex();
    if (!index)
        return;
    EditReaderEntry(*index);
    // Runs whether the dialog was accepted or not.
    QueryReaderInfo();
}

void TfPrincipale::AjouterClick()
{
    if (Busy())
        return;
    const int before = Readers.count();
    EditReaderEntry(Readers.addIndex());
    // The new reader is chosen, which queries it.
    if (Readers.count() > before)
        rgReaderClick();
}

// CurrentReader.Link is cleared first and set again only when the link succeeds, so a failed
// attempt leaves no link recorded. The selected entry is copied before the link is worked on.
bool TfPrincipale::OpenReaderLink(bool open)
{
    Tdm01& dm = *dm01_;
    // Once the window is closing its links stay closed.
    if (open && closed_)
        return false;
    const TLecteur* selected = Readers.selectedEntry();
    if (!selected)
        return false;
    const TLecteur entry = *selected;
    CurrentReader.Link = kLinkNone;

    bool success = false;
    if (entry.Link == kLinkIp) {
        if (IpLinkAlreadyOpen(open, dm.TcpConnected(), dm.tcpLink().peerAddress(), entry.Ip)) {
            success = true;
        } else if (open) {
            // Closing a TCP link succeeds when no connection is left afterwards.
            success = ConnectTcpReader(entry.Ip);
        } else {
            dm.CloseTcp();
            success = !dm.TcpConnected();
        }
    } else if (IsSerialLink(entry.Link)) {
        if (SerialLinkAlreadyInState(open, dm.ComPortOpen(), dm.ComPortNumber(), entry.Link)) {
            success = true;
        } else {
            // A serial port other than the wanted one, or one in the wrong state, is closed before
            // the entry's port is opened. The port is given 50 ms before its state is read.
            dm.CloseComPort();
            if (open) {
                (void)dm.OpenComPort(entry.Link);
                Delay(50);
                success = dm.ComPortOpen();
            }
        }
    } else if (entry.Link == kLinkUsb) {
        // USB has no open step: the link holds when the module reports a USB reader present.
        success = dm.UsbReaderPresent;
    }
    if (!success)
        return false;
    CurrentReader.Link = entry.Link;

    const LinkOpenedAdvice advice =
        AdviceAfterLinkOpened(VersionText, ScriptState() != SCR_OFF, dm.UsbReaderPresent, readerNumber());
    if (advice.compatibilityWarning) {
        ShowStatus(QString::fromUtf8(kCompatibilityWarning));
        LogDebug(QString::fromUtf8(kCompatibilityWarning));
    }
    if (advice.renumberAdvice)
        ShowStatus(QString::fromUtf8(kRenumberAdvice));
    return true;
}

void TfPrincipale::rgReaderClick()
{
    ShowStatus(QString());
    QueryReaderInfo();
}

// The preset lamps go off before anything else. ensureSelection gives a negative index when the
// list is empty, and then nothing is queried. ReplyOk is reset first, so a link that cannot be
// opened is reported as no reply.
void TfPrincipale::QueryReaderInfo()
{
    Tdm01& dm = *dm01_;
    presetLampsOff();
    const int index = Readers.ensureSelection();
    if (index < 0)
        return;
    checkSelectedItem();
    const TLecteur entry = Readers.entry(index);
    // The boxes take the entry's flags, and the listing below uses the FMI box as just set.
    ui->cbMini->setChecked(entry.Mini);
    ui->cbFMI->setChecked(entry.Fmi);
    LogDebug(QStringLiteral(">test/version ") + entry.Name);
    ShowStatus(QStringLiteral("Récupération des informations de ") + Readers.items().at(index) +
               QStringLiteral("..."));
    dm.ReplyOk = false;
    if (OpenReaderLink(true)) {
        // With "Resynchro auto" the reply confirms this reader and a
        // synchronisation follows, instead of a new entry.
        dm.ListingCheck = ui->cbSynchro->isChecked();
        SendListing(ui->cbFMI->isChecked());
    }
    if (!dm.ReplyOk)
        ShowStatus(QStringLiteral(" ...pas de réponse."));
    LogDebug(QStringLiteral("<test/version ") +
             (dm.ReplyOk ? QStringLiteral("True") : QStringLiteral("False")));
}

// Nothing happens while a command runs. Otherwise the TCP link is closed before the prompt, so it
// stays closed when the prompt is cancelled. With "Resynchro auto", a synchronisation is tried
// first. Without a reply, a listing is sent, and a reply to it leads to a synchronisation. The
// reader is added to the list only when the gate reports a reply.
void TfPrincipale::JvLED4Click()
{
    Tdm01& dm = *dm01_;
    if (dm.CommandBusy)
        return;
    if (dm.TcpConnected())
        dm.CloseTcp();
    const QString proposal = IpIndicatorProposal(Readers.selectedEntry(), ui->eAddrIpLect->text());
    setReaderNumber(IndicatorReaderNumber(readerNumber()));
    const std::optional<QString> answer =
        Prompter ? Prompter->input(QStringLiteral("Connexion"), QStringLiteral("Ip lecteur:"), proposal)
                 : std::nullopt;
    if (!answer)
        return;
    const QString address = answer->trimmed();
    CurrentReader.Link = kLinkIp;
    IndicatorReplyGate gate;
    if (ConnectTcpReader(address)) {
        if (ui->cbSynchro->isChecked()) {
            Synchronise(readerNumber());
            gate.ownCommandDone(dm.ReplyOk);
        }
        if (!gate.replied()) {
            SendListing(false);
            gate.ownCommandDone(dm.ReplyOk);
            if (gate.replied())
                Synchronise(readerNumber());
        }
    }
    if (gate.replied())
        AddReaderEntry(kLinkIp, readerNumber(), address, QString::fromUtf8(kIpIndicatorName), QString(),
                       false, false);
}

// Same as the IP indicator, for a serial port: the open port is closed, and the answer becomes a
// port number through ComIndicatorPort, with the current port as its other argument. Only a
// synchronisation, sent when the box is checked and the port opened, can give the reply that adds
// the reader.
void TfPrincipale::JvLED5Click()
{
    Tdm01& dm = *dm01_;
    if (dm.CommandBusy)
        return;
    if (dm.ComPortOpen())
        dm.CloseComPort();
    const int current = dm.ComPortNumber();
    setReaderNumber(IndicatorReaderNumber(readerNumber()));
    const std::optional<QString> answer =
        Prompter ? Prompter->input(QStringLiteral("Connexion"), QStringLiteral("com lecteur:"),
                                   QString::number(current))
                 : std::nullopt;
    if (!answer)
        return;
    const int port = ComIndicatorPort(*answer, current);
    CurrentReader.Link = port;
    (void)dm.OpenComPort(port);
    IndicatorReplyGate gate;
    if (dm.ComPortOpen() && ui->cbSynchro->isChecked()) {
        Synchronise(readerNumber());
        gate.ownCommandDone(dm.ReplyOk);
    }
    if (gate.replied())
        AddReaderEntry(port, readerNumber(), QString(), QString::fromUtf8(kComIndicatorName), QString(),
                       false, false);
}

void TfPrincipale::cbUSBClick()
{
    // When the message server's lamp is active, the server is closed before USB is switched.
    if (ui->JvLED6->property("active").toBool())
        CloseMessageServer();
    dm01_->SetUsbActive(ui->cbUSB->isChecked());
}

void TfPrincipale::cbComClick()
{
    if (ui->cbCom->isChecked()) {
        ShowStatus(QString());
        // The port list is read again before detection. click() runs bDetectClick at once, so
        // detection sees the new list.
        SerialPorts = ListSerialPorts();
        ui->bDetect->click();
    } else if (dm01_->ComPortOpen()) {
        dm01_->CloseComPort();
    }
}

void TfPrincipale::cbIPClick()
{
    if (ui->cbIP->isChecked()) {
        ShowStatus(QString());
        ui->bDetect->click();
    } else {
        // Unchecking IP drops the TCP link. A check starts a detection instead.
        dm01_->CloseTcp();
    }
}

void TfPrincipale::cbMiniClick()
{
    (void)Readers.setSelectedMini(ui->cbMini->isChecked());
}

void TfPrincipale::eAddrIpLectChange()
{
    // Only when a module exists. Any edit of the address drops the TCP link, so the next open
    // connects again.
    if (dm01_)
        dm01_->CloseTcp();
}

// Every tab is shown and detection is allowed. The seven reader buttons and btnSpecial follow one
// flag from ReaderButtonStates, and bNum follows its own.
void TfPrincipale::UpdateControlStates()
{
    for (int i = 0; i < ui->JvPageControl1->count(); ++i)
        ui->JvPageControl1->setTabVisible(i, true);
    ui->lblAdvanced->setVisible(false);
    ui->bDetect->setEnabled(true);
    const ReaderButtons states = ReaderButtonStates(readerNumber(), Readers.selectedEntry(), VersionText);
    for (QWidget* b : std::initializer_list<QWidget*>{ui->bVersion, ui->bVersion2, ui->bSynchro, ui->btnLEDs,
                                                      ui->bFirmware, ui->bWriteCfg, ui->bWriteCfg2})
        b->setEnabled(states.readerButtons);
    ui->btnSpecial->setVisible(states.readerButtons);
    ui->bNum->setEnabled(states.numberButton);
}
