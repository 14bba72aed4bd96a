// The timing tab's graph on a high-density screen (big_screen.json: 3840x2160
// at device-pixel ratio 2): its points are kept for the plot's own device
// pixels, not the screen's, and kept again when the plot grows.
#include "timing/timing_tab.h"

#include "platform/prompter.h"
#include "test_time.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

TEST(TimingTabHighDensity, GraphKeptForThePlotsOwnPixels)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_EQ(screen->devicePixelRatio(), 2.0);
    ASSERT_EQ(screen->geometry().width(), 3840);

    TimingTable table;
    platform::ScriptedPrompter prompter;
    TimingTab tab(table, prompter);
    constexpr int kRows = 100'000;
    QList<qint32> delays;
    for (int i = 0; i < kRows; ++i) {
        delays.append(10 + (i * 31) % 97);
        table.AddTimingRow(0x15, delays.back(), -1);
    }
    tab.FillTimingFilter();
    QWidget* page = tab.page();
    page->resize(1000, 600);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page));

    const QChart* chart = tab.chartView()->chart();
    const QLineSeries* series = tab.chartSeries();
    const auto plotColumns = [&] {
        return static_cast<int>(std::ceil(chart->plotArea().width() * tab.chartView()->devicePixelRatioF()));
    };
    // Once the layout has settled: the points are those kept for the plot's
    // device-pixel columns.
    const auto keptForThePlot = [&] {
        return QTest::qWaitFor(
            [&] { return series->points() == TimingTable::decimatedPoints(delays, plotColumns()); },
            TestMs(30000));
    };

    QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("bMemGraph")), Qt::LeftButton);
    EXPECT_TRUE(keptForThePlot()) << series->count() << " points for " << plotColumns() << " columns";
    const int narrow = plotColumns();
    EXPECT_LE(narrow, 2 * page->width());
    EXPECT_LE(series->count(), 4 * narrow) << "points for " << narrow << " device-pixel columns";

    // Wider: the points are kept again, for the wider plot.
    page->resize(1900, 600);
    EXPECT_TRUE(QTest::qWaitFor([&] { return plotColumns() > narrow + 1000; }, TestMs(30000)));
    EXPECT_TRUE(keptForThePlot()) << series->count() << " points for " << plotColumns() << " columns";
    EXPECT_GT(series->count(), 4 * narrow);
}
