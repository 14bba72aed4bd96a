#pragma once

// Builds the runner, the mediator, the areas and the reply dispatch around a
// window and a module, connects them, and lends the window what its own
// handlers reach. It goes before the window (the areas hold its widgets) and
// before the module.

#include "area_context.h"
#include "tfprincipale.h"

#include <memory>

class CardsArea;
class CommandRunner;
class ConsoleMediator;
class DispatchHost;
class FirmwareArea;
class ModuleArea;
class ReaderToolsArea;
class ReadersArea;
class Tdm01;
class TimingArea;
class VersionConfigArea;

class ConsoleComposition
{
public:
    ConsoleComposition(TfPrincipale& window, Tdm01& module);
    ~ConsoleComposition();
    ConsoleComposition(const ConsoleComposition&) = delete;
    ConsoleComposition& operator=(const ConsoleComposition&) = delete;

    // The areas it owns.
    [[nodiscard]] VersionConfigArea& versionConfig() { return *versionConfig_; }
    [[nodiscard]] CardsArea& cards() { return *cards_; }
    [[nodiscard]] FirmwareArea& firmware() { return *firmware_; }
    [[nodiscard]] ReaderToolsArea& readerTools() { return *readerTools_; }
    [[nodiscard]] ReadersArea& readers() { return *readers_; }

private:
    [[nodiscard]] AreaContext context();

    TfPrincipale& window_;
    Tdm01& module_;
    TfPrincipale::WindowAreas lent_;
    // What areas ask of one another; built with the runner, outlives the areas.
    std::unique_ptr<ConsoleMediator> mediator_;
    std::unique_ptr<CommandRunner> runner_;
    std::unique_ptr<VersionConfigArea> versionConfig_;
    std::unique_ptr<CardsArea> cards_;
    std::unique_ptr<FirmwareArea> firmware_; // with the play-list page
    std::unique_ptr<ModuleArea> moduleArea_;
    std::unique_ptr<ReaderToolsArea> readerTools_;
    std::unique_ptr<ReadersArea> readers_;
    std::unique_ptr<TimingArea> timing_;
    std::unique_ptr<DispatchHost> dispatch_; // built once the areas are
};
