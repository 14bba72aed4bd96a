#pragma once

// The "Firmware" group of the main window: the button and its menu, the file
// and confirmation dialogs, the hidden "Firmware en boucle" box and the two
// progress bars; it runs the update script on the command sender.

#include "firmware/firmware_script.h"

#include <QObject>
#include <QTimer>

#include <memory>

class QAction;
class QCheckBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace platform
{
class Prompter;
}

namespace firmware
{

// What the window knows of the reader when an update starts.
struct FirmwareContext {
    QString versionText; // VersionText
    qint32 versionNumber = 0;
    bool mini = false; // "Mini" checked
    bool beeps = true; // "Bip" checked
    bool usbLink = false;
    std::chrono::milliseconds scanInterval{1000}; // TimerScan's interval
    int wait1 = 0;                                // eWait1..eWait3, logged at the start
    int wait2 = 0;
    int wait3 = 0;
};

class FirmwareContextSource
{
public:
    virtual ~FirmwareContextSource() = default;
    [[nodiscard]] virtual FirmwareContext firmwareContext() const = 0;
};

class FirmwareController final : public QObject, private FirmwareScriptOutput
{
    Q_OBJECT

public:
    struct Controls {
        QToolButton* bFirmware = nullptr;
        QAction* actFirmwareLecteur = nullptr;
        QAction* actFirmwareAntenne = nullptr;
        QCheckBox* cbBoucle = nullptr;
        QProgressBar* JvSpecialProgress1 = nullptr;
        QProgressBar* JvSpecialProgress2 = nullptr;
        QSpinBox* eNumLect = nullptr;
        QLineEdit* eData = nullptr;
        QPushButton* bNum = nullptr;    // "Numéroter"
        QPushButton* btnLEDs = nullptr; // "LEDs"
        QPushButton* bDetect = nullptr; // "Listage"
        QPushButton* bSynchro = nullptr;
    };

    FirmwareController(const Controls& controls, pages::CommandSender& sender, platform::Prompter* prompter,
                       const platform::Clock& clock, const FirmwareContextSource& context,
                       QObject* parent = nullptr);
    ~FirmwareController() override;

    // The script's time-outs and pauses (tests shorten them).
    void setTimings(const FirmwareScriptSettings& timings) { timings_ = timings; }

    // The button itself.
    void bFirmwareClick();
    // Its menu entries: the reader number follows the entry's rule first, and
    // the antenna is synchronised with before the file is asked for.
    void FirmwareMenuClick(FirmwareTarget target);
    // The plain question until the layered message dialog takes over: every
    // answer but "Annuler" confirms.
    [[nodiscard]] bool ConfirmFirmwareUpdate(const QString& fileName, const QString& versionText);

    [[nodiscard]] const QString& FirmwareFile() const { return firmwareFile_; }
    // The script under way (null when none): its state and step name the
    // dispatcher's log lines.
    [[nodiscard]] const FirmwareScript* script() const { return script_.get(); }

signals:
    void debugLine(const QString& text);
    void statusLine(const QString& text);
    // True while the file and confirmation dialogs are open: no dispatch.
    void dispatchSuspended(bool suspended);
    // The idle work (dispatch, memo trimming) runs once before the update.
    void idleRequested();
    // The update goes to this reader number (the current reader's number).
    void readerChosen(int number);
    // A fresh firmware: the configuration view to its defaults.
    void freshFirmwareDefaults();
    // The script is over; the resynchronisation timer starts.
    void scriptFinished(bool success);

private:
    void startScript();
    void setButtons(bool enabled);
    void paintBoucle(bool checked);

    // FirmwareScriptOutput
    void logDebug(const QString& text) override { emit debugLine(text); }
    void showStatus(const QString& text) override { emit statusLine(text); }
    void setScriptProgress(int position, int maximum) override;
    void setTransferProgress(int position, int maximum) override;
    void setDataText(const QString& text) override;
    void showFreshFirmwareDefaults() override { emit freshFirmwareDefaults(); }

    Controls c_;
    pages::CommandSender& sender_;
    platform::Prompter* prompter_;
    const platform::Clock& clock_;
    const FirmwareContextSource& context_;
    FirmwareScriptSettings timings_;
    QString firmwareFile_;
    FirmwareImage image_;
    QTimer timer1_; // the script starts 333 ms after the confirmation
    std::unique_ptr<FirmwareScript> script_;
};

} // namespace firmware
