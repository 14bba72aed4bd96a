// The reader list and the connection to one reader.
#include "reader_list_controller.h"

#include "actions/console_actions.h"

#include "tfrmreader.h"
#include "ui_config2_page.h"
#include "ui_config_network_page.h"
#include "ui_debug_page.h"
#include "ui_main_window.h"
#include "ui_readers_panel.h"

#include "firmware/firmware_script.h"
#include "link/network_functions.h"
#include "link/script_state.h"
#include "link/tdm01.h"
#include "readers/reader_rules.h"
#include "readers/readers.h"
#include "readers/serial_ports.h"
#include "runner/command_runner.h"
#include "runner/window_port.h"

#include "platform/network_info.h"
#include "platform/prompter.h"
#include "platform/serial_catalogue.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>

#include <functional>

namespace
{

// Runs a handler when a label is clicked (the connection indicators are labels).
class ClickFilter : public QObject
{
public:
    ClickFilter(QObject* parent, std::function<void()> onClick)
        : QObject(parent), onClick_(std::move(onClick))
    {
    }

protected:
    // Only a left-button release runs the handler, and returning true keeps that release from the
    // label. Every other event goes to the base filter and so reaches the label as usual.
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
    // Called on the GUI thread from inside event delivery, so it may open dialogs or change the
    // reader list.
    std::function<void()> onClick_;
};

} // namespace

// All the forms, state and services are held as given. The controller keeps them and never creates
// them.
ReaderListController::ReaderListController(const Pages& pages, QWidget* owner, const State& state,
                                           CommandRunner& runner, WindowPort& console, Tdm01& module,
                                           ReaderAreaHost& host, platform::Prompter* prompter,
                                           QObject* parent)
    : QObject(parent), pages_(pages), owner_(owner), s_(state), runner_(runner), console_(console),
      dm_(module), host_(host), prompter_(prompter)
{
    bind();
}

ReaderListController::~ReaderListController()
{
    // The items go with the group that numbers them.
    qDeleteAll(itemButtons_);
}

void ReaderListController::bind()
{
    // Parented to the controller, so Qt deletes the group with it. Exclusive, so at most one
    // reader item is checked at a time.
    readerButtons_ = new QButtonGroup(this);
    readerButtons_->setExclusive(true);
    // Wires every signal of the reader panel, the frame's reader menu and the network page, once,
    // from the constructor, so each handler is connected before the operator can click anything.
    connect(readerButtons_, &QButtonGroup::idClicked, this, [this](int id) {
        // A click on the item already chosen changes nothing; while a command
        // or a discovery runs the choice stays as it is.
        if (id == s_.readers.selectedIndex())
            return;
        if (refusedDuringUpdate(QStringLiteral("lecteur")) ||
            refusedWhileBusy(QStringLiteral("lecteur"), host_.busy())) {
            checkSelectedItem();
            return;
        }
        s_.readers.select(id);
        rgReaderClick();
    });

    pages_.readers.rgReader->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(pages_.readers.rgReader, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        pages_.frame.pmReader->popup(pages_.readers.rgReader->mapToGlobal(at));
    });
    connect(pages_.frame.actModifier, &QAction::triggered, this, &ReaderListController::ModifierClick);
    connect(pages_.frame.actAjouter, &QAction::triggered, this, &ReaderListController::AjouterClick);

    // The LED and its label share one filter, so a click on either runs the same handler. The
    // filter is parented to the controller, which deletes it.
    auto* ipClick = new ClickFilter(this, [this] { JvLED4Click(); });
    pages_.readers.JvLED4->installEventFilter(ipClick);
    pages_.readers.lblLectIP->installEventFilter(ipClick);
    auto* comClick = new ClickFilter(this, [this] { JvLED5Click(); });
    pages_.readers.JvLED5->installEventFilter(comClick);
    pages_.readers.lblLectCOM->installEventFilter(comClick);

    // The link boxes act on every change, also one made by the program.
    connect(pages_.readers.cbUSB, &QCheckBox::toggled, this, [this] { cbUSBClick(); });
    connect(pages_.readers.cbCom, &QCheckBox::toggled, this, [this] { cbComClick(); });
    connect(pages_.readers.cbIP, &QCheckBox::toggled, this, [this] { cbIPClick(); });
    connect(pages_.readers.cbMini, &QCheckBox::clicked, this, [this] { cbMiniClick(); });
    // Seeded with the current text, so an edit refused during an update can be rolled back to the
    // last accepted address.
    readerAddress_ = pages_.configNetwork.eAddrIpLect->text();
    connect(pages_.configNetwork.eAddrIpLect, &QLineEdit::textChanged, this, [this] { eAddrIpLectChange(); });
}

