#pragma once

#include "actions/console_actions.h"
#include "link/script_state.h"

#include "pages/operation.h"
#include "readers/lecteur.h"

#include <QObject>
#include <QString>
#include <QStringList>

class AutoAdjust;
class CommandRunner;
class WindowPort;
class QAbstractButton;
class QButtonGroup;
class QGridLayout;
class QSettings;
class QWidget;
class Readers;
class Tdm01;
struct DispatchState;

namespace Ui
{
class Config2Page;
class ConfigNetworkPage;
class DebugPage;
class MainWindowFrame;
class ReadersPanel;
} // namespace Ui

namespace platform
{
class NetworkInfo;
class Prompter;
class SerialCatalogue;
} // namespace platform

// Registers the settings' serial/extraPorts with the catalogue, without
// reporting the ports found as arrivals. Returns how many were left out
// (beyond the catalogue's bound).
qsizetype RegisterExtraSerialPorts(platform::SerialCatalogue& ports, const QSettings& settings);

// What the reader areas ask of the window they sit in.
class ReaderAreaHost
{
public:
    virtual ~ReaderAreaHost() = default;
    // A command, a discovery or a multi-command operation is in progress.
    [[nodiscard]] virtual bool busy() const = 0;
    // The window is closing: its links stay closed.
    [[nodiscard]] virtual bool closing() const = 0;
    virtual void closeMessageServer() = 0;
    // The three preset lamps of the configuration, switched off.
    virtual void presetLampsOff() = 0;
    // A frame text such as ":54:00:00:00" into the UDP client's fields.
    virtual void frameTextToFields(const QString& text) = 0;
    [[nodiscard]] virtual platform::NetworkInfo& network() = 0;
    // Position of the firmware update script.
    [[nodiscard]] virtual TScriptState scriptState() const = 0;
    [[nodiscard]] virtual TScriptStep scriptStep() const = 0;
    // A firmware update is confirmed or runs: it keeps its link, port,
    // address and reader until it ends.
    [[nodiscard]] virtual bool updateRunning() const { return scriptState() != SCR_OFF; }
};

// The reader list and the connection to one reader: the items of rgReader,
// the reader dialog, the link of the selected reader, the two connection
// indicators, the link check boxes and the reader buttons.
class ReaderListController final : public QObject
{
    Q_OBJECT
public:
    // The forms the list works on: the reader panel (rgReader, the
    // indicators, the link boxes, the reader buttons), the frame (pmReader and
    // its actions, JvPageControl1), eAddrIpLect and bWriteCfg on the network
    // page, bVersion2 and bWriteCfg2 on the second configuration page, and
    // cbSynchro and jvComTimeOut on the debug page.
    struct Pages {
        Ui::ReadersPanel& readers;
        Ui::MainWindowFrame& frame;
        Ui::ConfigNetworkPage& configNetwork;
        Ui::Config2Page& config2;
        Ui::DebugPage& debug;
    };

    // The window's shared state the area works on.
    struct State {
        ::Readers& readers;       // entry i belongs to item i of rgReader
        TLecteur& current;        // the reader in use
        QStringList& serialPorts; // "COMn" names
        const DispatchState& dispatch;
    };

    // owner: parent of the reader dialog, its title that of the messages.
    ReaderListController(const Pages& pages, QWidget* owner, const State& state, CommandRunner& runner,
                         WindowPort& console, Tdm01& module, ReaderAreaHost& host,
                         platform::Prompter* prompter, QObject* parent = nullptr);
    ~ReaderListController() override;

    // Where a link check box asks for the discovery.
    void setConsoleActions(actions::ConsoleActions* actions) { actions_ = actions; }

    void AddReaderEntry(TReaderLink link, int number, const QString& ip, const QString& name,
                        const QString& mac, bool mini, bool fmi);
    // The reader dialog; an index past the last entry adds a reader.
    void EditReaderEntry(int index);
    bool OpenReaderLink(bool open);
    void QueryReaderInfo();
    void UpdateControlStates();
    void RemoveUsbReaders();
    // The listing command 0x54 (0x55 with fmi) to reader 0, once more after
    // a silence while a USB reader is there. The last result comes back.
    // forUpdate: the update's own listing of its reader.
    pages::CommandResult SendListing(bool fmi, bool forUpdate = false);
    // The "COMn" names of the catalogue's ports, in listing order, the
    // settings' extra devices read again first.
    [[nodiscard]] QStringList ListSerialPorts();

    // Handlers.
    void rgReaderClick();
    void ModifierClick();
    void AjouterClick();
    void JvLED4Click(); // "Lect. IP"
    void JvLED5Click(); // "Lect. COM"
    void cbUSBClick();
    void cbComClick();
    void cbIPClick();
    void cbMiniClick();
    void eAddrIpLectChange();

    // The items of rgReader as the list holds them, the chosen one checked.
    void showReaderItems();
    void checkSelectedItem();
    void setReaderGroupHeight(int height);
    [[nodiscard]] QButtonGroup& readerButtons() const { return *readerButtons_; }

private:
    void bind();
    [[nodiscard]] bool usbReaderPresent() const;
    [[nodiscard]] QString title() const;
    // A change of the link, the port, the address or the chosen reader asked
    // while an update runs: refused (logged as "-<what> refusé: ..."), so that
    // the update keeps its link; the caller leaves its box or item as it was.
    [[nodiscard]] bool refusedDuringUpdate(const QString& what);
    // busy: a command or another operation runs; the refusal of `what` is
    // then logged and shown.
    [[nodiscard]] bool refusedWhileBusy(const QString& what, bool busy);
    void restoreBox(QAbstractButton* box);
    void moveGridItems(QGridLayout& grid, int perColumn);

    Pages pages_;
    QWidget* owner_;
    actions::ConsoleActions* actions_ = nullptr;
    State s_;
    CommandRunner& runner_;
    WindowPort& console_;
    Tdm01& dm_;
    ReaderAreaHost& host_;
    platform::Prompter* prompter_;
    QButtonGroup* readerButtons_ = nullptr; // child
    QList<QAbstractButton*> itemButtons_;   // item i of rgReader, in the group with id i
    int laidPerColumn_ = 0;                 // rows per column of the grid as laid out
    QString readerAddress_;                 // eAddrIpLect as last accepted
    bool restoring_ = false;                // a refused change being undone
    qsizetype extrasLeftOutSaid_ = 0;       // extra serial paths left out, as last said
};
