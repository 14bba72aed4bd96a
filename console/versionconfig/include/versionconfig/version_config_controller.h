#pragma once

// The version and configuration area of the main window: the version read
// and the information pages, the configuration display they fill, the
// configuration writes and the reader's one-shot commands (beeps, door
// strike, reboot, boot loader, renumbering, synchronisation, presets).
// It is given its page forms, the command runner, the console state the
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
class QCheckBox;
class QWidget;

namespace Ui
{
class BlePage;
class Config2Page;
class ConfigNetworkPage;
class DebugPage;
class MainWindowFrame;
class OptionsPage;
class ReadersPanel;
class UdpClientPage;
} // namespace Ui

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
    // The window's forms this area works on (widget names as in its layout).
    struct Pages {
        Ui::MainWindowFrame& frame;           // Version1, actReboot, actBootloader
        Ui::ReadersPanel& readers;            // bVersion, bNum, bSynchro, btnLEDs, progress bars
        Ui::ConfigNetworkPage& configNetwork; // configuration boxes, strikes, LEDs, presets
        Ui::Config2Page& config2;             // card types, centres, Mifare
        Ui::UdpClientPage& udpClient;         // eMac, lbMacs
        Ui::BlePage& ble;                     // BLE levels
        Ui::OptionsPage& options;             // Version auto, Bip, door strike
        Ui::DebugPage& debug;                 // eData, cbSynchro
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
        // A firmware update refuses the control `what` (its refusal logged and shown).
        [[nodiscard]] virtual bool refusedDuringUpdate(const QString& what) = 0;
        // The selected reader's link, opened when it is not; false when it cannot be.
        virtual bool openReaderLink() = 0;
        virtual void synchronise(int reader) = 0;
        // A frame text through the UDP tunnel; the outcome of its own reply.
        virtual pages::CommandResult sendUdpFrameText(const QString& text) = 0;
        virtual void renameSelectedReaderToMini() = 0;
        virtual void updateControlStates() = 0;
        virtual void detectReaders() = 0;
        // The reader reboots: a rescan follows (listingCheck: with the listing check).
        virtual void rescanAfterReboot(bool listingCheck) = 0;
        virtual void showSplash(const QString& text) = 0;
        virtual void closeSplash() = 0;
        virtual void skinOff() = 0;
    };

    // mainWindow: titles, the card wait's parent, repaint.
    // state: the version text, the reader type and the last reply's data,
    // shared with the reply dispatcher.
    VersionConfigController(const Pages& forms, QWidget& mainWindow, CommandRunner& runner,
                            DispatchState& state, Window& window, platform::Prompter* prompter,
                            QObject* parent = nullptr);
    ~VersionConfigController() override;

    QString P0Text;            // page 0 exactly as received
    qint32 VersionNumber = 0;  // digits of the version text
    qint32 AntennaVersion = 0; // version of a linked active antenna

    // Version read (pages 0 to 6, the linked antenna, the closing beep).
    void bVersionClick();
    // Page 0 through the UDP tunnel.
    void ReadVersionUdp();
    // Decodes the data of page n's reply and shows it (ok: the reply was good).
    void AnalyseInfoPage(int page, bool ok, const QByteArray& data);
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
    // A click on `what` while busy: refused, the refusal logged and shown.
    [[nodiscard]] bool refusedWhileBusy(const QString& what);
    [[nodiscard]] QString title() const;

    Pages pages_;
    QWidget& mainWindow_;
    std::array<QCheckBox*, pages::kConfigBits> configBoxes_; // by bit
    CommandRunner& runner_;
    DispatchState& state_;
    Window& window_;
    platform::Prompter* prompter_;
    bool versionReading_ = false;
};