bool ReaderListController::usbReaderPresent() const
{
    return dm_.usbListing().usbReaderPresent();
}

QString ReaderListController::title() const
{
    // Without an owner the prompts get an empty title.
    return owner_ ? owner_->windowTitle() : QString();
}

void ReaderListController::showReaderItems()
{
    // The buttons there are keep their place when they can: a reader added
    // costs one new button, not the whole list again.
    auto* grid = qobject_cast<QGridLayout*>(pages_.readers.rgReader->layout());
    const QStringList& items = s_.readers.items();
    const int count = static_cast<int>(items.size());
    // Items that went go later: one of them may be the sender of the click
    // whose handler runs now.
    while (itemButtons_.size() > count) {
        // Buttons are taken from the end only, so the remaining ids stay 0..count-1 and keep
        // matching item indices.
        QAbstractButton* b = itemButtons_.takeLast();
        readerButtons_->removeButton(b);
        b->hide();
        // The name is cleared because the button lives on until deleteLater runs. A button created
        // afterwards for the same index is then the only one named rgReader_<index>.
        b->setObjectName(QString());
        if (grid)
            grid->removeWidget(b);
        b->deleteLater();
    }
    // Surviving buttons keep their index and only take the new text, so an insertion or removal in
    // the middle shows up as renamed buttons.
    for (int i = 0; i < itemButtons_.size(); ++i)
        if (itemButtons_[i]->text() != items[i])
            itemButtons_[i]->setText(items[i]);
    const int columns = s_.readers.columns();
    // Items run down the first column, then down the second.
    const int perColumn = std::max(1, (count + columns - 1) / columns);
    // Existing buttons are re-laid only when the column height changed. Otherwise their cells are
    // already right.
    if (grid && perColumn != laidPerColumn_)
        moveGridItems(*grid, perColumn);
    laidPerColumn_ = perColumn;
    for (int i = static_cast<int>(itemButtons_.size()); i < count; ++i) {
        auto* b = new QRadioButton(items[i], pages_.readers.rgReader);
        b->setObjectName(QStringLiteral("rgReader_%1").arg(i));
        // The id passed here is the index that idClicked hands back and that selectedIndex and
        // select use.
        readerButtons_->addButton(b, i);
        itemButtons_.append(b);
        if (grid)
            grid->addWidget(b, i % perColumn, i / perColumn);
    }
    // Run last so the check follows the current selection even when items were removed or added.
    checkSelectedItem();
}

// For example, going from 3 per column to 2, item 2 moves from (2,0) to (0,1) and item 3 from
// (0,1) to (1,1), while items 0 and 1 stay where they are.
void ReaderListController::moveGridItems(QGridLayout& grid, int perColumn)
{
    // Only the items whose cell changes move, taken out and put back as they
    // are: the buttons themselves are not touched.
    struct Move {
        int at;
        int row;
        int column;
    };
    QList<Move> moves;
    for (int at = 0; at < grid.count(); ++at) {
        auto* b = qobject_cast<QAbstractButton*>(grid.itemAt(at)->widget());
        const int id = b ? readerButtons_->id(b) : -1;
        // Layout items that are not buttons of the reader group give -1 and are left where they
        // are.
        if (id < 0)
            continue;
        int r = -1, c = -1, rs = 0, cs = 0;
        grid.getItemPosition(at, &r, &c, &rs, &cs);
        if (r != id % perColumn || c != id / perColumn)
            moves.append({at, id % perColumn, id / perColumn});
    }
    QList<QLayoutItem*> taken(moves.size());
    // Taken from the highest layout index down, so each takeAt leaves the lower indices still
    // recorded in moves valid. They are put back in recorded order afterwards.
    for (qsizetype m = moves.size() - 1; m >= 0; --m)
        taken[m] = grid.takeAt(moves[m].at);
    for (qsizetype m = 0; m < moves.size(); ++m)
        grid.addItem(taken[m], moves[m].row, moves[m].column);
}

