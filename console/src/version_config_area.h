#pragma once

// The window's version and configuration area: its controller, given the
// window's widgets, and what the window answers for it.

#include "tfprincipale.h"
#include "window_prompter.h"

#include "versionconfig/version_config_controller.h"

#include <memory>

namespace Ui
{
class TfPrincipale;
}

// The area's widgets in the window's layout.
[[nodiscard]] VersionConfigController::Widgets VersionConfigWidgets(Ui::TfPrincipale& ui, QWidget* window);

class TfPrincipale::VersionConfigArea final : public VersionConfigController::Window
{
public:
    explicit VersionConfigArea(TfPrincipale& w);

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
    bool openReaderLink() override;
    void synchronise(int reader) override;
    bool sendUdpFrameText(const QString& text) override;
    void renameSelectedReaderToMini() override;
    void updateControlStates() override;
    void detectReaders() override;
    void rescanAfterReboot(bool listingCheck) override;
    void showSplash(const QString& text) override;
    void closeSplash() override;
    void skinOff() override;

private:
    TfPrincipale& w_;
    WindowPrompter prompter_; // asks through the window's Prompter

public:
    const std::unique_ptr<VersionConfigController> controller;
};
