/*
 * Builds the command runner, the mediator and each area around one window and one module, then
 * takes them apart in the destructor. Every area gets an AreaContext that dereferences the
 * mediator and the runner, so both must exist before the first area. After each build, its pointer
 * goes into lent_ and the whole set is attached again, so the window's handlers only ever see
 * areas that exist. The destructor clears each lent pointer and attaches again before that area is
 * destroyed, and resets the mediator last.
 */
#include "console_composition.h"

#include "cards_area.h"
#include "console_mediator.h"
#include "dispatch_host.h"
#include "firmware_area.h"
#include "module_area.h"
#include "readers_area.h"
#include "readertools_area.h"
#include "timing_area.h"
#include "version_config_area.h"

#include "link/tdm01.h"
#include "runner/command_runner.h"
#include "session/console_session.h"
#include "versionconfig/version_config_controller.h"

ConsoleComposition::ConsoleComposition(TfPrincipale& window, Tdm01& module) : window_(window), module_(module)
{
    // The window is bound to the module first; the runner and every area below work through the
    // same module.
    window_.bindModule(&module_);
    ConsoleSession& session = window_.session();
    runner_ = std::make_unique<CommandRunner>(module_, window_, session);
    lent_.runner = runner_.get();
    window_.attach(lent_);
    // The mediator holds a reference to the runner, so it must come after it. Its Session holds
    // references to the session's fields, so later reads see their current values.
    mediator_ = std::make_unique<ConsoleMediator>(
        window_, *runner_, module_,
        ConsoleMediator::Session{session.Readers, session.LastData, window_.Network, window_.DesktopFolder,
                                 session.LaunchMode, session.CentreCode, session.CentreIndex, session});

    // Each area is lent as soon as it is built: the next ones may reach it
    // through the window's handlers.
    versionConfig_ = std::make_unique<VersionConfigArea>(context(), *window_.SkinSet1);
    lent_.versionConfig = versionConfig_.get();
    window_.attach(lent_);
    // The version-config controller's level request is forwarded to the window's own signal. It
    // only reaches the reader tools once the connection below is made.
    QObject::connect(&versionConfig_->controller(), &VersionConfigController::bluetoothLevelDue, &window_,
                     &TfPrincipale::bluetoothLevelDue);
    cards_ = std::make_unique<CardsArea>(context(), window_);
    lent_.cards = cards_.get();
    window_.attach(lent_);
    firmware_ = std::make_unique<FirmwareArea>(context(), window_.Timer1, window_);
    lent_.firmware = firmware_.get();
    window_.attach(lent_);
    moduleArea_ = std::make_unique<ModuleArea>(context(), window_);
    lent_.module = moduleArea_.get();
    window_.attach(lent_);
    mediator_->areas.tunnel = &moduleArea_->tunnel();
    readerTools_ = std::make_unique<ReaderToolsArea>(context(), moduleArea_->tunnel(), window_, window_);
    lent_.readerTools = readerTools_.get();
    window_.attach(lent_);
    QObject::connect(&window_, &TfPrincipale::bluetoothLevelDue, readerTools_.get(),
                     &ReaderToolsArea::readBluetoothLevel);
    mediator_->areas.screen = readerTools_->screen.get();

    readers_ = std::make_unique<ReadersArea>(context(), window_);
    lent_.readers = readers_.get();
    window_.attach(lent_);
    timing_ = std::make_unique<TimingArea>(context());
    lent_.timing = timing_.get();
    window_.attach(lent_);
    // The dispatch host is built last because it takes references into the readers,
    // version-config, cards and reader-tools areas.
    dispatch_ = std::make_unique<DispatchHost>(
        context(), DispatchHost::Areas{readers_->list(), versionConfig_->controller(), cards_->controller(),
                                       *readerTools_->cardTests});
    lent_.dispatch = dispatch_.get();
    window_.attach(lent_);
}

ConsoleComposition::~ConsoleComposition()
{
    // Each part is taken back from the window just before it goes.
    auto release = [this](auto& owned, auto TfPrincipale::WindowAreas::*lent) {
        lent_.*lent = nullptr;
        window_.attach(lent_);
        owned.reset();
    };
    release(dispatch_, &TfPrincipale::WindowAreas::dispatch);
    release(timing_, &TfPrincipale::WindowAreas::timing);
    release(versionConfig_, &TfPrincipale::WindowAreas::versionConfig);
    release(readers_, &TfPrincipale::WindowAreas::readers);
    release(cards_, &TfPrincipale::WindowAreas::cards);
    release(firmware_, &TfPrincipale::WindowAreas::firmware);
    release(moduleArea_, &TfPrincipale::WindowAreas::module);
    release(readerTools_, &TfPrincipale::WindowAreas::readerTools);
    release(runner_, &TfPrincipale::WindowAreas::runner);
    mediator_.reset();
}

// Builds a fresh context on each call; it is valid only after the mediator and runner are built.
AreaContext ConsoleComposition::context()
{
    return AreaContext{window_.form(), &window_, window_,          window_.session(), *mediator_,
                       *runner_,       module_,  window_.Prompter, window_.Network,   window_.DesktopFolder};
}
