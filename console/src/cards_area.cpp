// The cards area: its controllers given their page forms and their shared
// context, and what they tell routed to the window's port, its main memo and
// the mediator.
#include "cards_area.h"

#include "area_context.h"
#include "console_mediator.h"
#include "main_memo_lines.h"
#include "ui_tfprincipale.h"
#include "window_prompter.h"

#include "cards/card_grid_controller.h"
#include "cards/cards_context.h"
#include "cards/cards_controller.h"
#include "cards/config_cards_controller.h"
#include "runner/command_runner.h"
#include "runner/window_port.h"

// Members are built in their declaration order in the header, and each one here needs the one
// before it: the context takes the prompter, the three controllers take the context, and the
// configuration-cards controller also takes the grid. Reordering the members in the header would
// hand a controller a pointer that has not been built yet.
CardsArea::CardsArea(const AreaContext& context, MainMemoLines& mainMemo)
    : prompter_(std::make_unique<WindowPrompter>(context.prompter)),
      context_(std::make_unique<cards::CardsContext>(context.runner, prompter_.get(), SessionKey(),
                                                     *context.forms.options().cbBip, &context.actions)),
      controller_(std::make_unique<cards::CardsController>(
          cards::CardsController::Pages{context.forms.cards(), context.forms.config2(),
                                        context.forms.options(), context.forms.debug(),
                                        context.forms.readers(), context.forms.frame()},
          *context_)),
      grid_(std::make_unique<cards::CardGridController>(
          cards::CardGridController::Pages{context.forms.cards(), context.forms.readers(),
                                           context.forms.frame()},
          *context_)),
      config_(std::make_unique<cards::ConfigCardsController>(
          cards::ConfigCardsController::Pages{context.forms.cards(), context.forms.readers()}, *context_,
          *grid_))
{
    // Each connection uses the emitting object as its context, so it is dropped when that object
    // is destroyed with the area. The lambdas keep references to the window's port, the main memo
    // and the mediator, so those must outlive this area.
    cards::CardsContext* s = context_.get();
    cards::CardsController* c = controller_.get();
    WindowPort& port = context.port;
    ConsoleMediator& actions = context.actions;
    QObject::connect(s, &cards::CardsContext::debugLine, s, [&port](const QString& t) { port.logDebug(t); });
    QObject::connect(s, &cards::CardsContext::statusLine, s,
                     [&port](const QString& t) { port.showStatus(t); });
    QObject::connect(s, &cards::CardsContext::mainMemoLine, s,
                     [&mainMemo](const QString& t) { mainMemo.appendMainMemoLine(t); });
    // The alert struct is unpacked field by field into the port's six-argument call.
    QObject::connect(s, &cards::CardsContext::desktopAlert, s, [&port](const pages::DesktopAlert& a) {
        port.showDesktopAlert(a.header, a.text, a.colour, a.seconds, a.position, a.count);
    });
    // "ok+aff" and "nok+aff": the screen message with its text and background.
    QObject::connect(c, &cards::CardsController::screenMessageRequested, c,
                     [&actions](const QString& text, int backgroundItem) {
                         actions.showCardMessage(text, backgroundItem);
                     });
    // Playing the list is left to the mediator, so this area never reaches the area that owns the
    // list.
    QObject::connect(c, &cards::CardsController::playListRequested, c, [&actions] { actions.runPlayList(); });
}

// Defined here rather than in the header because the controller types are complete only here, and
// each unique_ptr needs the full type to delete it.
CardsArea::~CardsArea() = default;
