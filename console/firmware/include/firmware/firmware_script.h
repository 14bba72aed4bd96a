#pragma once

// The firmware update script: boot loader, listing, synchronisation, the
// records of the file, the wait for the reboot, the final listing. A job the
// command runner drives; its time and its outputs are injected.

#include "firmware/firmware_file.h"

#include "link/script_state.h"
#include "pages/operation.h"

#include <QString>

#include <chrono>
#include <functional>

namespace platform
{
class Clock;
}

namespace firmware
{

// What the script shows while it runs; the main window's memos, status line
// and progress bars.
class FirmwareScriptOutput
{
public:
    virtual ~FirmwareScriptOutput() = default;
    virtual void logDebug(const QString& text) = 0;
    virtual void showStatus(const QString& text) = 0;
    // JvSpecialProgress1: one position per started step.
    virtual void setScriptProgress(int position, int maximum) = 0;
    // JvSpecialProgress2: bytes of the file sent (maximum 0: leave it as it is).
    virtual void setTransferProgress(int position, int maximum) = 0;
    // eData: the data of the record being sent, in colon-hex form.
    virtual void setDataText(const QString& text) = 0;
    // A fresh firmware was confirmed: the configuration view goes to its
    // defaults (nothing is written to the reader).
    virtual void showFreshFirmwareDefaults() = 0;
    // ResetConfigView: the configuration display is emptied as the script starts.
    virtual void resetConfigView() = 0;
    // ListingCheck: a listing reply only confirms the reader (true) or is the
    // script's own (false).
    virtual void setListingCheck(bool check) = 0;
    // The records are sent: "Listage" and "Firmware" can be used again.
    virtual void transferEnded() = 0;
    // A pause that keeps the window alive; it ends early once `over` holds.
    virtual void pause(std::chrono::milliseconds ms, const std::function<bool()>& over) = 0;
};

struct FirmwareScriptSettings {
    int readerNumber = 1; // eNumLect, after the menu's rules
    QString fileName;     // as chosen (shown in the status line)
    QString versionText;  // current version text: "boot" starts at the sending
    qint32 versionNumber = 0;
    bool mini = false;                            // "Mini" checked
    bool beeps = true;                            // "Bip" checked: the two closing beeps are sent
    bool usbLink = false;                         // the selected reader is on USB
    std::chrono::milliseconds scanInterval{1000}; // TimerScan's interval when the listing step starts

    // Step time-outs and pauses; a test may shorten them.
    std::chrono::milliseconds stepTimeout{30000};
    std::chrono::milliseconds rescanInterval{1000}; // TimerScan after each listing
    std::chrono::milliseconds rebootRescan{3000};   // first listing after the reboot record
    bool watchdogPauses = true; // an acknowledged step moves on at the watchdog's next tick

    // Asked after a refused synchronisation: true when the refusal started the
    // resynchronisation timer (another attempt is due, "Resynchro auto"). The
    // script then makes that attempt itself, resynchDelay later, until the
    // watchdog's first tick judges the step.
    std::function<bool()> takeResynchronisation;
    std::chrono::milliseconds resynchDelay{200};

    // The reader's USB device is bound (UsbReaderPresent).
    std::function<bool()> usbReaderPresent;
    // WaitAndListReader: how long the final listing waits for the USB reader,
    // and the pause between two looks.
    std::chrono::milliseconds listWait{5000};
    std::chrono::milliseconds listWaitPause{1500};
};

class FirmwareScript final : public pages::Operation
{
public:
    // image: a file that passed CheckFirmware (a refused one is never run).
    FirmwareScript(FirmwareImage image, FirmwareScriptSettings settings, const platform::Clock& clock,
                   FirmwareScriptOutput& output);

    [[nodiscard]] std::optional<pages::OperationStep> next() override;
    void onResult(const pages::CommandResult& result) override;
    void cancel() override;
    [[nodiscard]] bool holdsReader() const override { return true; }
    // The reader's USB device was bound again: a synchronisation under way
    // that fails gives way to a listing, as the reader may have restarted.
    void usbReaderReturned();

