#pragma once

#include "readertools/card_rw_test.h"
#include "readertools/tool_controller.h"

namespace Ui
{
class CardsPage;
class OptionsPage;
} // namespace Ui

namespace readertools
{

// "Tests R/W" of the group "Lecture Ecriture": the read/write run with its
// four counters and its 16 x 16 grid of the card's bytes.
class CardTestGroup : public ToolController
{
    Q_OBJECT
public:
    // cards: the group, its counters and grid; GroupBox7's "tag" is the
    // highest block (255 or 63). options: cbVersionAuto and the strike
    // option rgGache, set aside during a run.
    CardTestGroup(Ui::CardsPage& cards, Ui::OptionsPage& options, pages::CommandSender& sender,
                  platform::Prompter& prompter, QObject* parent = nullptr);

    [[nodiscard]] bool running() const { return job_ != nullptr; }
    [[nodiscard]] CardTestCounters counters() const { return counters_; }
    // Seed of the run's random blocks and data (tests); each run draws a new one otherwise.
    void setSeed(quint32 seed) { seed_ = seed; }

    // What the reply dispatcher hands over while a run goes: the data a test
    // read brought back (the run judges a read by its command's own reply),
    // and a card reply of the reader in use that came with no step left,
    // which ends the run.
    void testCompare(const QByteArray& data);
    void testsEnded();

public slots:
    void bTestRWClick();
    // Asked by other areas as the button starts it: nothing while it is disabled.
    void requestTest();
    // Ends a run: also a second click on "Tests R/W".
    void StopCardTests();

signals:
    // Before each step: the steps still to run, that step included; -1 once
    // the run is over (the dispatcher's TestsRemaining).
    void stepsLeft(int steps);
    // A run of more than 20 pairs was confirmed and is about to start.
    void longRunConfirmed();

private:
    void ShowTestGrid();
    void PaintTestBlock(quint8 address, quint32 colour);
    void PaintTestCell(int row, int column, quint32 colour);
    void RepaintTestCounters();
    void onEvent(const CardTestEvent& event);

    class Run;

    Ui::CardsPage& cards_;
    Ui::OptionsPage& options_;
    Run* job_ = nullptr;
    CardTestCounters counters_;
    std::optional<quint32> seed_;
};

} // namespace readertools
