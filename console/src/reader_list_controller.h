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
class QAction;
class QButtonGroup;
class QCheckBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QWidget;
class Readers;
class Tdm01;
struct DispatchState;

namespace platform
{
class NetworkInfo;
class Prompter;
} // namespace platform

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
};

// The reader list and the connection to one reader: the items of rgReader,
// the reader dialog, the link of the selected reader, the two connection
// indicators, the link check boxes and the reader buttons.
class ReaderListController final : public QObject
{
    Q_OBJECT
public:
    struct Controls {
        QWidget* owner = nullptr; // parent of the dialog, title of the messages
        QGroupBox* rgReader = nullptr;
        QMenu* pmReader = nullptr;
        QAction* actModifier = nullptr;
        QAction* actAjouter = nullptr;
        QLabel* JvLED4 = nullptr; // "Lect. IP" indicator and its caption
        QLabel* lblLectIP = nullptr;
        QLabel* JvLED5 = nullptr; // "Lect. COM" indicator and its caption
        QLabel* lblLectCOM = nullptr;
        QLabel* JvLED6 = nullptr; // message server
        QCheckBox* cbUSB = nullptr;
        QCheckBox* cbCom = nullptr;
        QCheckBox* cbIP = nullptr;
        QCheckBox* cbMini = nullptr;
        QCheckBox* cbFMI = nullptr;
        QCheckBox* cbSynchro = nullptr;
        QLineEdit* eAddrIpLect = nullptr;
        QSpinBox* jvComTimeOut = nullptr;
        QPushButton* bDetect = nullptr;
        QPlainTextEdit* MainMemo = nullptr; // the group grows down to it
        // UpdateControlStates.
        QTabWidget* JvPageControl1 = nullptr;
        QLabel* lblAdvanced = nullptr;
        QList<QWidget*>
            readerButtons; // bVersion, bVersion2, bSynchro, btnLEDs, bFirmware, bWriteCfg, bWriteCfg2
        QPushButton* btnSpecial = nullptr;
        QPushButton* bNum = nullptr;
    };

    // The window's shared state the area works on.
    struct State {
        ::Readers& readers;       // entry i belongs to item i of rgReader
        TLecteur& current;        // the reader in use
        QStringList& serialPorts; // "COMn" names
        const DispatchState& dispatch;
    };

    ReaderListController(const Controls& controls, const State& state, CommandRunner& runner,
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
    pages::CommandResult SendListing(bool fmi);
    // The "COMn" names of the catalogue's ports, in listing order.
    [[nodiscard]] QStringList ListSerialPorts() const;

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
    void moveGridItems(QGridLayout& grid, int perColumn);

    Controls c_;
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
};
