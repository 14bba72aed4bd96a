#pragma once

// The version and configuration area: its controller on the window's widgets,
// and its answers to the controller's asks, routed to the session, the
// mediator, the runner and the module.

#include "window_prompter.h"

#include "versionconfig/version_config_controller.h"

#include <memory>

struct AreaContext;
class CommandRunner;
class ConsoleMediator;
class ConsoleSession;
class Tdm01;
class WindowPort;

namespace Ui
{
class TfPrincipale;
}

namespace skin
{
class TSkinSet;
}

// The window's forms the area's controller works on.
[[nodiscard]] VersionConfigController::Pages VersionConfigPages(Ui::TfPrincipale& forms);

class VersionConfigArea final : public VersionConfigController::Window
{
public:
    // skin: the window's skin, switched off before a version read or a write.
    VersionConfigArea(const AreaContext& context, skin::TSkinSet& skin);
    ~VersionConfigArea() override; // the mediator outlives the area
    VersionConfigArea(const VersionConfigArea&) = delete;
    VersionConfigArea& operator=(const VersionConfigArea&) = delete;

    [[nodiscard]] VersionConfigController& controller() { return *controller_; }

    void logDebug(const QString& text) override;
    void showStatus(const QString& text) override;
    void showDesktopAlert(const pages::DesktopAlert& alert) override;
    [[nodiscard]] int readerNumber() const override;
    [[nodiscard]] bool hasReaders() const override;
    [[nodiscard]] bool udpMode() const override;
    [[nodiscard]] bool scriptWaiting() const override;
    [[nodiscard]] bool operationRunning() const override;
    void operationStarted() override;
    void operationEnded() override;
    bool refusedDuringUpdate(const QString& what) override;
    bool openReaderLink() override;
    void synchronise(int reader) override;
    pages::CommandResult sendUdpFrameText(const QString& text) override;
    void renameSelectedReaderToMini() override;
    void updateControlStates() override;
    void detectReaders() override;
    void rescanAfterReboot(bool listingCheck) override;
    void showSplash(const QString& text) override;
    void closeSplash() override;
    void skinOff() override;

private:
    Ui::TfPrincipale& forms_;
    WindowPort& port_;
    ConsoleSession& session_;
    ConsoleMediator& actions_;
    CommandRunner& runner_;
    Tdm01& module_;
    skin::TSkinSet& skin_;
    WindowPrompter prompter_; // asks through the window's prompter as it is
    std::unique_ptr<VersionConfigController> controller_;
};
