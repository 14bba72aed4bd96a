#pragma once

// The version and configuration area of the main window: the version read
// and the information pages, the configuration display they fill, the
// configuration writes and the reader's one-shot commands (beeps, door
// strike, reboot, boot loader, renumbering, synchronisation, presets).
// It is given its widgets, the command runner, the console state the
// dispatcher shares and a prompter; what belongs to other areas of the
// window it asks through Window.

#include "pages/config_view.h"
#include "pages/config_writes.h"
#include "pages/info_pages.h"
#include "pages/log_lines.h"
#include "pages/reader_version.h"
#include "pages/version_view.h"

#include <QObject>
#include <QString>

#include <array>

class CommandRunner;
struct DispatchState;
class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QWidget;
class TCTLCheckGroup;

namespace pages
{
struct CommandBody;
struct CommandResult;
} // namespace pages

namespace platform
{
class Prompter;
}

// A lamp of the window lit (green) or off (grey).
void ShowLamp(QWidget* lamp, bool on);

class VersionConfigController : public QObject
{
    Q_OBJECT
public:
    // Widgets of the main window (names as in its layout). The configuration
    // boxes are given by bit; a missing one is left out.
    struct Widgets {
        QWidget* window = nullptr; // titles, the card wait's parent, repaint
        std::array<QCheckBox*, pages::kConfigBits> configBoxes{};
        QCheckBox* cbCfg2 = nullptr;
        QCheckBox* cbCfg3 = nullptr;
        QCheckBox* cbCfg4 = nullptr;
        QCheckBox* cbCfg5 = nullptr;
        QCheckBox* cbCfg12 = nullptr;
        QCheckBox* cbCfg14 = nullptr;
        QCheckBox* cbCfg16 = nullptr;
        QRadioButton* rgMifare_0 = nullptr;
        QRadioButton* rgMifare_1 = nullptr;
        TCTLCheckGroup* cbxgCCartes = nullptr;
        QCheckBox* cbLocation = nullptr;
        QCheckBox* cbCfgL = nullptr;
        QCheckBox* cbCfgG = nullptr;
        QLineEdit* eGache1 = nullptr;
        QLineEdit* eGache2 = nullptr;
        QLineEdit* eLeds = nullptr;
        QPlainTextEdit* mCentres = nullptr;
        QLineEdit* eDataCfg = nullptr;
        QLineEdit* eData = nullptr;
        QLineEdit* eMac = nullptr;
        QListWidget* lbMacs = nullptr;
        QSpinBox* jvSpinBLE_H = nullptr;
        QSpinBox* jvSpinBLE_L = nullptr;
        QProgressBar* JvSpecialProgress1 = nullptr;
        QProgressBar* JvSpecialProgress2 = nullptr;
        QCheckBox* cbVersionAuto = nullptr;
        QCheckBox* cbBip = nullptr;
        QCheckBox* cbSynchro = nullptr;
        QGroupBox* rgGache = nullptr;
        QSpinBox* JvSpinGache = nullptr;
        QRadioButton* rgGacheMul_1 = nullptr;
        QSpinBox* jvSpinDelaigache = nullptr;
        QPushButton* bVersion = nullptr;
        QPushButton* bVersion2 = nullptr;
        QAction* Version1 = nullptr;
        QPushButton* bWriteCfg = nullptr;
        QPushButton* bWriteCfg2 = nullptr;
        QPushButton* bWriteCfg3 = nullptr;
        QPushButton* bRazCentres = nullptr;
        QPushButton* btnLEDs = nullptr;
        QPushButton* bNum = nullptr;
        QPushButton* bGache = nullptr;
        QPushButton* bBips = nullptr;
        QPushButton* bSynchro = nullptr;
        QAction* actReboot = nullptr;
        QAction* actBootloader = nullptr;
        QPushButton* btnLectSHT = nullptr;
        QPushButton* btnLectTSP = nullptr;
        QPushButton* btnLectEcran = nullptr;
        QLabel* JvLED1 = nullptr;
        QLabel* JvLED2 = nullptr;
        QLabel* JvLED3 = nullptr;
        // shown or hidden by the reader's version
        QPushButton* bWTelnet = nullptr;
        QPushButton* Button7 = nullptr;
        QGroupBox* gbLectIP = nullptr;
        QPushButton* bProgXport = nullptr;
        QLabel* Label19 = nullptr;
        QGroupBox* pCentres = nullptr;
        QWidget* pEncod = nullptr;
    };

