/*
 * Builds a modeless dialog whose table shows card memory as hex text, with a header row and a
 * header column around data cells that hold 16 bytes per row, and with the configuration range
 * tinted. The constructor creates every cell item once, so grid() and setGrid() can later read and
 * write item text directly. These two methods copy between the table and a CardGrid, whose cell
 * accessors take the column before the row. Buttons, the popup-menu actions, the labels and the
 * log box are created here and kept in members. The constructor ends by loading a default
 * CardGrid, so headers and zero cells appear at once.
 */
#include "cards/card_grid_dialog.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace cards
{

namespace
{

// Card bytes 0x30-0x43 are the configuration card's: painted apart.
bool configByte(int address)
{
    // Both bounds are inclusive, so the range is 20 bytes: all of row 0x30 plus the first four
    // bytes of row 0x40.
    return address >= 0x30 && address <= 0x43;
}

// Each helper gives its widget a Qt object name, which name lookups such as findChild rely on.
QPushButton* button(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

// The hidden flag lets the constructor create labels that start out invisible.
QLabel* label(QWidget* parent, const char* name, const QString& text, bool hidden = false)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setVisible(!hidden);
    return l;
}

} // namespace

TfrmCCGrid::TfrmCCGrid(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmCCGrid"));
    setWindowTitle(QStringLiteral("Carte complète"));
    setModal(false);

    // The built-in headers are hidden because row 0 and column 0 carry the address headers as
    // ordinary items.
    sgCardMem = new QTableWidget(kGridSide, kGridSide, this);
    sgCardMem->setObjectName(QStringLiteral("sgCardMem"));
    sgCardMem->horizontalHeader()->hide();
    sgCardMem->verticalHeader()->hide();
    sgCardMem->horizontalHeader()->setDefaultSectionSize(34);
    sgCardMem->verticalHeader()->setDefaultSectionSize(20);
    for (int r = 0; r < kGridSide; ++r)
        for (int c = 0; c < kGridSide; ++c) {
            auto* item = new QTableWidgetItem;
            // Header cells are only enabled, so they cannot be selected or edited, and they take
            // the button colour to stand apart from data.
            if (r == 0 || c == 0) {
                item->setFlags(Qt::ItemIsEnabled);
                item->setBackground(palette().button());
            } else if (configByte((r - 1) * 16 + (c - 1))) {
                // The data cell at row r and column c is byte (r-1)*16+(c-1). For example, row 4,
                // column 1 is byte 0x30, the first tinted cell.
                item->setBackground(QColor(0xC0, 0xDC, 0xC0));
                item->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
            }
            // Every cell receives an item here, which grid() and setGrid() depend on when they
            // dereference item(r, c).
            sgCardMem->setItem(r, c, item);
        }

    bReadFullCard = button(this, "bReadFullCard", QStringLiteral("Lire carte"));
    bWriteFullCard = button(this, "bWriteFullCard", QStringLiteral("Ecrire carte"));
    bFillGrid = button(this, "bFillGrid", QStringLiteral("fillgrid"));
    bInitGrid = button(this, "bInitGrid", QStringLiteral("init grid"));
    bInitArray = button(this, "bInitArray", QStringLiteral("init array"));
    bFillArrayC = button(this, "bFillArrayC", QStringLiteral("fill array /c"));
    bUseArray = button(this, "bUseArray", QStringLiteral("use array"));
    bMajGrille = button(this, "bMajGrille", QStringLiteral("maj grille"));
    bEcrireCarte = button(this, "bEcrireCarte", QStringLiteral("ecrire carte"));
    bEcrireCarte->setToolTip(QStringLiteral("ecriture rapide carte ($30-$4F)"));
    bFillArrayG = button(this, "bFillArrayG", QStringLiteral("fill array /g"));

    bSpecial = new QToolButton(this);
    bSpecial->setObjectName(QStringLiteral("bSpecial"));
    bSpecial->setText(QStringLiteral("Spécial"));
    // With InstantPopup, a click opens the menu at once, and the button itself triggers nothing.
    bSpecial->setPopupMode(QToolButton::InstantPopup);
    // The menu is parented to the tool button, so it is destroyed with the button.
    auto* menu = new QMenu(bSpecial);
    aSave = menu->addAction(QStringLiteral("save"));
    aLoad = menu->addAction(QStringLiteral("load"));
    aFill00 = menu->addAction(QStringLiteral("fill 00"));
    aFillFF = menu->addAction(QStringLiteral("fill FF"));
    aFillRnd = menu->addAction(QStringLiteral("fill rnd"));
    bSpecial->setMenu(menu);

    lTimer = label(this, "lTimer", QString());
    Label3 = label(this, "Label3", QStringLiteral("Chk"));
    // The signature, config-check and TEA labels and the TEA log all start hidden.
    lSignature = label(this, "lSignature", QStringLiteral("Signature"), true);
    lChkConfig = label(this, "lChkConfig", QStringLiteral("Chk Config"), true);
    lTEA = label(this, "lTEA", QStringLiteral("TEA:"), true);
    mTEALog = new QPlainTextEdit(this);
    mTEALog->setObjectName(QStringLiteral("mTEALog"));
    mTEALog->setReadOnly(true);
    mTEALog->hide();

    auto* buttons = new QGridLayout;
    const QList<QWidget*> order = {bReadFullCard, bWriteFullCard, bFillGrid, bInitGrid,
                                   bInitArray,    bFillArrayC,    bUseArray, bMajGrille,
                                   bEcrireCarte,  bFillArrayG,    bSpecial};
    // Six widgets go on each layout row. Index 7 (bMajGrille) lands at row 1, column 1, and the
    // eleven widgets fill two rows.
    for (int i = 0; i < order.size(); ++i)
        buttons->addWidget(order[i], i / 6, i % 6);
    auto* labels = new QHBoxLayout;
    labels->addWidget(new QLabel(QStringLiteral("Carte complète"), this));
    for (QWidget* w :
         {static_cast<QWidget*>(lTimer), static_cast<QWidget*>(Label3), static_cast<QWidget*>(lSignature),
          static_cast<QWidget*>(lChkConfig), static_cast<QWidget*>(lTEA)})
        labels->addWidget(w);
    labels->addStretch();
    auto* layout = new QVBoxLayout(this);
    // Stretch factor 1 gives the table any extra height when the dialog is resized.
    layout->addWidget(sgCardMem, 1);
    layout->addLayout(labels);
    layout->addLayout(buttons);
    layout->addWidget(mTEALog);
    resize(640, 480);
    // A default CardGrid writes "$XX" headers into row 0 and column 0 and "0" into every data
    // cell.
    setGrid(CardGrid());
}

CardGrid TfrmCCGrid::grid() const
{
    CardGrid g;
    // Only data cells are read. The headers of the returned grid come from its own construction,
    // not from the table.
    for (int r = 1; r < kGridSide; ++r)
        for (int c = 1; c < kGridSide; ++c)
            g.setCell(c, r, sgCardMem->item(r, c)->text());
    return g;
}

void TfrmCCGrid::setGrid(const CardGrid& grid)
{
    // Unlike grid(), this copies the header cells as well, so the table's headers always mirror
    // the grid's.
    for (int r = 0; r < kGridSide; ++r)
        for (int c = 0; c < kGridSide; ++c)
            sgCardMem->item(r, c)->setText(grid.cell(c, r));
}

} // namespace cards