void ReaderListController::checkSelectedItem()
{
    // QList::value gives nullptr for an index out of range, including -1 when no reader is chosen.
    // That case falls through to the unchecking below.
    if (QAbstractButton* b = itemButtons_.value(s_.readers.selectedIndex())) {
        b->setChecked(true);
        return;
    }
    // No reader chosen: no item checked. The group is exclusive, so at most
    // one item is.
    if (QAbstractButton* b = readerButtons_->checkedButton()) {
        // An exclusive group does not let its checked button be unchecked directly, so exclusivity
        // is lifted for the one call and restored.
        readerButtons_->setExclusive(false);
        b->setChecked(false);
        readerButtons_->setExclusive(true);
    }
}

void ReaderListController::setReaderGroupHeight(int height)
{
    // Never below the group's own minimum size hint, whatever height the caller computes.
    pages_.readers.rgReader->setFixedHeight(
        std::max(height, pages_.readers.rgReader->minimumSizeHint().height()));
}

// The reader list decides whether the reader is new, already known (and then selected) or refused.
// Only a new entry changes the layout.
void ReaderListController::AddReaderEntry(TReaderLink link, int number, const QString& ip,
                                          const QString& name, const QString& mac, bool mini, bool fmi)
{
    const ::Readers::AddResult r = s_.readers.AddReaderEntry(link, number, ip, name, mac, mini, fmi);
    switch (r.outcome) {
    case ::Readers::AddOutcome::Added: {
        showReaderItems();
        // The memo below gives up its room down to its own minimum height.
        const int memoTop = pages_.readers.MainMemo->geometry().bottom() + 1 -
                            pages_.readers.MainMemo->minimumSizeHint().height();
        const int groupTop = pages_.readers.rgReader->geometry().top();
        const int count = s_.readers.count();
        setReaderGroupHeight(memoTop > groupTop ? ::Readers::GroupHeight(count, memoTop, groupTop)
                                                : ::Readers::ItemsHeight(count));
        break;
    }
    case ::Readers::AddOutcome::Selected:
        checkSelectedItem();
        // The reader is queried again only when the add moved the selection to another entry.
        if (r.selectionChanged)
            rgReaderClick();
        break;
    case ::Readers::AddOutcome::Refused:
        break;
    }
}

void ReaderListController::RemoveUsbReaders()
{
    // Drops the USB entries from the list, then rebuilds the buttons so that surplus ones are
    // removed.
    s_.readers.removeUsbEntries();
    showReaderItems();
}

void ReaderListController::EditReaderEntry(int index)
{
    // Without at least one link mode checked the dialog is not opened, and the operator is warned
    // when a prompter exists.
    if (!CanOpenReaderDialog(pages_.readers.cbIP->isChecked(), pages_.readers.cbUSB->isChecked(),
                             pages_.readers.cbCom->isChecked())) {
        if (prompter_)
            prompter_->message(title(), QString::fromUtf8(kNoLinkModeWarning),
                               platform::Prompter::Icon::Warning);
        return;
    }
    TfrmReader dialog(owner_, ResolveHostIP(QString(), host_.network()));
    // An index at or past the end means a new reader. An existing entry pre-fills the dialog.
    const bool adding = index >= s_.readers.count();
    if (!adding)
        dialog.setData(ReaderDialogFromEntry(s_.readers.entry(index)));
    const int countBefore = s_.readers.count();
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The list may have been rebuilt while the dialog was open.
    if (s_.readers.count() != countBefore)
        return;
    // A negative result means the dialog's data was not applied, and the items are left as shown.
    const int at = s_.readers.applyDialog(index, dialog.data());
    if (at < 0)
        return;
    showReaderItems();
    if (adding)
        setReaderGroupHeight(::Readers::ItemsHeight(s_.readers.count()));
}

