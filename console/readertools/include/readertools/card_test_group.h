#pragma once

#include "readertools/card_rw_test.h"
#include "readertools/tool_controller.h"

class QCheckBox;
class QGroupBox;
class QLCDNumber;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;

namespace readertools
{

// "Tests R/W" of the group "Lecture Ecriture": the read/write run with its
// four counters and its 16 x 16 grid of the card's bytes.
class CardTestGroup : public ToolController
{
    Q_OBJECT
public:
    struct Controls {
        QPushButton* bTestRW = nullptr;
        QSpinBox* eNBRW = nullptr;
        QCheckBox* cbStopFail = nullptr;
        QLCDNumber* cWOk = nullptr;
        QLCDNumber* cWErr = nullptr;
        QLCDNumber* cROk = nullptr;
        QLCDNumber* cRErr = nullptr;
        QTableWidget* rwGrid = nullptr;
        QGroupBox* GroupBox7 = nullptr; // its "tag" property: the highest block (255 or 63)
        QCheckBox* cbVersionAuto = nullptr;
        QRadioButton* rgGacheNone = nullptr; // rgGache "aucune"
        QRadioButton* rgGacheOk = nullptr;   // rgGache "ok"
    };

    CardTestGroup(const Controls& controls, pages::CommandSender& sender, platform::Prompter& prompter,
                  QObject* parent = nullptr);

    [[nodiscard]] bool running() const { return job_ != nullptr; }
    [[nodiscard]] CardTestCounters counters() const { return counters_; }
    // Seed of the run's random blocks and data (tests); each run draws a new one otherwise.
    void setSeed(quint32 seed) { seed_ = seed; }

public slots:
    void bTestRWClick();
    // Ends a run: also a second click on "Tests R/W".
    void StopCardTests();

private:
    void ShowTestGrid();
    void PaintTestBlock(quint8 address, quint32 colour);
    void PaintTestCell(int row, int column, quint32 colour);
    void RepaintTestCounters();
    void onEvent(const CardTestEvent& event);

    Controls c_;
    CardRwTest* job_ = nullptr;
    CardTestCounters counters_;
    std::optional<quint32> seed_;
};

} // namespace readertools
