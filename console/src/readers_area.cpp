/*
 * Builds the two reader controllers, the list and the discovery, over the window's forms and
 * session, and joins them to the rest of the console through Side, an implementation of
 * ReaderAreaHost that forwards each question to the session, the runner, the mediator or the
 * message server. The members are built in declaration order (side_, prompter_, list_,
 * discovery_). The list must exist before the discovery, which takes it by reference. Destruction
 * runs in reverse, so both controllers go before the Side and the prompter they hold. Once built,
 * the controllers are registered in context.actions.areas, and the list gets the actions through
 * which a link box starts a discovery.
 */
#include "readers_area.h"

#include "area_context.h"
#include "console_mediator.h"
#include "message_server.h"
#include "reader_discovery.h"
#include "reader_list_controller.h"
#include "ui_tfprincipale.h"
#include "window_prompter.h"

#include "platform/network_info.h"
#include "runner/command_runner.h"
#include "session/console_session.h"
#include "versionconfig/version_config_controller.h"

class ReadersArea::Side final : public ReaderAreaHost
{
public:
    Side(const AreaContext& context, MessageServer& messageServer, const ReadersArea& area)
        : forms_(context.forms), session_(context.session), runner_(context.runner),
          actions_(context.actions), network_(context.network), messageServer_(messageServer), area_(area)
    {
    }

    // A discovery in progress counts as busy. discovery_ is null while the list controller is
    // being built, hence the check.
    [[nodiscard]] bool busy() const override
    {
        return session_.operationRunning() || (area_.discovery_ && area_.discovery_->detecting()) ||
               runner_.busy();
    }
    [[nodiscard]] bool closing() const override { return runner_.closed(); }
    void closeMessageServer() override { messageServer_.closeMessageServer(); }
    void presetLampsOff() override
    {
        for (QLabel* lamp : {forms_.JvLED1, forms_.JvLED2, forms_.JvLED3})
            ShowLamp(lamp, false);
    }
    void frameTextToFields(const QString& text) override { actions_.frameTextToFields(text); }
    [[nodiscard]] platform::NetworkInfo& network() override { return *network_; }
    [[nodiscard]] TScriptState scriptState() const override { return session_.ScriptState(); }
    [[nodiscard]] TScriptStep scriptStep() const override { return session_.ScriptStep(); }
    // Asks the session directly instead of using the base's comparison of scriptState() with
    // SCR_OFF.
    [[nodiscard]] bool updateRunning() const override { return session_.UpdateRunning(); }

private:
    Ui::TfPrincipale& forms_;
    ConsoleSession& session_;
    CommandRunner& runner_;
    ConsoleMediator& actions_;
    const std::shared_ptr<platform::NetworkInfo>& network_; // the window's, as it is when asked
    MessageServer& messageServer_;
    const ReadersArea& area_;
};

ReadersArea::ReadersArea(const AreaContext& context, MessageServer& messageServer)
    : side_(std::make_unique<Side>(context, messageServer, *this)),
      prompter_(std::make_unique<WindowPrompter>(context.prompter))
{
    Ui::TfPrincipale& ui = context.forms;
    ConsoleSession& session = context.session;

    // The session itself is handed over as the dispatch state. The list is passed to the discovery
    // below, so it must be built first.
    list_ = std::make_unique<ReaderListController>(
        ReaderListController::Pages{ui.readers(), ui.frame(), ui.configNetwork(), ui.config2(), ui.debug()},
        context.window,
        ReaderListController::State{session.Readers, session.CurrentReader, session.SerialPorts, session},
        context.runner, context.port, context.module, *side_, prompter_.get());

    discovery_ = std::make_unique<ReaderDiscovery>(
        ReaderDiscovery::Pages{ui.readers(), ui.frame(), ui.configNetwork(), ui.udpClient(), ui.debug()},
        context.window,
        ReaderDiscovery::State{session.Readers, session.CurrentReader, session.SerialPorts, session.Adjust},
        *list_, context.runner, context.port, context.module, *side_, prompter_.get());

    // The mediator reaches both areas through these pointers, and the list reaches back through
    // setConsoleActions. Both links rely on the ReadersArea outliving the mediator's use of them.
    context.actions.areas.readerList = list_.get();
    context.actions.areas.discovery = discovery_.get();
    list_->setConsoleActions(&context.actions);
}

ReadersArea::~ReadersArea() = default;