void ReaderListController::ModifierClick()
{
    if (refusedDuringUpdate(QStringLiteral("modifier")) ||
        refusedWhileBusy(QStringLiteral("modifier"), host_.busy()))
        return;
    // No index means there is nothing to modify, and no dialog opens.
    const std::optional<int> index = s_.readers.modifyIndex();
    if (!index)
        return;
    EditReaderEntry(*index);
    // The chosen reader is queried after the dialog, whether it was accepted or not.
    QueryReaderInfo();
}

void ReaderListController::AjouterClick()
{
    if (refusedDuringUpdate(QStringLiteral("ajouter")) ||
        refusedWhileBusy(QStringLiteral("ajouter"), host_.busy()))
        return;
    const int before = s_.readers.count();
    // addIndex is passed as the index, and EditReaderEntry treats it as an addition when it lies
    // at or past the end of the list.
    EditReaderEntry(s_.readers.addIndex());
    // The new reader is chosen, which queries it.
    if (s_.readers.count() > before)
        rgReaderClick();
}

// Returns true only when the chosen reader's link is usable afterwards. s_.current.Link is cleared
// first and set again only on success, so a failed attempt leaves no link recorded.
bool ReaderListController::OpenReaderLink(bool open)
{
    // Once the window is closing its links stay closed.
    if (open && host_.closing())
        return false;
    const TLecteur* selected = s_.readers.selectedEntry();
    if (!selected || refusedDuringUpdate(QStringLiteral("liaison")))
        return false;
    const TLecteur entry = *selected;
    s_.current.Link = kLinkNone;

    bool success = false;
    if (entry.Link == kLinkIp) {
        // A TCP link already connected to this entry's address counts as success without
        // reconnecting.
        if (IpLinkAlreadyOpen(open, dm_.TcpConnected(), dm_.tcpLink().peerAddress(), entry.Ip)) {
            success = true;
        } else if (open) {
            success = runner_.ConnectTcpReader(entry.Ip);
        } else {
            dm_.CloseTcp();
            // Closing counts as a success only if the TCP link really reports disconnected.
            success = !dm_.TcpConnected();
        }
    } else if (IsSerialLink(entry.Link)) {
        // A serial link is identified by its port number. If it is not already in the wanted
        // state, any open port is closed first, and the new one is judged open only after a 50
        // delay.
        if (SerialLinkAlreadyInState(open, dm_.ComPortOpen(), dm_.ComPortNumber(), entry.Link)) {
            success = true;
        } else {
            dm_.CloseComPort();
            if (open) {
                (void)dm_.OpenComPort(entry.Link);
                console_.delay(50);
                success = dm_.ComPortOpen();
            }
        }
    } else if (entry.Link == kLinkUsb) {
        // USB opens nothing: the link counts as usable whenever a USB reader is present.
        success = usbReaderPresent();
    }
    if (!success)
        return false;
    s_.current.Link = entry.Link;

    // The advice is based on the version text last received, whether a script is running, USB
    // presence and the console's reader number. Its warnings go only to the status line and the
    // debug log.
    const LinkOpenedAdvice advice = AdviceAfterLinkOpened(
        s_.dispatch.VersionText, host_.scriptState() != SCR_OFF, usbReaderPresent(), console_.readerNumber());
    if (advice.compatibilityWarning) {
        console_.showStatus(QString::fromUtf8(kCompatibilityWarning));
        console_.logDebug(QString::fromUtf8(kCompatibilityWarning), false);
    }
    if (advice.renumberAdvice)
        console_.showStatus(QString::fromUtf8(kRenumberAdvice));
    return true;
}

