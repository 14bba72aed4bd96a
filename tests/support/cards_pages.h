#pragma once

// The pages of the console's forms the card controllers are handed, and the
// three controllers with their shared context built over them as the cards
// area builds them.

#include "cards/card_grid_controller.h"
#include "cards/cards_context.h"
#include "cards/cards_controller.h"
#include "cards/config_cards_controller.h"
#include "page_forms.h"

inline cards::CardsController::Pages CardsPages(PageForms& forms)
{
    Ui::TfPrincipale& ui = forms.ui;
    return {ui.cards(), ui.config2(), ui.options(), ui.debug(), ui.readers(), ui.frame()};
}

inline cards::CardGridController::Pages CardGridPages(PageForms& forms)
{
    Ui::TfPrincipale& ui = forms.ui;
    return {ui.cards(), ui.readers(), ui.frame()};
}

inline cards::ConfigCardsController::Pages ConfigCardPages(PageForms& forms)
{
    Ui::TfPrincipale& ui = forms.ui;
    return {ui.cards(), ui.readers()};
}

struct CardControllers {
    CardControllers(PageForms& forms, pages::CommandSender& sender, platform::Prompter* prompter,
                    const SessionKey& key, actions::ConsoleActions* actions = nullptr)
        : context(sender, prompter, key, *forms.ui.cbBip, actions), cards(CardsPages(forms), context),
          grid(CardGridPages(forms), context), config(ConfigCardPages(forms), context, grid)
    {
    }

    cards::CardsContext context;
    cards::CardsController cards;
    cards::CardGridController grid;
    cards::ConfigCardsController config;
};
