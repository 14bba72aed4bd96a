#pragma once

// The pages of the console's forms the cards controller is handed.

#include "cards/cards_controller.h"
#include "page_forms.h"

inline cards::CardsController::Pages CardsPages(PageForms& forms)
{
    Ui::TfPrincipale& ui = forms.ui;
    return {ui.cards(), ui.config2(), ui.options(), ui.debug(), ui.readers(), ui.frame()};
}
