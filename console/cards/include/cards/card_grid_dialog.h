#pragma once

// TfrmCCGrid: the card memory as a 16 x 16 grid of hex bytes, with the
// buttons of the whole-card read and write, the fills and the dump files.
// The card-grid controller drives it; the dialog only shows.

#include "cards/card_memory.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QToolButton;
class QAction;

namespace cards
{

class TfrmCCGrid : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmCCGrid(QWidget* owner = nullptr);

    [[nodiscard]] CardGrid grid() const;
    void setGrid(const CardGrid& grid);

    QTableWidget* sgCardMem = nullptr;
    QPushButton* bReadFullCard = nullptr;  // "Lire carte"
    QPushButton* bWriteFullCard = nullptr; // "Ecrire carte"
    QPushButton* bFillGrid = nullptr;      // "fillgrid"
    QPushButton* bInitGrid = nullptr;      // "init grid"
    QPushButton* bInitArray = nullptr;     // "init array"
    QPushButton* bFillArrayC = nullptr;    // "fill array /c"
    QPushButton* bUseArray = nullptr;      // "use array"
    QPushButton* bMajGrille = nullptr;     // "maj grille"
    QPushButton* bEcrireCarte = nullptr;   // "ecrire carte"
    QPushButton* bFillArrayG = nullptr;    // "fill array /g"
    QToolButton* bSpecial = nullptr;       // "Spécial"
    QAction* aSave = nullptr;
    QAction* aLoad = nullptr;
    QAction* aFill00 = nullptr;
    QAction* aFillFF = nullptr;
    QAction* aFillRnd = nullptr;
    QLabel* lTimer = nullptr;
    QLabel* Label3 = nullptr; // "Chk"
    QLabel* lSignature = nullptr;
    QLabel* lChkConfig = nullptr;
    QLabel* lTEA = nullptr;
    QPlainTextEdit* mTEALog = nullptr;
};

} // namespace cards
