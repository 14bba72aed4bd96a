// The firmware group and the play-list page: their controllers given the
// window's widgets, the script's view of the reader, and what they tell
// routed to the port, the session, the module and the mediator.
#include "firmware_area.h"

#include "area_context.h"
#include "console_mediator.h"
#include "idle_routine.h"
#include "ui_tfprincipale.h"
#include "window_prompter.h"

#include "dialogs/firmware_confirmation.h"
#include "firmware/firmware_controller.h"
#include "firmware/play_list_controller.h"
#include "link/tdm01.h"
#include "platform/clock.h"
#include "runner/command_runner.h"
#include "runner/window_port.h"
#include "session/console_session.h"

namespace
{

// What the script needs to know of the reader when it starts; owned by the controller.
class FirmwareReaderContext final : public QObject, public firmware::FirmwareContextSource
{
public:
    // Only references are kept; once the firmware controller exists, this object becomes its
    // child, so the form, session, actions and module must outlive that controller.
    FirmwareReaderContext(Ui::TfPrincipale& forms, const ConsoleSession& session,
                          const actions::ConsoleActions& actions, Tdm01& module)
        : ui_(forms), session_(session), actions_(actions), dm_(module)
    {
    }

    // A new snapshot is built on each call from the widgets and the session at that moment; a wait
    // field that is not a number gives 0, as QString::toInt does.
    [[nodiscard]] firmware::FirmwareContext firmwareContext() const override
    {
        firmware::FirmwareContext c;
        c.versionText = session_.VersionText;
        c.versionNumber = actions_.versionNumber();
        c.mini = ui_.cbMini->isChecked();
        c.beeps = ui_.cbBip->isChecked();
        // usbLink is true only when the current reader's link equals kLinkUsb.
        c.usbLink = session_.CurrentReader.Link == kLinkUsb;
        c.scanInterval = std::chrono::milliseconds(dm_.rescan().rescanIntervalMs());
        c.wait1 = ui_.eWait1->text().toInt();
        c.wait2 = ui_.eWait2->text().toInt();
        c.wait3 = ui_.eWait3->text().toInt();
        c.resynchroAuto = ui_.cbSynchro->isChecked();
        // The refusal of a synchronisation started the resynchronisation timer:
        // the script makes the attempt, the timer's own goes.
        c.takeResynchronisation = [this] {
            // due is true only when the timer was running and automatic resynchronisation is
            // checked. The timer is stopped in every case, so the attempt goes to the script only
            // once.
            const bool due = dm_.resynchronisation().timer().isActive() && ui_.cbSynchro->isChecked();
            dm_.resynchronisation().stopResynchronisation();
            return due;
        };
        // Read each time the script calls it, not when the snapshot is taken, because the device
        // can come back during the update.
        c.usbReaderPresent = [this] { return dm_.usbListing().usbReaderPresent(); };
        return c;
    }

    [[nodiscard]] const platform::Clock& clock() const { return clock_; }

private:
    Ui::TfPrincipale& ui_;
    const ConsoleSession& session_;
    const actions::ConsoleActions& actions_;
    Tdm01& dm_;
    platform::SteadyClock clock_;
};

} // namespace

