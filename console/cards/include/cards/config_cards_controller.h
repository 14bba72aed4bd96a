#pragma once

// The controller of the configuration and administrator cards of the tab
// "Carte Client/Admin": the form's fields to and from the card image of the
// grid, "Créer carte", the administrator cards and the card type's defaults.

#include "cards/card_widgets.h"
#include "cards/config_card.h"

#include <QObject>

class QPushButton;

namespace Ui
{
class CardsPage;
class ReadersPanel;
} // namespace Ui

namespace cards
{

class CardGridController;
class CardsContext;
class TfrmCCGrid;

class ConfigCardsController : public QObject
{
    Q_OBJECT
public:
    // The main window's forms whose widgets the controller uses.
    struct Pages {
        Ui::CardsPage& cards;      // the configuration card's fields and buttons
        Ui::ReadersPanel& readers; // the progress bar of the write
    };

    // The card image is the grid's: "Créer carte" shows it in the grid dialog.
    ConfigCardsController(const Pages& forms, CardsContext& context, CardGridController& grid,
                          QObject* parent = nullptr);

    void bCarteConfigClick();
    // The form into the card image ("fill array /c"); false when it did not finish.
    bool FormToConfigCard();
    // The card image into the form ("use array").
    void ConfigCardToForm();
    void bDoucheAdmClick(QPushButton* button);
    void rgCCTypeClick(int item);

    [[nodiscard]] CheckGroupAccess configGroup() const;
    [[nodiscard]] ConfigCardForm configForm() const;

private:
    void connectGridDialog(TfrmCCGrid* dialog);

    Pages pages_;
    CardsContext& context_;
    CardGridController& grid_;
};

} // namespace cards