// The instruction is 55 for the fmi listing and 54 otherwise, and all other arguments are "0". A
// send that yields no result at all counts as a failed write.
pages::CommandResult ReaderListController::SendListing(bool fmi, bool forUpdate)
{
    host_.closeMessageServer();
    runner_.setReplyTimeout(pages_.debug.jvComTimeOut->value());
    const QString ins = fmi ? QStringLiteral("55") : QStringLiteral("54");
    const auto send = [&] {
        // Called again before the retry, so an update listing is allowed on both attempts.
        if (forUpdate)
            runner_.allowUpdateCommand();
        pages::CommandResult rejected;
        rejected.writeFailed = true;
        return runner_
            .SendCommand(QStringLiteral("0"), ins, QStringLiteral("0"), QStringLiteral("0"),
                         QStringLiteral("0"), true)
            .value_or(rejected);
    };
    pages::CommandResult result = send();
    // Only USB readers get a second try, 500 after the first failed reply.
    if (!result.ok && usbReaderPresent()) {
        console_.delay(500);
        console_.logDebug(QStringLiteral("-2e essai"), false);
        result = send();
    }
    return result;
}

// The catalogue's signals are blocked only while the paths are added, and are restored when quiet
// goes out of scope. The count returned is the number of configured paths left out.
qsizetype RegisterExtraSerialPorts(platform::SerialCatalogue& ports, const QSettings& settings)
{
    // What is there now belongs to the listing that asks: no arrival.
    const QSignalBlocker quiet(&ports);
    return ports.addExtraPaths(platform::SerialCatalogue::extraPathsFromSettings(settings));
}

QStringList ReaderListController::ListSerialPorts()
{
    // A device added to the settings while the console runs is listed by the
    // next listing, as is one whose path appeared since the last.
    const qsizetype leftOut = RegisterExtraSerialPorts(dm_.SerialPorts(), dm_.readSettings()->values());
    // Only a change of the count is reported, and only when it is above zero. Going back to zero
    // resets the memory, so the same count is reported again if it reappears later.
    if (leftOut != extrasLeftOutSaid_) {
        // Said once for each count, as the settings' own notes are.
        extrasLeftOutSaid_ = leftOut;
        const QString note = QStringLiteral("serial/extraPorts : %1 chemins ignorés (%2 au plus)")
                                 .arg(leftOut)
                                 .arg(platform::SerialCatalogue::kMaxExtraPaths);
        if (leftOut > 0) {
            console_.logDebug(QLatin1Char('!') + note, false);
            console_.showStatus(QStringLiteral("Réglages : ") + note);
        }
    }
    QStringList names;
    for (const auto& p : dm_.SerialPorts().ports())
        names << QStringLiteral("COM%1").arg(p.number);
    return ::ListSerialPorts(names);
}

void ReaderListController::rgReaderClick()
{
    // The status is cleared first so that an earlier "no reply" does not stay up during the new
    // query.
    console_.showStatus(QString());
    QueryReaderInfo();
}

void ReaderListController::QueryReaderInfo()
{
    host_.presetLampsOff();
    // ensureSelection gives -1 when the list has no reader to choose, and then nothing is queried.
    const int index = s_.readers.ensureSelection();
    if (index < 0)
        return;
    checkSelectedItem();
    const TLecteur entry = s_.readers.entry(index);
    // setChecked does not emit clicked, so cbMiniClick does not run and write the flag back here.
    pages_.readers.cbMini->setChecked(entry.Mini);
    pages_.readers.cbFMI->setChecked(entry.Fmi);
    console_.logDebug(QStringLiteral(">test/version ") + entry.Name, false);
    console_.showStatus(QStringLiteral("Récupération des informations de ") + s_.readers.items().at(index) +
                        QStringLiteral("..."));
    bool replied = false;
    if (OpenReaderLink(true)) {
        // With "Resynchro auto" the reply confirms this reader and a
        // synchronisation follows, instead of a new entry.
        dm_.usbListing().setListingCheck(pages_.debug.cbSynchro->isChecked());
        // The fmi box just set from the entry chooses which listing is sent.
        replied = SendListing(pages_.readers.cbFMI->isChecked()).ok;
    }
    if (!replied)
        console_.showStatus(QStringLiteral(" ...pas de réponse."));
    console_.logDebug(QStringLiteral("<test/version ") +
                          (replied ? QStringLiteral("True") : QStringLiteral("False")),
                      false);
}

