#pragma once

// The cards area of the window: the tab "Carte Client/Admin", the encoding
// panel of "Config2", the card items of the reader menu and the card events
// the dispatcher hands on, all run by the cards controller.

#include <memory>

struct AreaContext;
class MainMemoLines;

namespace cards
{
class CardsController;
}

namespace platform
{
class Prompter;
}

class CardsArea final
{
public:
    CardsArea(const AreaContext& context, MainMemoLines& mainMemo);
    ~CardsArea();
    CardsArea(const CardsArea&) = delete;
    CardsArea& operator=(const CardsArea&) = delete;

    [[nodiscard]] cards::CardsController& controller() { return *controller_; }

private:
    std::unique_ptr<platform::Prompter> prompter_; // asks through the window's prompter
    std::unique_ptr<cards::CardsController> controller_;
};
