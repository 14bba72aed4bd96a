#include "readertools/card_test_group.h"

#include "controls/ctl_led.h"
#include "pages/config_writes.h"
#include "platform/prompter.h"

#include "ui_cards_page.h"
#include "ui_options_page.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QLayout>

namespace readertools
{

namespace
{

constexpr int kGridSize = 16;
constexpr int kLongRun = 20;
constexpr int kStopPauseMs = 250;
constexpr int kFailedWritePauseMs = 1000;
constexpr int kGridShownPauseMs = 50;
const QPoint kGridPlace(140, 70);

QColor FromBgr(quint32 bgr)
{
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

} // namespace

// The run as the sender sees it: tells the steps left before each step; each
// read is judged by its own reply's data.
class CardTestGroup::Run final : public pages::Operation
{
public:
    Run(CardRwTest& job, CardTestGroup& group) : job_(job), group_(group) {}

    std::optional<pages::OperationStep> next() override
    {
        std::optional<pages::OperationStep> step = job_.next();
        if (!step) {
            if (job_.state() == State::Failed)
                fail(job_.errorText());
            else
                finish();
            return std::nullopt;
        }
        start();
        emit group_.stepsLeft(job_.remaining());
        return step;
    }
    void onResult(const pages::CommandResult& result) override { job_.onResult(result); }
    void cancel() override
    {
        job_.cancel();
        fail(QString());
    }

private:
    CardRwTest& job_;
    CardTestGroup& group_;
};

CardTestGroup::CardTestGroup(Ui::CardsPage& cards, Ui::OptionsPage& options, pages::CommandSender& sender,
                             platform::Prompter& prompter, QObject* parent)
    : ToolController(sender, prompter, parent), cards_(cards), options_(options)
{
    cards_.eNBRW->setRange(1, 65535);
    cards_.rwGrid->setRowCount(kGridSize);
    cards_.rwGrid->setColumnCount(kGridSize);
    for (TCTLLEDLabel* counter : {cards_.cWOk, cards_.cWErr, cards_.cROk, cards_.cRErr}) {
        counter->SetStyle(TCTLLEDCustomLabel::lsInteger);
        counter->SetDigits(3);
    }
    connect(cards_.bTestRW, &QPushButton::clicked, this, &CardTestGroup::bTestRWClick);
    RepaintTestCounters();
}

void CardTestGroup::bTestRWClick()
{
    if (job_) {
        StopCardTests();
        return;
    }
    // Starting a run is a command to the reader; stopping one is not.
    if (refusedDuringUpdate(QStringLiteral("tests R/W")))
        return;
    if (!send(pages::CardPresentCommand()).ok) {
        prompter_.message(QString(), QStringLiteral("Aucune carte présente"),
                          platform::Prompter::Icon::Warning);
        return;
    }
    // Asked before the options are touched, so that "Annuler" leaves them as they were.
    const int pairs = cards_.eNBRW->value();
    if (pairs > kLongRun) {
        if (!prompter_.confirm(QStringLiteral("Confirmation"),
                               QStringLiteral("Lancer %1 tests ?").arg(pairs)))
            return;
        emit longRunConfirmed();
        QCoreApplication::processEvents();
    }
    options_.cbVersionAuto->setChecked(false);
    options_.rgGache_0->setChecked(true); // strike "aucune"

    const int highest =
        cards_.GroupBox7->property("tag").isValid() ? cards_.GroupBox7->property("tag").toInt() : 255;
    QRandomGenerator rng =
        seed_ ? QRandomGenerator(*seed_) : QRandomGenerator(QRandomGenerator::global()->generate());
    CardRwTest job(pairs, highest, cards_.cbStopFail->isChecked(), rng,
                   [this](const CardTestEvent& event) { onEvent(event); });
    Run run(job, *this);
    job_ = &run;
    cards_.bTestRW->setProperty("tag", 1);
    counters_ = {};
    ShowTestGrid();
    RepaintTestCounters();
    sender_.run(run);
    if (job.stoppedOnFailedWrite())
        pause(kFailedWritePauseMs);
    job_ = nullptr;
    emit stepsLeft(-1);
    StopCardTests();
}

void CardTestGroup::testCompare(const QByteArray&)
{
    // The run compares a read with its command's own reply, never with
    // another one the dispatcher hands over.
}

void CardTestGroup::testsEnded()
{
    // Card replies outside a run leave the operator's options alone.
    if (job_)
        StopCardTests();
}

void CardTestGroup::StopCardTests()
{
    if (job_) {
        // The run in progress ends before its next step.
        job_->cancel();
        return;
    }
    cards_.bTestRW->setProperty("tag", 0);
    cards_.rwGrid->setVisible(false);
    pause(kStopPauseMs);
    options_.rgGache_1->setChecked(true); // strike "ok"
    options_.cbVersionAuto->setChecked(true);
}

void CardTestGroup::ShowTestGrid()
{
    // The grid floats over its page at a fixed place, whatever the page's layout.
    QTableWidget& grid = *cards_.rwGrid;
    if (QWidget* page = grid.parentWidget(); page && page->layout() && page->layout()->indexOf(&grid) >= 0)
        page->layout()->removeWidget(&grid);
    const int frame = 2 * grid.frameWidth();
    grid.resize(frame + grid.verticalHeader()->sizeHint().width() + grid.horizontalHeader()->length(),
                frame + grid.horizontalHeader()->sizeHint().height() + grid.verticalHeader()->length());
    grid.move(kGridPlace);
    grid.raise();
    grid.setVisible(true);
    pause(kGridShownPauseMs);
    const QColor window = cards_.rwGrid->palette().color(QPalette::Window);
    for (int row = 0; row < kGridSize; ++row) {
        for (int col = 0; col < kGridSize; ++col) {
            if (!cards_.rwGrid->item(row, col))
                cards_.rwGrid->setItem(row, col, new QTableWidgetItem);
            cards_.rwGrid->item(row, col)->setBackground(window);
        }
    }
}

void CardTestGroup::PaintTestCell(int row, int column, quint32 colour)
{
    if (row >= kGridSize || column >= kGridSize)
        return;
    QTableWidgetItem* item = cards_.rwGrid->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        cards_.rwGrid->setItem(row, column, item);
    }
    item->setBackground(FromBgr(colour));
}

void CardTestGroup::PaintTestBlock(quint8 address, quint32 colour)
{
    // Row = high hex digit, column = low one; a block is 8 cells of a row.
    for (int i = 0; i < kTestBlockSize; ++i)
        PaintTestCell(address >> 4, (address & 0x0F) + i, colour);
}

void CardTestGroup::RepaintTestCounters()
{
    cards_.cWOk->SetValue(counters_.writesOk);
    cards_.cWErr->SetValue(counters_.writesErr);
    cards_.cROk->SetValue(counters_.readsOk);
    cards_.cRErr->SetValue(counters_.readsErr);
}

void CardTestGroup::onEvent(const CardTestEvent& event)
{
    say(event.lines);
    if (event.cellColour)
        PaintTestBlock(event.block, *event.cellColour);
    counters_ = event.counters;
    RepaintTestCounters();
}

void CardTestGroup::requestTest()
{
    if (cards_.bTestRW->isEnabled())
        bTestRWClick();
}

} // namespace readertools
