// The card-memory grid: the image, the dialog, the whole-card jobs and the
// dump files.
#include "cards/card_grid_controller.h"

#include "cards/card_jobs.h"
#include "cards/cards_context.h"

#include "platform/desktop_alert.h"
#include "platform/prompter.h"
#include "platform/safe_file.h"

#include "ui_cards_page.h"
#include "ui_main_window.h"
#include "ui_readers_panel.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QStandardPaths>

namespace cards
{

namespace
{

constexpr quint32 kGrey = 0x808080;

// A null label is skipped; only the text colour of the label's palette changes.
void setColour(QLabel* label, quint32 colour)
{
    if (!label)
        return;
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, platform::ColourFromValue(colour));
    label->setPalette(p);
}

} // namespace

// Only the button that opens the grid is wired here; the dialog and its connections are made on
// first use.
CardGridController::CardGridController(const Pages& forms, CardsContext& context, QObject* parent)
    : QObject(parent), pages_(forms), context_(context)
{
    connect(pages_.cards.bAffGrille, &QPushButton::clicked, this, [this] { bAffGrilleClick(); });
}

CardGridController::~CardGridController()
{
    delete grid_;
}

// The dialog is made once, on the first call, and gridDialogMade is emitted that one time so other
// controllers can connect to it. Later calls show the same dialog.
TfrmCCGrid* CardGridController::bAffGrilleClick()
{
    if (!grid_) {
        grid_ = new TfrmCCGrid(pages_.frame.tsCarte->window());
        connect(grid_->bReadFullCard, &QPushButton::clicked, this,
                actions::UserCommand(&context_, "lire carte", this, &CardGridController::bReadFullCardClick));
        connect(
            grid_->bWriteFullCard, &QPushButton::clicked, this,
            actions::UserCommand(&context_, "écrire carte", this, &CardGridController::bWriteFullCardClick));
        connect(grid_->bFillGrid, &QPushButton::clicked, this, &CardGridController::CardImageToGrid);
        connect(grid_->bInitGrid, &QPushButton::clicked, this, &CardGridController::ClearCardGrid);
        connect(grid_->bInitArray, &QPushButton::clicked, this, &CardGridController::ClearCardImage);
        connect(grid_->bFillArrayG, &QPushButton::clicked, this, &CardGridController::fillArrayFromGrid);
        connect(grid_->aSave, &QAction::triggered, this, &CardGridController::saveGrid);
        connect(grid_->aLoad, &QAction::triggered, this, &CardGridController::loadGrid);
        connect(grid_->aFill00, &QAction::triggered, this, [this] { FillGrid(0); });
        connect(grid_->aFillFF, &QAction::triggered, this, [this] { FillGrid(1); });
        connect(grid_->aFillRnd, &QAction::triggered, this, [this] { FillGrid(2); });
        emit gridDialogMade(grid_);
    }
    grid_->show();
    return grid_;
}

// Edits a copy of the dialog's grid and sets it back; does nothing while there is no dialog.
void CardGridController::CardImageToGrid()
{
    if (!grid_)
        return;
    CardGrid g = grid_->grid();
    g.setImage(image_);
    grid_->setGrid(g);
}

// The image is cleared even with no dialog open; the three check labels go grey until the next
// check.
void CardGridController::ClearCardImage()
{
    image_ = {};
    if (grid_)
        for (QLabel* l : {grid_->lSignature, grid_->Label3, grid_->lChkConfig})
            setColour(l, kGrey);
}

void CardGridController::ClearCardGrid()
{
    if (grid_)
        grid_->setGrid(CardGrid());
}

void CardGridController::setGridButtonsEnabled(bool on)
{
    // gridLoop_ is the reverse of the buttons' state. The read and write handlers test it and
    // return, so a click that still reaches them during a job is dropped.
    gridLoop_ = !on;
    pages_.cards.bCarteConfig->setEnabled(on);
    if (grid_)
        for (QWidget* b :
             {static_cast<QWidget*>(grid_->bReadFullCard), static_cast<QWidget*>(grid_->bWriteFullCard),
              static_cast<QWidget*>(grid_->bEcrireCarte)})
            b->setEnabled(on);
}

