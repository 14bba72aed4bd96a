// The firmware group of the window: its controller, the message dialog that
// asks for the confirmation, and what the script tells the window.
#include "console_mediator.h"
#include "tfprincipale.h"

#include "ui_tfprincipale.h"
#include "versionconfig/version_config_controller.h"
#include "window_prompter.h"

#include "dialogs/firmware_confirmation.h"
#include "firmware/firmware_controller.h"
#include "link/tdm01.h"
#include "platform/clock.h"

namespace
{

// What the script needs of the window when it starts; owned by the controller.
class WindowFirmwareContext final : public QObject, public firmware::FirmwareContextSource
{
public:
    WindowFirmwareContext(TfPrincipale& window, Tdm01& module) : w_(window), dm_(module) {}

    [[nodiscard]] firmware::FirmwareContext firmwareContext() const override
    {
        Ui::TfPrincipale& ui = w_.form();
        firmware::FirmwareContext c;
        c.versionText = w_.session().VersionText;
        c.versionNumber = w_.versionConfig().VersionNumber;
        c.mini = ui.cbMini->isChecked();
        c.beeps = ui.cbBip->isChecked();
        c.usbLink = w_.session().CurrentReader.Link == kLinkUsb;
        c.scanInterval = std::chrono::milliseconds(dm_.rescan().rescanIntervalMs());
        c.wait1 = ui.eWait1->text().toInt();
        c.wait2 = ui.eWait2->text().toInt();
        c.wait3 = ui.eWait3->text().toInt();
        c.resynchroAuto = ui.cbSynchro->isChecked();
        // The refusal of a synchronisation started the resynchronisation timer:
        // the script makes the attempt, the timer's own goes.
        c.takeResynchronisation = [this] {
            const bool due = dm_.resynchronisation().timer().isActive() && w_.form().cbSynchro->isChecked();
            dm_.resynchronisation().stopResynchronisation();
            return due;
        };
        return c;
    }

    [[nodiscard]] const platform::Clock& clock() const { return clock_; }

private:
    TfPrincipale& w_;
    Tdm01& dm_;
    platform::SteadyClock clock_;
};

} // namespace

void TfPrincipale::setupFirmwareArea()
{
    if (!LayeredMessageDialog1) {
        LayeredMessageDialog1 = new dialogs::TLayeredMessageDialog(this);
        LayeredMessageDialog1->setObjectName(QStringLiteral("LayeredMessageDialog1"));
        dialogs::SetUpFirmwareConfirmation(*LayeredMessageDialog1);
    }
    if (!ui->bFirmware->menu())
        ui->bFirmware->setMenu(ui->pmFirmware);

    firmware::FirmwareController::Controls c;
    c.bFirmware = ui->bFirmware;
    c.actFirmwareLecteur = ui->actFirmwareLecteur;
    c.actFirmwareAntenne = ui->actFirmwareAntenne;
    c.cbBoucle = ui->cbBoucle;
    c.JvSpecialProgress1 = ui->JvSpecialProgress1;
    c.JvSpecialProgress2 = ui->JvSpecialProgress2;
    c.eNumLect = ui->eNumLect;
    c.eData = ui->eData;
    c.bNum = ui->bNum;
    c.btnLEDs = ui->btnLEDs;
    c.bDetect = ui->bDetect;
    c.LayeredMessageDialog1 = LayeredMessageDialog1;
    c.Timer1 = &Timer1;
    // The file is asked through Prompter, whichever it is at the time.
    if (!playListPrompter_)
        playListPrompter_ = std::make_unique<WindowPrompter>(Prompter);
    auto* context = new WindowFirmwareContext(*this, *dm01_);
    firmwareArea_ = std::make_unique<firmware::FirmwareController>(c, *runner_, playListPrompter_.get(),
                                                                   context->clock(), *context);
    context->setParent(firmwareArea_.get());
    session_->setScriptPosition(firmwareArea_.get());
    firmwareArea_->setConsoleActions(mediator_.get());

    firmware::FirmwareController* fw = firmwareArea_.get();
    connect(fw, &firmware::FirmwareController::debugLine, this, [this](const QString& t) { LogDebug(t); });
    connect(fw, &firmware::FirmwareController::statusLine, this, [this](const QString& t) { ShowStatus(t); });
    connect(fw, &firmware::FirmwareController::dispatchSuspended, this,
            [this](bool suspended) { session_->DispatchSuspended = suspended; });
    connect(fw, &firmware::FirmwareController::idleRequested, this, [this] { IdleWork(); });
    connect(fw, &firmware::FirmwareController::readerChosen, this, [this](int number) {
        session_->CurrentReader.Number = number;
        const TLecteur* selected = session_->Readers.selectedEntry();
        if (!selected)
            return;
        session_->CurrentReader.Link = IsSerialLink(selected->Link) ? dm01_->ComPortNumber() : selected->Link;
    });
    connect(fw, &firmware::FirmwareController::freshFirmwareDefaults, this, [this] {
        pages::ConfigView v = versionConfig().ConfigDisplay();
        v.cfgChecked[pages::cfg::Coupleur] = true;
        if (!ui->cbMini->isChecked()) {
            if (versionConfig().VersionNumber < 535)
                v.cfgChecked[pages::cfg::BtnManuel] = true;
            v.writeStrikes = true;
            v.strike1 = 0;
            v.strike2 = 3;
        }
        v.cfgChecked[pages::cfg::Lcd] = true;
        versionConfig().ShowConfigDisplay(v);
        ui->eLeds->setText(QStringLiteral("VBR"));
    });
    connect(fw, &firmware::FirmwareController::scriptFinished, this,
            [this] { dm01_->resynchronisation().startResynchronisation(); });
    connect(fw, &firmware::FirmwareController::configViewReset, this, [this] { resetConfigView(); });
    connect(fw, &firmware::FirmwareController::listingCheckChanged, this, &TfPrincipale::setListingCheck);
    connect(fw, &firmware::FirmwareController::alertRaised, this,
            [this](const QString& header, const QString& text) {
                ShowDesktopAlert(header, text, 0x0000FF, 5, 0);
            });
}

bool TfPrincipale::firmwareFileChosen() const
{
    return firmwareArea_ && !firmwareArea_->FirmwareFile().isEmpty();
}

void TfPrincipale::usbReaderReturned()
{
    if (firmwareArea_)
        firmwareArea_->usbReaderReturned();
}
