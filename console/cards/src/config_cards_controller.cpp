// The configuration and administrator cards.
#include "cards/config_cards_controller.h"

#include "cards/card_grid_controller.h"
#include "cards/card_jobs.h"
#include "cards/cards_context.h"

#include "platform/prompter.h"

#include "ui_cards_page.h"
#include "ui_readers_panel.h"

#include <QGroupBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSpinBox>

namespace cards
{

// The page button, the three admin buttons (each passing itself to the shared handler), the type
// radios and the grid's signals all come here. A whole-card read is copied straight into the form.
ConfigCardsController::ConfigCardsController(const Pages& forms, CardsContext& context,
                                             CardGridController& grid, QObject* parent)
    : QObject(parent), pages_(forms), context_(context), grid_(grid)
{
    connect(pages_.cards.bCarteConfig, &QPushButton::clicked, this,
            actions::UserCommand(&context_, "créer carte", this, &ConfigCardsController::bCarteConfigClick));
    for (QPushButton* b : {pages_.cards.bDoucheAdm, pages_.cards.bPlacardAdm, pages_.cards.bArmoireAdm})
        connect(b, &QPushButton::clicked, this,
                actions::UserCommand(&context_, "carte admin", [this, b] { bDoucheAdmClick(b); }));
    for (QRadioButton* b : pages_.cards.rgCCType->findChildren<QRadioButton*>())
        connect(b, &QRadioButton::clicked, this, [this, b] { rgCCTypeClick(ItemIndex(b)); });
    connect(&grid_, &CardGridController::gridDialogMade, this, &ConfigCardsController::connectGridDialog);
    connect(&grid_, &CardGridController::wholeCardRead, this, &ConfigCardsController::ConfigCardToForm);
}

void ConfigCardsController::connectGridDialog(TfrmCCGrid* dialog)
{
    // Without the card's serial the configuration card is built from a read of the card.
    connect(dialog->bFillArrayC, &QPushButton::clicked, this,
            actions::UserCommand(&context_, "fill array", [this] {
                // Builds the image without writing (Write::None), and shows the checksum only when
                // the build finished.
                if (FormToConfigCard())
                    grid_.ShowChecksum();
            }));
    connect(dialog->bUseArray, &QPushButton::clicked, this, &ConfigCardsController::ConfigCardToForm);
    connect(dialog->bMajGrille, &QPushButton::clicked, this,
            actions::UserCommand(&context_, "maj grille", [this] {
                // The grid is cleared first and the checksum shown even when the build failed, so
                // a stale grid never stays on screen.
                grid_.ClearCardGrid();
                if (FormToConfigCard())
                    grid_.CardImageToGrid();
                grid_.ShowChecksum();
            }));
    connect(dialog->bEcrireCarte, &QPushButton::clicked, this,
            actions::UserCommand(&context_, "ecrire carte", this, &ConfigCardsController::bCarteConfigClick));
}

CheckGroupAccess ConfigCardsController::configGroup() const
{
    return CheckGroupAccess(pages_.cards.cbxgCCConfig);
}

ConfigCardForm ConfigCardsController::configForm() const
{
    ConfigCardForm f;
    f.readerNumber = pages_.cards.eCCNumLectr->value();
    // When no radio is checked, application and type keep the form's defaults.
    if (RadioIndex(pages_.cards.rgCCAppli) >= 0)
        f.application = RadioIndex(pages_.cards.rgCCAppli);
    f.mappingVersion = pages_.cards.eCCVerMapp->value();
    if (RadioIndex(pages_.cards.rgCCType) >= 0)
        f.type = RadioIndex(pages_.cards.rgCCType);
    f.cardVersion = pages_.cards.eCCVerCard->value();
    f.centre = CentreCode(pages_.cards);
    const CheckGroupAccess group = configGroup();
    for (int i = 0; i < 16; ++i)
        if (group.itemChecked(i))
            f.configBits |= quint16(1u << i);
    f.points = pages_.cards.ePoints->value();
    f.releaseMinutes = pages_.cards.eCCLibAuto->value();
    return f;
}

bool ConfigCardsController::FormToConfigCard()
{
    // Builds into the grid's own image without writing or beeping.
    ConfigCardJob job(configForm(), grid_.cardImage(), context_.signingKey(), ConfigCardJob::Write::None,
                      false);
    context_.run(job);
    if (job.noCard())
        context_.warnNoCard();
    // A missing card is warned about, but only a finished job changes the form.
    if (job.state() != pages::Operation::State::Done)
        return false;
    // The job may have changed the reader number (0 becomes 0xFFFF for type 0), so it is shown
    // back.
    pages_.cards.eCCNumLectr->setValue(job.form.readerNumber);
    // The TEA log is set only when a grid dialog exists.
    if (TfrmCCGrid* dialog = grid_.gridDialog())
        dialog->mTEALog->setPlainText(job.teaLog.join(QStringLiteral("\r\n")));
    return true;
}

void ConfigCardsController::ConfigCardToForm()
{
    // Only regions whose checks passed overwrite the fields; the others keep what the form held.
    const ConfigCardRead r = cards::ConfigCardToForm(grid_.cardImage());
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
    SetCentreCode(pages_.cards, r.main->centre);
    CheckGroupAccess group = configGroup();
    for (int i = 0; i < 16; ++i)
        group.setItemChecked(i, (r.main->configBits >> i) & 1);
    pages_.cards.ePoints->setValue(r.main->points);
}

void ConfigCardsController::bCarteConfigClick()
{
    // Nothing is done while the grid loop runs or when no card is present.
    if (grid_.gridLoop() || !context_.CheckCardPresent(true))
        return;
    grid_.bAffGrilleClick();
    grid_.ClearCardImage();
    grid_.ClearCardGrid();
    grid_.setGridButtonsEnabled(false);
    // The guard re-enables the grid buttons on every return, including the no-card one below.
    const auto enable = qScopeGuard([this] { grid_.setGridButtonsEnabled(true); });
    ConfigCardJob job(configForm(), grid_.cardImage(), context_.signingKey(), ConfigCardJob::Write::WholeCard,
                      context_.beep());
    // The progress bar follows the job over kBlocks steps.
    context_.run(job, pages_.readers.JvSpecialProgress2, kBlocks);
    if (job.noCard()) {
        context_.warnNoCard();
        // The image and grid stay cleared.
        return;
    }
    pages_.cards.eCCNumLectr->setValue(job.form.readerNumber);
    grid_.gridDialog()->mTEALog->setPlainText(job.teaLog.join(QStringLiteral("\r\n")));
    grid_.CardImageToGrid();
}

void ConfigCardsController::bDoucheAdmClick(QPushButton* button)
{
    if (!button)
        return;
    // The button stays disabled during the job, and the guard re-enables it on every path.
    button->setEnabled(false);
    const auto enable = qScopeGuard([button] { button->setEnabled(true); });
    // The current centre code is proposed as the PIN.
    const QString proposal = CentreCode(pages_.cards);
    platform::Prompter* prompter = context_.prompter();
    // Gives no value only when there is no prompter; otherwise it asks again until the answer is
    // four digits. If the proposal is not four digits, cancelling asks again.
    auto askPin = [prompter, proposal]() -> std::optional<QString> {
        if (!prompter)
            return std::nullopt;
        // A cancelled box gives the proposed code; the question comes back
        // until the code is four digits.
        for (;;) {
            const auto answer =
                prompter->input(QStringLiteral("carte admin"), QStringLiteral("code pin:"), proposal);
            if (auto pin = ParseAdminPin(answer.value_or(proposal)))
                return pin;
        }
    };
    // The button's text becomes the card's caption.
    AdminCardJob job(button->text(), askPin, context_.beep());
    context_.run(job);
    if (job.noCard())
        context_.warnNoCard();
}

void ConfigCardsController::rgCCTypeClick(int item)
{
    // Overwrites any reader number and release time typed before.
    const TypeDefaults d = DefaultsForType(item);
    pages_.cards.eCCNumLectr->setValue(d.readerNumber);
    pages_.cards.eCCLibAuto->setValue(d.releaseMinutes);
}

} // namespace cards
