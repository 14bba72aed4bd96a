// The cards area: its controller given its page forms, and what it tells
// routed to the window's port, its main memo and the mediator.
#include "cards_area.h"

#include "area_context.h"
#include "console_mediator.h"
#include "main_memo_lines.h"
#include "ui_tfprincipale.h"
#include "window_prompter.h"

#include "cards/cards_controller.h"
#include "runner/command_runner.h"
#include "runner/window_port.h"

CardsArea::CardsArea(const AreaContext& context, MainMemoLines& mainMemo)
    : prompter_(std::make_unique<WindowPrompter>(context.prompter)),
      controller_(std::make_unique<cards::CardsController>(
          cards::CardsController::Pages{context.forms.cards(), context.forms.config2(),
                                        context.forms.options(), context.forms.debug(),
                                        context.forms.readers(), context.forms.frame()},
          context.runner, prompter_.get(), SessionKey(), &context.actions))
{
    cards::CardsController* c = controller_.get();
    WindowPort& port = context.port;
    ConsoleMediator& actions = context.actions;
    QObject::connect(c, &cards::CardsController::debugLine, c,
                     [&port](const QString& t) { port.logDebug(t); });
    QObject::connect(c, &cards::CardsController::statusLine, c,
                     [&port](const QString& t) { port.showStatus(t); });
    QObject::connect(c, &cards::CardsController::mainMemoLine, c,
                     [&mainMemo](const QString& t) { mainMemo.appendMainMemoLine(t); });
    QObject::connect(c, &cards::CardsController::desktopAlert, c, [&port](const pages::DesktopAlert& a) {
        port.showDesktopAlert(a.header, a.text, a.colour, a.seconds, a.position);
    });
    // "ok+aff" and "nok+aff": the screen message with its text and background.
    QObject::connect(c, &cards::CardsController::screenMessageRequested, c,
                     [&actions](const QString& text, int backgroundItem) {
                         actions.showCardMessage(text, backgroundItem);
                     });
    QObject::connect(c, &cards::CardsController::playListRequested, c, [&actions] { actions.runPlayList(); });
}

CardsArea::~CardsArea() = default;
