#pragma once

// The cards area of the window: the tab "Carte Client/Admin", the encoding
// panel of "Config2", the card items of the reader menu and the card events
// the dispatcher hands on, run by the cards controller; the card-memory grid
// and the configuration and administrator cards, by controllers of their own.

#include <memory>

struct AreaContext;
class MainMemoLines;

namespace cards
{
class CardGridController;
class CardsContext;
class CardsController;
class ConfigCardsController;
} // namespace cards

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
    [[nodiscard]] cards::CardGridController& grid() { return *grid_; }
    [[nodiscard]] cards::ConfigCardsController& config() { return *config_; }

private:
    std::unique_ptr<platform::Prompter> prompter_; // asks through the window's prompter
    std::unique_ptr<cards::CardsContext> context_; // what the three controllers share
    std::unique_ptr<cards::CardsController> controller_;
    std::unique_ptr<cards::CardGridController> grid_;
    std::unique_ptr<cards::ConfigCardsController> config_;
};
