// The configuration and administrator cards and the card-memory grid.
#include "cards/cards_controller.h"

#include "cards/card_grid_dialog.h"

#include "platform/desktop_alert.h"
#include "platform/prompter.h"
#include "platform/safe_file.h"

#include "ui_cards_page.h"
#include "ui_main_window.h"
#include "ui_readers_panel.h"

#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSpinBox>
#include <QStandardPaths>

namespace cards
{

namespace
{

// The colour ClearCardImage gives to the signature, checksum and config-check labels.
constexpr quint32 kGrey = 0x808080;

void setColour(QLabel* label, quint32 colour)
{
    if (!label)
        return;
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, platform::ColourFromValue(colour));
    label->setPalette(p);
}

} // namespace

// The actions object's session key when one is set, otherwise the controller's own key_.
SessionKey CardsController::signingKey() const
{
    return actions_ ? actions_->sessionKey() : key_;
}

CheckGroupAccess CardsController::configGroup() const
{
    return CheckGroupAccess(pages_.cards.cbxgCCConfig);
}

// Collects the configuration-card fields from the page. Application and type keep the
// ConfigCardForm defaults when no radio button is checked. Checked item i of the config group sets
// bit i, so items 0 and 3 give 0x0009.
ConfigCardForm CardsController::configForm() const
{
    ConfigCardForm f;
    f.readerNumber = pages_.cards.eCCNumLectr->value();
    if (RadioIndex(pages_.cards.rgCCAppli) >= 0)
        f.application = RadioIndex(pages_.cards.rgCCAppli);
    f.mappingVersion = pages_.cards.eCCVerMapp->value();
    if (RadioIndex(pages_.cards.rgCCType) >= 0)
        f.type = RadioIndex(pages_.cards.rgCCType);
    f.cardVersion = pages_.cards.eCCVerCard->value();
    f.centre = centre();
    const CheckGroupAccess group = configGroup();
    for (int i = 0; i < 16; ++i)
        if (group.itemChecked(i))
            f.configBits |= quint16(1u << i);
    f.points = pages_.cards.ePoints->value();
    f.releaseMinutes = pages_.cards.eCCLibAuto->value();
    return f;
}

// Creates the grid dialog once, parented to the window that holds tsCarte, and connects its
// buttons only at that point, so later calls just show it again without duplicate connections.
TfrmCCGrid* CardsController::bAffGrilleClick()
{
    if (!grid_) {
        grid_ = new TfrmCCGrid(pages_.frame.tsCarte->window());
        connect(grid_->bReadFullCard, &QPushButton::clicked, this, &CardsController::bReadFullCardClick);
        connect(grid_->bWriteFullCard, &QPushButton::clicked, this, &CardsController::bWriteFullCardClick);
        connect(grid_->bFillGrid, &QPushButton::clicked, this, &CardsController::CardImageToGrid);
        connect(grid_->bInitGrid, &QPushButton::clicked, this, &CardsController::ClearCardGrid);
        connect(grid_->bInitArray, &QPushButton::clicked, this, &CardsController::ClearCardImage);
        // The checksum is shown only when the form could be turned into an image.
        connect(grid_->bFillArrayC, &QPushButton::clicked, this, [this] {
            if (FormToConfigCard())
                ShowChecksum();
        });
        connect(grid_->bUseArray, &QPushButton::clicked, this, &CardsController::ConfigCardToForm);
        // The grid is always cleared and the checksum always shown, but the grid is refilled only
        // when building the image succeeded.
        connect(grid_->bMajGrille, &QPushButton::clicked, this, [this] {
            ClearCardGrid();
            if (FormToConfigCard())
                CardImageToGrid();
            ShowChecksum();
        });
        connect(grid_->bEcrireCarte, &QPushButton::clicked, this, &CardsController::bCarteConfigClick);
        connect(grid_->bFillArrayG, &QPushButton::clicked, this, &CardsController::fillArrayFromGrid);
        connect(grid_->aSave, &QAction::triggered, this, &CardsController::saveGrid);
        connect(grid_->aLoad, &QAction::triggered, this, &CardsController::loadGrid);
        // FillGrid kinds: 0 fills with 0x00, 1 with 0xFF, and anything else with random bytes.
        connect(grid_->aFill00, &QAction::triggered, this, [this] { FillGrid(0); });
        connect(grid_->aFillFF, &QAction::triggered, this, [this] { FillGrid(1); });
        connect(grid_->aFillRnd, &QAction::triggered, this, [this] { FillGrid(2); });
    }
    grid_->show();
    return grid_;
}