void ReaderListController::JvLED4Click()
{
    if (refusedDuringUpdate(QStringLiteral("Lect. IP")) ||
        refusedWhileBusy(QStringLiteral("Lect. IP"), runner_.busy()))
        return;
    // Any TCP link is closed before the prompt, so cancelling leaves the console disconnected.
    if (dm_.TcpConnected())
        dm_.CloseTcp();
    const QString proposal =
        IpIndicatorProposal(s_.readers.selectedEntry(), pages_.configNetwork.eAddrIpLect->text());
    console_.setReaderNumber(IndicatorReaderNumber(console_.readerNumber()));
    const std::optional<QString> answer =
        prompter_ ? prompter_->input(QStringLiteral("Connexion"), QStringLiteral("Ip lecteur:"), proposal)
                  : std::nullopt;
    if (!answer)
        return;
    const QString address = answer->trimmed();
    s_.current.Link = kLinkIp;
    IndicatorReplyGate gate;
    // With Resynchro auto, a synchronisation is tried first. Only if it gets no reply is a listing
    // sent, and a reply to that listing is followed by a synchronisation.
    if (!host_.closing() && runner_.ConnectTcpReader(address)) {
        if (pages_.debug.cbSynchro->isChecked()) {
            console_.synchronise(console_.readerNumber());
            gate.ownCommandDone(runner_.replyOk());
        }
        if (!gate.replied()) {
            gate.ownCommandDone(SendListing(false).ok);
            if (gate.replied())
                console_.synchronise(console_.readerNumber());
        }
    }
    // The reader is listed only when one of its own commands got a reply.
    if (gate.replied())
        AddReaderEntry(kLinkIp, console_.readerNumber(), address, QString::fromUtf8(kIpIndicatorName),
                       QString(), false, false);
}

void ReaderListController::JvLED5Click()
{
    if (refusedDuringUpdate(QStringLiteral("Lect. COM")) ||
        refusedWhileBusy(QStringLiteral("Lect. COM"), runner_.busy()))
        return;
    if (dm_.ComPortOpen())
        dm_.CloseComPort();
    // The current port number is read after closing, so it is both the port proposed in the prompt
    // and the one passed to ComIndicatorPort.
    const int current = dm_.ComPortNumber();
    console_.setReaderNumber(IndicatorReaderNumber(console_.readerNumber()));
    const std::optional<QString> answer =
        prompter_ ? prompter_->input(QStringLiteral("Connexion"), QStringLiteral("com lecteur:"),
                                     QString::number(current))
                  : std::nullopt;
    if (!answer)
        return;
    const int port = ComIndicatorPort(*answer, current);
    // For a serial reader the link value is the port number itself.
    s_.current.Link = port;
    (void)dm_.OpenComPort(port);
    IndicatorReplyGate gate;
    // Unlike the IP indicator, no listing is sent here: without Resynchro auto no reply is
    // recorded, and no entry is added.
    if (dm_.ComPortOpen() && pages_.debug.cbSynchro->isChecked()) {
        console_.synchronise(console_.readerNumber());
        gate.ownCommandDone(runner_.replyOk());
    }
    if (gate.replied())
        AddReaderEntry(port, console_.readerNumber(), QString(), QString::fromUtf8(kComIndicatorName),
                       QString(), false, false);
}

void ReaderListController::cbUSBClick()
{
    // Set by restoreBox, so the flip back of a refused change does not run this handler again.
    if (restoring_)
        return;
    if (refusedDuringUpdate(QStringLiteral("USBs"))) {
        restoreBox(pages_.readers.cbUSB);
        return;
    }
    // The message server is closed only while JvLED6's "active" property is true.
    if (pages_.readers.JvLED6->property("active").toBool())
        host_.closeMessageServer();
    dm_.usbListing().SetUsbActive(pages_.readers.cbUSB->isChecked());
}