    // What the other areas of the window answer or do for this one.
    class Window
    {
    public:
        virtual ~Window() = default;
        virtual void logDebug(const QString& text) = 0;
        virtual void showStatus(const QString& text) = 0;
        virtual void showDesktopAlert(const pages::DesktopAlert& alert) = 0;
        [[nodiscard]] virtual int readerNumber() const = 0; // eNumLect
        [[nodiscard]] virtual bool hasReaders() const = 0;
        [[nodiscard]] virtual bool udpMode() const = 0;       // the last exchange went through the tunnel
        [[nodiscard]] virtual bool scriptWaiting() const = 0; // a firmware script waits for the reader
        // Multi-command operations: others wait until they are over.
        [[nodiscard]] virtual bool operationRunning() const = 0;
        virtual void operationStarted() = 0;
        virtual void operationEnded() = 0;
        // The selected reader's link, opened when it is not; false when it cannot be.
        virtual bool openReaderLink() = 0;
        virtual void synchronise(int reader) = 0;
        // A frame text through the UDP tunnel; true when its reply was good.
        virtual bool sendUdpFrameText(const QString& text) = 0;
        virtual void renameSelectedReaderToMini() = 0;
        virtual void updateControlStates() = 0;
        virtual void detectReaders() = 0;
        // The reader reboots: a rescan follows (listingCheck: with the listing check).
        virtual void rescanAfterReboot(bool listingCheck) = 0;
        virtual void showSplash(const QString& text) = 0;
        virtual void closeSplash() = 0;
        virtual void skinOff() = 0;
    };

    // state: the version text, the reader type and the last reply's data,
    // shared with the reply dispatcher.
    VersionConfigController(const Widgets& widgets, CommandRunner& runner, DispatchState& state,
                            Window& window, platform::Prompter* prompter, QObject* parent = nullptr);
    ~VersionConfigController() override;

    QString P0Text;            // page 0 exactly as received
    qint32 VersionNumber = 0;  // digits of the version text
    qint32 AntennaVersion = 0; // version of a linked active antenna

    // Version read (pages 0 to 6, the linked antenna, the closing beep).
    void bVersionClick();
    // Page 0 through the UDP tunnel.
    void ReadVersionUdp();
    // Decodes LastData as page n and shows it (ok: the page's reply was good).
    void AnalyseInfoPage(int page, bool ok);
    void SetReaderVersion(const QString& text, bool updateWindow);
    [[nodiscard]] bool IsBootLoaderVersion() const;
    void ResetConfigView();
    void cbCfg1Click();
    void rgMifareClick();
    void cbxgCCartesClick();
    // Configuration writes.
    void bWriteCfgClick();
    void ConfigChecksToValue();
    bool WriteCentreList(bool clear);
    void bWriteCfg3Click();
    void bRazCentresClick();
    void btnLEDsClick();
    void bNumClick();
    void bGacheClick();
    void bBipsClick();
    void SendBips(int count);
    void RebootClick();
    void BootLoaderClick();
    void bSynchroClick();
    void PresetClick(pages::Preset preset);
    // Asked by other areas as their buttons start them: nothing, and false,
    // while the button is disabled.
    bool requestSynchronisation();
    bool requestConfigurationWrite();
    bool requestCentresReset();
    bool requestPreset(pages::Preset preset);
    // "Version auto" checked (before a synchronisation asked from elsewhere).
    void checkVersionAuto();
    // The configuration display as the pages core sees it, and back.
    [[nodiscard]] pages::ConfigView ConfigDisplay() const;
    void ShowConfigDisplay(const pages::ConfigView& view);
    [[nodiscard]] pages::ReaderVersion CurrentVersion() const;

signals:
    // The version read calls for the BLE level read.
    void bluetoothLevelDue();

private:
    // Holds the window's operation for a scope.
    class OperationScope
    {
    public:
        explicit OperationScope(Window& window) : window_(window) { window_.operationStarted(); }
        ~OperationScope() { window_.operationEnded(); }
        OperationScope(const OperationScope&) = delete;
        OperationScope& operator=(const OperationScope&) = delete;

    private:
        Window& window_;
    };

    void wire();
    void storeVersion(const pages::ReaderVersion& version);
    void applyVersionView(const pages::VersionView& view);
    void showLines(const pages::LogLines& lines);
    pages::CommandResult sendBody(const pages::CommandBody& command);
    [[nodiscard]] bool readAntennaVersion();
    [[nodiscard]] bool busy() const;
    [[nodiscard]] QString title() const;

    Widgets w_;
    CommandRunner& runner_;
    DispatchState& state_;
    Window& window_;
    platform::Prompter* prompter_;
    bool versionReading_ = false;
};