FirmwareArea::FirmwareArea(const AreaContext& context, QTimer& timer1, IdleRoutine& idle)
    : actions_(context.actions), session_(context.session),
      prompter_(std::make_unique<WindowPrompter>(context.prompter))
{
    Ui::TfPrincipale& ui = context.forms;
    WindowPort& port = context.port;
    ConsoleSession& session = context.session;
    ConsoleMediator& actions = context.actions;
    Tdm01& module = context.module;

    // The play-list page.
    playList_ = std::make_unique<firmware::PlayListController>(
        firmware::PlayListController::Pages{ui.options(), ui.cards(), ui.readers(), ui.debug()},
        context.runner, prompter_.get(), context.window);
    firmware::PlayListController* pl = playList_.get();
    // Each connection uses the controller itself as its context object, so the lambdas, which hold
    // the port, module and session by reference, are disconnected when the controller is
    // destroyed.
    QObject::connect(pl, &firmware::PlayListController::debugLine, pl,
                     [&port](const QString& text) { port.logDebug(text); });
    QObject::connect(pl, &firmware::PlayListController::statusLine, pl,
                     [&port](const QString& text) { port.showStatus(text); });
    QObject::connect(pl, &firmware::PlayListController::listingCheckChanged, pl,
                     [&module](bool check) { module.usbListing().setListingCheck(check); });
    // The mediator reaches the play list through this pointer; the destructor clears it only while
    // it still points here.
    actions.areas.playList = pl;
    pl->setConsoleActions(&actions);

    // The firmware group.
    LayeredMessageDialog1_ = new dialogs::TLayeredMessageDialog(context.window);
    LayeredMessageDialog1_->setObjectName(QStringLiteral("LayeredMessageDialog1"));
    dialogs::SetUpFirmwareConfirmation(*LayeredMessageDialog1_);

    // Created with new and without a parent; it becomes the controller's child once the controller
    // exists. The clock the controller borrows lives in this object.
    auto* readerContext = new FirmwareReaderContext(ui, session, actions, module);
    controller_ = std::make_unique<firmware::FirmwareController>(
        firmware::FirmwareController::Pages{ui.readers(), ui.frame(), ui.debug()}, context.runner,
        prompter_.get(), readerContext->clock(), *readerContext, LayeredMessageDialog1_, &timer1);
    firmware::FirmwareController* fw = controller_.get();
    readerContext->setParent(fw);
    // The session follows the script's position through the controller; the destructor resets this
    // to null before the controller is destroyed.
    session.setScriptPosition(fw);
    fw->setConsoleActions(&actions);

    QObject::connect(fw, &firmware::FirmwareController::debugLine, fw,
                     [&port](const QString& t) { port.logDebug(t); });
    QObject::connect(fw, &firmware::FirmwareController::statusLine, fw,
                     [&port](const QString& t) { port.showStatus(t); });
    QObject::connect(fw, &firmware::FirmwareController::dispatchSuspended, fw,
                     [&session](bool suspended) { session.DispatchSuspended = suspended; });
    QObject::connect(fw, &firmware::FirmwareController::idleRequested, fw, [&idle] { idle.runIdleWork(); });
    // The number is used as given. The link comes from the selected entry in the session's reader
    // list, with a serial link replaced by the module's COM port number; with no selection, only
    // the number changes.
    QObject::connect(fw, &firmware::FirmwareController::readerChosen, fw, [&session, &module](int number) {
        session.CurrentReader.Number = number;
        const TLecteur* selected = session.Readers.selectedEntry();
        if (!selected)
            return;
        session.CurrentReader.Link = IsSerialLink(selected->Link) ? module.ComPortNumber() : selected->Link;
    });
    QObject::connect(fw, &firmware::FirmwareController::freshFirmwareDefaults, fw, [&actions, &ui] {
        actions.showFreshFirmwareConfig(ui.cbMini->isChecked());
        ui.eLeds->setText(QStringLiteral("VBR"));
    });
    QObject::connect(fw, &firmware::FirmwareController::scriptFinished, fw,
                     [&module] { module.resynchronisation().startResynchronisation(); });
    QObject::connect(fw, &firmware::FirmwareController::configViewReset, fw,
                     [&actions] { actions.resetConfigView(); });
    QObject::connect(fw, &firmware::FirmwareController::listingCheckChanged, fw,
                     [&module](bool check) { module.usbListing().setListingCheck(check); });
    QObject::connect(fw, &firmware::FirmwareController::alertRaised, fw,
                     [&port](const QString& header, const QString& text) {
                         port.showDesktopAlert(header, text, 0x0000FF, 5, 0);
                     });
    // The update script waits for its reader's USB device to be bound again.
    QObject::connect(&module.usbListing(), &UsbListing::usbReaderReturned, fw,
                     &firmware::FirmwareController::usbReaderReturned);
}

FirmwareArea::~FirmwareArea()
{
    // Clears the mediator's pointer only when it still refers to this play list, so a later
    // registration is kept.
    if (actions_.areas.playList == playList_.get())
        actions_.areas.playList = nullptr;
    session_.setScriptPosition(nullptr);
    // The dialog is a child of the window; if the window has already deleted it, the QPointer is
    // null and the delete does nothing.
    delete LayeredMessageDialog1_.data();
}

dialogs::TLayeredMessageDialog& FirmwareArea::confirmation()
{
    return *LayeredMessageDialog1_;
}

bool FirmwareArea::fileChosen() const
{
    // An empty file name from the controller means no firmware file has been chosen.
    return !controller_->FirmwareFile().isEmpty();
}