bool ReaderListController::refusedDuringUpdate(const QString& what)
{
    // Outside an update nothing is said and nothing is refused.
    if (!host_.updateRunning())
        return false;
    console_.logDebug(firmware::UpdateRefusalLine(what), false);
    console_.showStatus(firmware::UpdateRunningText());
    return true;
}

bool ReaderListController::refusedWhileBusy(const QString& what, bool busy)
{
    if (!busy)
        return false;
    console_.logDebug(actions::BusyRefusalLine(what), false);
    console_.showStatus(actions::CommandRunningText());
    return true;
}

// toggled is delivered synchronously to these handlers, so restoring_ is already set when the
// box's handler re-enters and returns at once.
void ReaderListController::restoreBox(QAbstractButton* box)
{
    restoring_ = true;
    box->setChecked(!box->isChecked());
    restoring_ = false;
}

void ReaderListController::cbComClick()
{
    if (restoring_)
        return;
    if (refusedDuringUpdate(QStringLiteral("COMs"))) {
        restoreBox(pages_.readers.cbCom);
        return;
    }
    // Checking COM refreshes the shared port list before asking for a detection. Unchecking only
    // closes an open port.
    if (pages_.readers.cbCom->isChecked()) {
        console_.showStatus(QString());
        s_.serialPorts = ListSerialPorts();
        // Without an actions object the port list is refreshed but no detection starts.
        if (actions_)
            actions_->detectReaders();
    } else if (dm_.ComPortOpen()) {
        dm_.CloseComPort();
    }
}

void ReaderListController::cbIPClick()
{
    if (restoring_)
        return;
    if (refusedDuringUpdate(QStringLiteral("IP"))) {
        restoreBox(pages_.readers.cbIP);
        return;
    }
    // Checking IP asks for a detection. Unchecking closes the TCP link unconditionally.
    if (pages_.readers.cbIP->isChecked()) {
        console_.showStatus(QString());
        if (actions_)
            actions_->detectReaders();
    } else {
        dm_.CloseTcp();
    }
}

// Runs only on a click by the operator. The result of storing the flag on the chosen reader is not
// used.
void ReaderListController::cbMiniClick()
{
    (void)s_.readers.setSelectedMini(pages_.readers.cbMini->isChecked());
}

// setText on a refused edit emits textChanged again, and the restoring_ guard makes that call
// return. An accepted address closes TCP, so the next open connects anew.
void ReaderListController::eAddrIpLectChange()
{
    QLineEdit* edit = pages_.configNetwork.eAddrIpLect;
    if (restoring_)
        return;
    if (refusedDuringUpdate(QStringLiteral("adresse IP"))) {
        restoring_ = true;
        edit->setText(readerAddress_);
        restoring_ = false;
        return;
    }
    readerAddress_ = edit->text();
    dm_.CloseTcp();
}

void ReaderListController::UpdateControlStates()
{
    for (int i = 0; i < pages_.frame.JvPageControl1->count(); ++i)
        pages_.frame.JvPageControl1->setTabVisible(i, true);
    pages_.readers.lblAdvanced->setVisible(false);
    pages_.readers.bDetect->setEnabled(true);
    // One rule decides all the buttons, from the console's reader number, the chosen entry and the
    // last version text. The seven buttons below share one flag, and btnSpecial is shown by the
    // same flag.
    const ReaderButtons states =
        ReaderButtonStates(console_.readerNumber(), s_.readers.selectedEntry(), s_.dispatch.VersionText);
    Ui::ReadersPanel& panel = pages_.readers;
    for (QWidget* b : std::initializer_list<QWidget*>{
             panel.bVersion, pages_.config2.bVersion2, panel.bSynchro, panel.btnLEDs, panel.bFirmware,
             pages_.configNetwork.bWriteCfg, pages_.config2.bWriteCfg2})
        b->setEnabled(states.readerButtons);
    pages_.readers.btnSpecial->setVisible(states.readerButtons);
    pages_.readers.bNum->setEnabled(states.numberButton);
}