// Runs ConfigCardJob on the page form, image_ and the signing key with Write::None. Returns false
// unless the job reached Done; only then are the job's reader number copied back to the page and
// its log put into the grid dialog, if that dialog is open.
bool CardsController::FormToConfigCard()
{
    ConfigCardJob job(configForm(), image_, signingKey(), ConfigCardJob::Write::None, false);
    run(job);
    if (job.noCard())
        warnNoCard();
    if (job.state() != pages::Operation::State::Done)
        return false;
    pages_.cards.eCCNumLectr->setValue(job.form.readerNumber);
    if (grid_)
        grid_->mTEALog->setPlainText(job.teaLog.join(QStringLiteral("\r\n")));
    return true;
}

void CardsController::ConfigCardToForm()
{
    // Decodes image_; the release minutes and reader number are applied even when the main part is
    // absent.
    const ConfigCardRead r = cards::ConfigCardToForm(image_);
    if (r.releaseMinutes)
        pages_.cards.eCCLibAuto->setValue(*r.releaseMinutes);
    if (r.readerNumber)
        pages_.cards.eCCNumLectr->setValue(*r.readerNumber);
    if (!r.main)
        return;
    if (r.main->application)
        SetRadioIndex(pages_.cards.rgCCAppli, *r.main->application);
    pages_.cards.eCCVerMapp->setValue(r.main->mappingVersion);
    if (r.main->type)
        SetRadioIndex(pages_.cards.rgCCType, *r.main->type);
    pages_.cards.eCCVerCard->setValue(r.main->cardVersion);
    setCentre(r.main->centre);
    CheckGroupAccess group = configGroup();
    // Bit i of configBits sets item i, the reverse of configForm.
    for (int i = 0; i < 16; ++i)
        group.setItemChecked(i, (r.main->configBits >> i) & 1);
    pages_.cards.ePoints->setValue(r.main->points);
}

// Takes the dialog's current grid, puts image_ into it and sets it back, so the dialog is updated
// through setGrid.
void CardsController::CardImageToGrid()
{
    if (!grid_)
        return;
    CardGrid g = grid_->grid();
    g.setImage(image_);
    grid_->setGrid(g);
}

void CardsController::ClearCardImage()
{
    image_ = {};
    if (grid_)
        for (QLabel* l : {grid_->lSignature, grid_->Label3, grid_->lChkConfig})
            setColour(l, kGrey);
}

void CardsController::ClearCardGrid()
{
    if (grid_)
        grid_->setGrid(CardGrid());
}

// gridLoop_ is true while the buttons are disabled. bReadFullCardClick, bWriteFullCardClick and
// bCarteConfigClick return at once while it is set, which keeps a second long run from starting
// inside the first.
void CardsController::setGridButtonsEnabled(bool on)
{
    gridLoop_ = !on;
    pages_.cards.bCarteConfig->setEnabled(on);
    if (grid_)
        for (QWidget* b :
             {static_cast<QWidget*>(grid_->bReadFullCard), static_cast<QWidget*>(grid_->bWriteFullCard),
              static_cast<QWidget*>(grid_->bEcrireCarte)})
            b->setEnabled(on);
}

// Image and grid are cleared before the read, so a missing card leaves both empty. The elapsed
// time is shown even when no card answered; on success the grid, the form and the checksum are
// refreshed from image_.
void CardsController::bReadFullCardClick()
{
    if (gridLoop_ || !CheckCardPresent(true))
        return;
    ClearCardImage();
    ClearCardGrid();
    setGridButtonsEnabled(false);
    const auto enable = qScopeGuard([this] { setGridButtonsEnabled(true); });
    QElapsedTimer clock;
    clock.start();
    WholeCardReadJob job(image_, beep());
    run(job, pages_.readers.JvSpecialProgress1, kBlocks);
    if (grid_)
        grid_->lTimer->setText(QString::number(clock.elapsed()) + QStringLiteral("ms"));
    if (job.noCard()) {
        warnNoCard();
        return;
    }
    CardImageToGrid();
    ConfigCardToForm();
    ShowChecksum();
}

// The grid is converted first; an invalid grid is reported with the converter's error and nothing
// is written. The write reports on the second progress bar.
void CardsController::bWriteFullCardClick()
{
    if (gridLoop_ || !grid_)
        return;
    QString error;
    const auto image = grid_->grid().image(&error);
    if (!image) {
        const QString text = QStringLiteral("Grille non valide, carte non écrite : ") + error;
        emit debugLine(QStringLiteral("*") + text);
        if (prompter_)
            prompter_->message(QString(), text, platform::Prompter::Icon::Error);
        return;
    }
    setGridButtonsEnabled(false);
    const auto enable = qScopeGuard([this] { setGridButtonsEnabled(true); });
    QElapsedTimer clock;
    clock.start();
    WholeCardWriteJob job(*image, beep());
    run(job, pages_.readers.JvSpecialProgress2, kBlocks);
    grid_->lTimer->setText(QString::number(clock.elapsed()) + QStringLiteral("ms"));
    if (job.noCard())
        warnNoCard();
}

