#pragma once

// The firmware group and the play-list page of the window: the update's
// controller with the message dialog that asks its confirmation, and the
// play-list controller.

#include <QPointer>

#include <memory>

struct AreaContext;
class ConsoleMediator;
class ConsoleSession;
class IdleRoutine;
class QTimer;

namespace dialogs
{
class TLayeredMessageDialog;
}

namespace firmware
{
class FirmwareController;
class PlayListController;
} // namespace firmware

namespace platform
{
class Prompter;
}

class FirmwareArea final
{
public:
    // timer1: the window's Timer1, started after the confirmation; its tick
    // hands on to the controller's.
    FirmwareArea(const AreaContext& context, QTimer& timer1, IdleRoutine& idle);
    ~FirmwareArea();
    FirmwareArea(const FirmwareArea&) = delete;
    FirmwareArea& operator=(const FirmwareArea&) = delete;

    [[nodiscard]] firmware::FirmwareController& controller() { return *controller_; }
    [[nodiscard]] firmware::PlayListController& playList() { return *playList_; }
    // The message dialog of the confirmation (a child of the window).
    [[nodiscard]] dialogs::TLayeredMessageDialog& confirmation();
    // A firmware file is chosen for an update.
    [[nodiscard]] bool fileChosen() const;

private:
    ConsoleMediator& actions_;                     // the play list is registered with it
    ConsoleSession& session_;                      // follows the update's script
    std::unique_ptr<platform::Prompter> prompter_; // asks through the window's prompter
    QPointer<dialogs::TLayeredMessageDialog> LayeredMessageDialog1_;
    std::unique_ptr<firmware::PlayListController> playList_;
    std::unique_ptr<firmware::FirmwareController> controller_;
};
