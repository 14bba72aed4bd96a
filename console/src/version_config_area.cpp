// The version and configuration area: its controller made and wired, and its
// answers to the controller.
#include "version_config_area.h"
#include "area_context.h"
#include "console_mediator.h"
#include "ui_tfprincipale.h"

#include "link/script_state.h"
#include "link/tdm01.h"
#include "runner/command_runner.h"
#include "runner/window_port.h"
#include "session/console_session.h"
#include "skin/skin_set.h"

// The braced list fills the Pages members in their declaration order, so the forms must stay
// listed in the same order as the Pages fields: frame, readers, network configuration, second
// configuration, UDP client, Bluetooth, options and debug.
VersionConfigController::Pages VersionConfigPages(Ui::TfPrincipale& forms)
{
    return {forms.frame(),     forms.readers(), forms.configNetwork(), forms.config2(),
            forms.udpClient(), forms.ble(),     forms.options(),       forms.debug()};
}

// Members are initialised in declaration order and prompter_ is declared before controller_, so
// the controller is handed the address of a prompter that already exists. The controller also gets
// this area as its Window and is destroyed first, being the last member.
VersionConfigArea::VersionConfigArea(const AreaContext& context, skin::TSkinSet& skin)
    : forms_(context.forms), port_(context.port), session_(context.session), actions_(context.actions),
      runner_(context.runner), module_(context.module), skin_(skin), prompter_(context.prompter),
      controller_(std::make_unique<VersionConfigController>(VersionConfigPages(context.forms),
                                                            *context.window, context.runner, context.session,
                                                            *this, &prompter_))
{
    // Registers the controller with the mediator so the other areas can reach it while this area
    // lives.
    actions_.areas.versionConfig = controller_.get();
    // Resynchronisation stops once "Synchro auto" changes.
    QObject::connect(forms_.cbSynchro, &QCheckBox::toggled, controller_.get(),
                     [this] { module_.resynchronisation().stopResynchronisation(); });
}

VersionConfigArea::~VersionConfigArea()
{
    // Clears the mediator's entry only if it still names this controller, so a registration made
    // by another area is left alone.
    if (actions_.areas.versionConfig == controller_.get())
        actions_.areas.versionConfig = nullptr;
}

void VersionConfigArea::logDebug(const QString& text)
{
    port_.logDebug(text, false);
}

void VersionConfigArea::showStatus(const QString& text)
{
    port_.showStatus(text);
}

void VersionConfigArea::showDesktopAlert(const pages::DesktopAlert& a)
{
    port_.showDesktopAlert(a.header, a.text, a.colour, a.seconds, a.position, a.count);
}

int VersionConfigArea::readerNumber() const
{
    return port_.readerNumber();
}

bool VersionConfigArea::hasReaders() const
{
    return !session_.Readers.isEmpty();
}

bool VersionConfigArea::udpMode() const
{
    return module_.udpMode();
}

bool VersionConfigArea::scriptWaiting() const
{
    return session_.ScriptState() == SCR_WAITING;
}

bool VersionConfigArea::operationRunning() const
{
    return session_.operationRunning();
}

void VersionConfigArea::operationStarted()
{
    session_.beginOperation();
}

void VersionConfigArea::operationEnded()
{
    session_.endOperation();
}

bool VersionConfigArea::refusedDuringUpdate(const QString& what)
{
    return actions_.refusedDuringUpdate(what);
}

bool VersionConfigArea::openReaderLink()
{
    return actions_.openReaderLink();
}

void VersionConfigArea::synchronise(int reader)
{
    port_.synchronise(reader);
}

pages::CommandResult VersionConfigArea::sendUdpFrameText(const QString& text)
{
    return actions_.sendUdpFrameText(text);
}

void VersionConfigArea::renameSelectedReaderToMini()
{
    // A failed rename changes nothing. On success the session's current reader is set from the
    // selected entry, the Mini box is checked and the mediator redraws the reader items.
    if (!session_.Readers.renameSelectedToMini())
        return;
    session_.CurrentReader = *session_.Readers.selectedEntry();
    forms_.cbMini->setChecked(true);
    actions_.showReaderItems();
}

void VersionConfigArea::updateControlStates()
{
    actions_.updateControlStates();
}

void VersionConfigArea::detectReaders()
{
    actions_.detectReaders();
}

void VersionConfigArea::rescanAfterReboot(bool listingCheck)
{
    // The listing check flag and the rescan interval are set before the rescan starts, so the
    // first pass already uses them.
    module_.usbListing().setListingCheck(listingCheck);
    module_.rescan().setRescanInterval(4000);
    module_.rescan().startRescan();
}

void VersionConfigArea::showSplash(const QString& text)
{
    actions_.showSplash(text);
}

void VersionConfigArea::closeSplash()
{
    actions_.closeSplash();
}

void VersionConfigArea::skinOff()
{
    // Turns the window's skin off before a version read or a write, as the header states.
    skin_.setActive(false);
}