    // Where the script is, for the dispatcher's log lines ("SCR_WAITING/SCRP_BTL").
    [[nodiscard]] TScriptState scriptState() const { return state_; }
    [[nodiscard]] int scriptStep() const { return step_; }
    [[nodiscard]] QString position() const;
    // The end byte was reached with every record acknowledged.
    [[nodiscard]] bool firmwareSent() const { return firmwareSent_; }
    // Over without success while the reader may still be in its boot loader
    // (it entered it, or was in it, and no reboot record was acknowledged).
    [[nodiscard]] bool leftInBootLoader() const { return inBootLoader_ && state() != State::Done; }

private:
    enum class Phase {
        Start,        // nothing sent yet
        BootLoader,   // 35 sent
        Listing,      // listings repeated until one answers
        Synchro,      // E0 sent
        Sending,      // the records
        UsbReturn,    // a USB reader's device is awaited before the rescan
        VersionCheck, // page 0 read: is the reader out of its boot loader?
        FinalListing, // WaitAndListReader
        Beeps,
        Over
    };

    void goScript();
    void stepStarted();
    void closeGoScript();
    void startListing(std::chrono::milliseconds firstPause);
    // The watchdog (TimerCmd): judges the step and moves the script on.
    void TimerCmdTimer(const QString& verdict);
    void acknowledged();
    void stepFailed();
    void timedOut();
    void recordSent(const pages::CommandResult& result);
    void afterTransfer();
    // Waits for the USB reader's device to come back, then lists it; the
    // step's time-out ends the wait.
    void awaitUsbReturn();
    void endScript();
    void versionChecked(const pages::CommandResult& result);
    void reportUpdated();
    // The final listing once the reader's USB device is there (at most
    // listWait); false when none was sent.
    bool WaitAndListReader();
    void afterFinalListing();
    void beep();
    void closeScript(bool success);
    [[nodiscard]] bool expired() const;
    [[nodiscard]] std::chrono::milliseconds untilWatchdogTick() const;
    [[nodiscard]] pages::OperationStep command(pages::CommandBody body) const;
    [[nodiscard]] pages::OperationStep recordStep();

    FirmwareImage image_;
    FirmwareScriptSettings s_;
    const platform::Clock& clock_;
    FirmwareScriptOutput& out_;

    std::optional<pages::OperationStep> pending_;
    Phase phase_ = Phase::Start;
    TScriptState state_ = SCR_INIT;
    int step_ = SCRP_ARRET;
    qint64 stepStart_ = 0;
    std::chrono::milliseconds timeout_{0};
    std::chrono::milliseconds tickDelay_{0}; // until the watchdog tick being played
    bool replyOk_ = false;
    bool firmwareSent_ = false;
    bool activated_ = false;    // the activation record was acknowledged
    bool inBootLoader_ = false; // since the boot loader answered, until a reboot record went
    qint64 watchdogInterval_ = 5000;
    bool goScriptOpen_ = false;
    bool readerReturned_ = false; // during the synchronisation
    bool usbBack_ = false;        // the USB device came back since the wait began
    bool watchdog_ = false;       // TimerCmd is armed
    bool timerScan_ = false;
    QString lastError_;
    int progress_ = 0;
    int progressMax_ = 0;
    qsizetype record_ = 0; // next record to send
    qint64 sentBytes_ = 0;
    int beepsLeft_ = 0;
};

// The closing status lines of the script, for the controller's own use.
[[nodiscard]] QString FirmwareSuccessStatus(); // "-Firmware lecteur mis à jour avec succès."
[[nodiscard]] QString NoMoreAnswerStatus();    // "* plus de réponse du lecteur *"
[[nodiscard]] QString FileFormatErrorText();   // "Erreur format fichier"
// An update ended without success with the reader still in its boot loader.
[[nodiscard]] QString ReaderInBootLoaderText();
// Asked of the operator while an update runs.
[[nodiscard]] QString UpdateRunningText(); // "Mise à jour en cours..."
// The log line of a change refused while an update runs: "-<what> refusé: Mise à jour en cours...".
[[nodiscard]] QString UpdateRefusalLine(const QString& what);

} // namespace firmware
