#pragma once

// The controller of the card-memory grid: the card image, the grid dialog
// TfrmCCGrid that shows it, the whole-card read and write, the fills and the
// dump files. The dialog's configuration-card buttons belong to the
// configuration cards controller, told when the dialog is made.

#include "cards/card_grid_dialog.h"
#include "cards/card_memory.h"

#include <QObject>
#include <QPointer>

#include <optional>

namespace Ui
{
class CardsPage;
class ReadersPanel;
class MainWindowFrame;
} // namespace Ui

namespace cards
{

class CardsContext;

class CardGridController : public QObject
{
    Q_OBJECT
public:
    // The main window's forms whose widgets the controller uses.
    struct Pages {
        Ui::CardsPage& cards;       // "Grille" and "Créer carte"
        Ui::ReadersPanel& readers;  // the progress bars
        Ui::MainWindowFrame& frame; // the tab's page, owner of the dialog
    };

    CardGridController(const Pages& forms, CardsContext& context, QObject* parent = nullptr);
    ~CardGridController() override;

    // Shows the grid dialog, made on first use.
    TfrmCCGrid* bAffGrilleClick();
    void CardImageToGrid();
    void ClearCardImage();
    void ClearCardGrid();
    void bReadFullCardClick();
    void bWriteFullCardClick();
    void FillGrid(int kind);  // 0 "fill 00", 1 "fill FF", 2 "fill rnd"
    void fillArrayFromGrid(); // "fill array /g"
    void ShowChecksum();
    void saveGrid();
    void loadGrid();
    // Off while a whole-card job runs: its buttons and "Créer carte" wait.
    void setGridButtonsEnabled(bool on);

    [[nodiscard]] const CardMemory& cardImage() const { return image_; }
    [[nodiscard]] CardMemory& cardImage() { return image_; }
    [[nodiscard]] TfrmCCGrid* gridDialog() const { return grid_; }
    [[nodiscard]] bool gridLoop() const { return gridLoop_; }

signals:
    // The dialog was made: the configuration-card buttons are to be connected.
    void gridDialogMade(cards::TfrmCCGrid* dialog);
    // A whole card was read into the image and the grid.
    void wholeCardRead();

private:
    [[nodiscard]] std::optional<QString> askDumpPath(const QString& title);

    Pages pages_;
    CardsContext& context_;
    CardMemory image_{};
    QPointer<TfrmCCGrid> grid_;
    bool gridLoop_ = false;
};

} // namespace cards