void CardsController::bCarteConfigClick()
{
    if (gridLoop_ || !CheckCardPresent(true))
        return;
    // Opens the grid dialog first, which also makes grid_ non-null for the log written below.
    bAffGrilleClick();
    ClearCardImage();
    ClearCardGrid();
    setGridButtonsEnabled(false);
    const auto enable = qScopeGuard([this] { setGridButtonsEnabled(true); });
    // Unlike FormToConfigCard, this job writes the whole card and reports on the second progress
    // bar.
    ConfigCardJob job(configForm(), image_, signingKey(), ConfigCardJob::Write::WholeCard, beep());
    run(job, pages_.readers.JvSpecialProgress2, kBlocks);
    if (job.noCard()) {
        warnNoCard();
        return;
    }
    pages_.cards.eCCNumLectr->setValue(job.form.readerNumber);
    grid_->mTEALog->setPlainText(job.teaLog.join(QStringLiteral("\r\n")));
    CardImageToGrid();
}

void CardsController::FillGrid(int kind)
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

void CardsController::fillArrayFromGrid()
{
    if (!grid_)
        return;
    QString error;
    // image_ is replaced only when the grid converts without an error.
    const auto image = grid_->grid().image(&error);
    if (!image) {
        if (prompter_)
            prompter_->message(QString(), QStringLiteral("Grille non valide : ") + error,
                               platform::Prompter::Icon::Error);
        return;
    }
    image_ = *image;
    ShowChecksum();
}

void CardsController::ShowChecksum()
{
    if (!grid_)
        return;
    const BlockCheck check = cards::ShowChecksum(image_);
    grid_->Label3->setText(check.text);
    grid_->Label3->setToolTip(check.hint);
}

// Returns nothing when there is no grid dialog or no prompter, so saveGrid and loadGrid can use
// grid_ and prompter_ once a path comes back. The proposed path is built from the desktop folder
// and the current time.
std::optional<QString> CardsController::askDumpPath(const QString& title)
{
    if (!grid_ || !prompter_)
        return std::nullopt;
    const QString desktop = actions_ ? actions_->desktopPath()
                                     : QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    return prompter_->input(title, QStringLiteral("path:"), DumpPath(desktop, QTime::currentTime()));
}

void CardsController::saveGrid()
{
    const auto path = askDumpPath(QStringLiteral("Enregistrer grille"));
    if (!path)
        return;
    // When SaveFileSafely returns false, the path is shown in an error box and the debug line is
    // skipped.
    if (!platform::SaveFileSafely(*path, grid_->grid().toText())) {
        prompter_->message(QString(), QStringLiteral("Enregistrement impossible : ") + *path,
                           platform::Prompter::Icon::Error);
        return;
    }
    emit debugLine(QStringLiteral("-grille enregistrée ") + *path);
}

void CardsController::loadGrid()
{
    const auto path = askDumpPath(QStringLiteral("Charger grille"));
    if (!path)
        return;
    QFile file(*path);
    // The message for an unreadable file is set first; LoadDump can replace it with its own error.
    QString error = QStringLiteral("Lecture impossible : ") + *path;
    std::optional<CardGrid> grid;
    if (file.open(QIODevice::ReadOnly))
        grid = LoadDump(file.read(kMaxDumpFile + 1), &error);
    if (!grid) {
        prompter_->message(QString(), error, platform::Prompter::Icon::Error);
        return;
    }
    grid_->setGrid(*grid);
    emit debugLine(QStringLiteral("-grille chargée ") + *path);
}

// The button is disabled during the job and enabled again by the guard on every exit. The job gets
// the button's text and a PIN callback that proposes the centre code and asks again until
// ParseAdminPin accepts the answer; cancelling, or having no prompter, gives an empty result.
void CardsController::bDoucheAdmClick(QPushButton* button)
{
    if (!button)
        return;
    button->setEnabled(false);
    const auto enable = qScopeGuard([button] { button->setEnabled(true); });
    const QString proposal = centre();
    auto askPin = [this, proposal]() -> std::optional<QString> {
        if (!prompter_)
            return std::nullopt;
        for (;;) {
            const auto answer =
                prompter_->input(QStringLiteral("carte admin"), QStringLiteral("code pin:"), proposal);
            if (!answer)
                return std::nullopt;
            if (auto pin = ParseAdminPin(*answer))
                return pin;
        }
    };
    AdminCardJob job(button->text(), askPin, beep());
    run(job);
    if (job.noCard())
        warnNoCard();
}

// Choosing a configuration type resets the reader number and the release minutes to that type's
// defaults, overwriting whatever was typed.
void CardsController::rgCCTypeClick(int item)
{
    const TypeDefaults d = DefaultsForType(item);
    pages_.cards.eCCNumLectr->setValue(d.readerNumber);
    pages_.cards.eCCLibAuto->setValue(d.releaseMinutes);
}
} // namespace cards
