#pragma once

// The "Firmware" group of the main window: the button and its menu, the file
// and confirmation dialogs, the hidden "Firmware en boucle" box and the two
// progress bars; it runs the update script on the command sender.

#include "actions/console_actions.h"
#include "console/script_position.h"
#include "firmware/firmware_script.h"

#include <QObject>
#include <QTimer>

#include <functional>

#include <memory>

class QTimer;

namespace Ui
{
class DebugPage;
class MainWindowFrame;
class ReadersPanel;
} // namespace Ui

namespace dialogs
{
class TLayeredMessageDialog;
}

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
    bool resynchroAuto = true; // "Resynchro auto": the records go scrambled
    // After a refused synchronisation: takes the resynchronisation the refusal
    // started (true when one was due); the script makes the attempt itself.
    std::function<bool()> takeResynchronisation;
    // The reader's USB device is bound.
    std::function<bool()> usbReaderPresent;
};

class FirmwareContextSource
{
public:
    virtual ~FirmwareContextSource() = default;
    [[nodiscard]] virtual FirmwareContext firmwareContext() const = 0;
};

class FirmwareController final : public QObject, public ScriptPosition, private FirmwareScriptOutput
{
    Q_OBJECT

public:
    // The forms that hold its widgets: the button, the box, the progress bars
    // and the reader number on the reader panel, the menu's entries on the
    // frame, eData on the debug page.
    struct Pages {
        Ui::ReadersPanel& readers;
        Ui::MainWindowFrame& frame;
        Ui::DebugPage& debug;
    };

    // `confirmation`: the window's message dialog asks the confirmation (the
    // plain question of the prompter without it). `timer1`: the window's
    // Timer1, started after the confirmation, its tick calls Timer1Timer;
    // without it the controller keeps a timer of its own.
    FirmwareController(const Pages& forms, pages::CommandSender& sender, platform::Prompter* prompter,
                       const platform::Clock& clock, const FirmwareContextSource& context,
                       dialogs::TLayeredMessageDialog* confirmation = nullptr, QTimer* timer1 = nullptr,
                       QObject* parent = nullptr);
    ~FirmwareController() override;

    // Where the antenna's synchronisation is asked.
    void setConsoleActions(actions::ConsoleActions* actions) { actions_ = actions; }
    // The script's time-outs and pauses (tests shorten them).
    void setTimings(const FirmwareScriptSettings& timings) { timings_ = timings; }

    // The button itself.
    void bFirmwareClick();
    // Its menu entries: the reader number follows the entry's rule first, and
    // the antenna is synchronised with before the file is asked for.
    void FirmwareMenuClick(FirmwareTarget target);
    // On the layered message dialog, as on the prompter's plain question,
    // every answer but "Annuler" confirms (the dialog's time-out too).
    [[nodiscard]] bool ConfirmFirmwareUpdate(const QString& fileName, const QString& versionText);
    // A Timer1 tick: the confirmed update starts.
    void Timer1Timer();
    // Ends the script under way as failed (a new listing was asked for).
    void stopScript();
    // The reader's USB device was bound again while the script runs.
    void usbReaderReturned();

    [[nodiscard]] const QString& FirmwareFile() const { return firmwareFile_; }
    // An update is confirmed and about to start, or runs.
    [[nodiscard]] bool updateRunning() const override;
    // The script under way (null when none): its state and step name the
    // dispatcher's log lines.
    [[nodiscard]] const FirmwareScript* script() const { return script_.get(); }
    [[nodiscard]] TScriptState scriptState() const override
    {
        return script_ ? script_->scriptState() : SCR_OFF;
    }
    [[nodiscard]] TScriptStep scriptStep() const override
    {
        return script_ ? static_cast<TScriptStep>(script_->scriptStep()) : SCRP_ARRET;
    }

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
    // ResetConfigView, as the script starts.
    void configViewReset();
    // ListingCheck for the listings that follow.
    void listingCheckChanged(bool check);
    // A desktop alert: the update ended with the reader in its boot loader.
    void alertRaised(const QString& header, const QString& text);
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
    void resetConfigView() override { emit configViewReset(); }
    void setListingCheck(bool check) override { emit listingCheckChanged(check); }
    void transferEnded() override;
    void pause(std::chrono::milliseconds ms, const std::function<bool()>& over) override;

    Pages pages_;
    dialogs::TLayeredMessageDialog* confirmation_;
    actions::ConsoleActions* actions_ = nullptr;
    pages::CommandSender& sender_;
    platform::Prompter* prompter_;
    const platform::Clock& clock_;
    const FirmwareContextSource& context_;
    FirmwareScriptSettings timings_;
    QString firmwareFile_;
    FirmwareImage image_;
    QTimer ownTimer1_; // the script starts 333 ms after the confirmation
    QTimer* timer1_ = nullptr;
    std::unique_ptr<FirmwareScript> script_;
};

} // namespace firmware