void CardGridController::bReadFullCardClick()
{
    // A missing card is reported by CheckCardPresent itself, before anything is cleared.
    if (gridLoop_ || !context_.CheckCardPresent(true))
        return;
    ClearCardImage();
    ClearCardGrid();
    setGridButtonsEnabled(false);
    // The buttons come back on every exit from here, including an early one during the job.
    const auto enable = qScopeGuard([this] { setGridButtonsEnabled(true); });
    QElapsedTimer clock;
    clock.start();
    WholeCardReadJob job(image_, context_.beep(), true);
    context_.run(job, pages_.readers.JvSpecialProgress1, kBlocks);
    if (grid_)
        grid_->lTimer->setText(QString::number(clock.elapsed()) + QStringLiteral("ms"));
    // Each unread block is listed by address as "$" plus its cell text. The grid is still filled
    // with whatever was read.
    if (const QList<int> unread = job.unreadBlocks(); !unread.isEmpty()) {
        QStringList where;
        for (int a : unread)
            where << QStringLiteral("$") + CellText(static_cast<quint8>(a));
        const QString line = QStringLiteral("*lecture carte : blocs non lus ") + where.join(QLatin1Char(' '));
        context_.say(pages::DebugLine(line));
        context_.say(pages::StatusLine(line));
    }
    CardImageToGrid();
    emit wholeCardRead();
    // The checksum is shown only after wholeCardRead is emitted and the grid filled, so it
    // reflects the image just read.
    ShowChecksum();
}

void CardGridController::bWriteFullCardClick()
{
    if (gridLoop_ || !grid_)
        return;
    QString error;
    // The grid is checked before any job starts, and an invalid grid writes nothing to the card.
    // Card presence is not tested first; a job that finds no card triggers warnNoCard after the
    // run.
    const auto image = grid_->grid().image(&error);
    if (!image) {
        const QString text = QStringLiteral("Grille non valide, carte non écrite : ") + error;
        context_.say(pages::DebugLine(QStringLiteral("*") + text));
        if (context_.prompter())
            context_.prompter()->message(QString(), text, platform::Prompter::Icon::Error);
        return;
    }
    setGridButtonsEnabled(false);
    const auto enable = qScopeGuard([this] { setGridButtonsEnabled(true); });
    QElapsedTimer clock;
    clock.start();
    WholeCardWriteJob job(*image, context_.beep());
    context_.run(job, pages_.readers.JvSpecialProgress2, kBlocks);
    grid_->lTimer->setText(QString::number(clock.elapsed()) + QStringLiteral("ms"));
    if (job.noCard())
        context_.warnNoCard();
}

void CardGridController::FillGrid(int kind)
{
    if (!grid_)
        return;
    CardGrid g = grid_->grid();
    if (kind == 0)
        g.fill(0x00);
    else if (kind == 1)
        g.fill(0xFF);
    else
        g.fillRandom([] { return static_cast<quint8>(QRandomGenerator::global()->bounded(255)); });
    grid_->setGrid(g);
}

void CardGridController::fillArrayFromGrid()
{
    if (!grid_)
        return;
    QString error;
    const auto image = grid_->grid().image(&error);
    if (!image) {
        if (context_.prompter())
            context_.prompter()->message(QString(), QStringLiteral("Grille non valide : ") + error,
                                         platform::Prompter::Icon::Error);
        return;
    }
    // The image changes only when the grid is valid; on error the message box is the only sign.
    image_ = *image;
    ShowChecksum();
}

void CardGridController::ShowChecksum()
{
    if (!grid_)
        return;
    const BlockCheck check = cards::ShowChecksum(image_);
    grid_->Label3->setText(check.text);
    grid_->Label3->setToolTip(check.hint);
}

// A path comes back only when a dialog and a prompter exist, so saveGrid and loadGrid use both
// without checking again. The proposed name comes from the desktop folder and the current time.
std::optional<QString> CardGridController::askDumpPath(const QString& title)
{
    if (!grid_ || !context_.prompter())
        return std::nullopt;
    const QString desktop = context_.actions()
                                ? context_.actions()->desktopPath()
                                : QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    return context_.prompter()->input(title, QStringLiteral("path:"),
                                      DumpPath(desktop, QTime::currentTime()));
}

void CardGridController::saveGrid()
{
    const auto path = askDumpPath(QStringLiteral("Enregistrer grille"));
    if (!path)
        return;
    const platform::FileWrite saved = platform::SaveFileSafely(*path, grid_->grid().toText());
    if (!saved) {
        context_.prompter()->message(QString(), platform::SaveFailedText(*path, saved),
                                     platform::Prompter::Icon::Error);
        return;
    }
    context_.say(pages::DebugLine(QStringLiteral("-grille enregistrée ") + *path));
}

void CardGridController::loadGrid()
{
    const auto path = askDumpPath(QStringLiteral("Charger grille"));
    if (!path)
        return;
    QString error;
    // On success only the grid is replaced; the card image is left as it was until the grid is
    // copied into it.
    const std::optional<CardGrid> grid = LoadDumpFile(*path, &error);
    if (!grid) {
        context_.prompter()->message(QString(), error, platform::Prompter::Icon::Error);
        return;
    }
    grid_->setGrid(*grid);
    context_.say(pages::DebugLine(QStringLiteral("-grille chargée ") + *path));
}

} // namespace cards
