#pragma once

#include "timing/timing_table.h"

#include <QLocale>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QChartView;
class QComboBox;
class QLineSeries;
class QListView;
class QValueAxis;
class QWidget;

namespace Ui
{
class ChronosPage;
}

namespace platform
{
class Prompter;
}

// The "Chronos" tab of the main window: list mChrono, line chart
// JvChart1, filter list ComboBox1 and the buttons bMemList, bMemExport,
// bMemGraph and Button3. It reads its page, calls the timing table and
// writes its page; the rules live in TimingTable.
class TimingTab : public QObject
{
    Q_OBJECT

public:
    // Works on a page that already exists (the main window's tab). JvChart1
    // is the chart's place (a widget with a box layout); the chart view goes
    // into it.
    TimingTab(TimingTable& table, platform::Prompter& prompter, Ui::ChronosPage& form,
              QObject* parent = nullptr);
    // Sets the same page up on a widget of its own; page() owns it.
    TimingTab(TimingTable& table, platform::Prompter& prompter, QObject* parent = nullptr);
    ~TimingTab() override;

    void setPrompter(platform::Prompter& prompter) { prompter_ = &prompter; }
    // Folder the export proposes (default: the user's desktop).
    void setDesktopDirectory(const QString& dir) { desktop_ = dir; }
    // Locale of the times and dates written (default: the system's).
    void setLocale(const QLocale& locale) { locale_ = locale; }

    // The page built by the second constructor; null for a page that existed.
    [[nodiscard]] QWidget* page() const;
    // The list: it formats only the lines it shows.
    [[nodiscard]] QListView* mChrono() const;
    [[nodiscard]] QWidget* JvChart1() const;
    [[nodiscard]] QChartView* chartView() const { return chart_; }
    [[nodiscard]] QComboBox* ComboBox1() const;
    [[nodiscard]] QLineSeries* chartSeries() const { return series_; }
    [[nodiscard]] QValueAxis* chartAxisY() const { return axisY_; }

public slots:
    void FillTimingFilter();
    void bMemListClick();
    void bMemExportClick();
    void bMemGraphClick();
    void Button3Click();

private:
    void bind();
    [[nodiscard]] QString filterItem() const;
    // count lines, line(i) each, into the list.
    void setLines(int count, std::function<QString(int)> line);
    // The rows the filter keeps, as lines of the list, then `tail` if any;
    // returns their places.
    std::shared_ptr<const std::vector<qint32>> showList(const std::optional<QString>& tail);
    // Pixel columns of the plot, in device pixels: those the graph keeps
    // each column's extremes for.
    [[nodiscard]] int graphColumns() const;
    // The graph's points, decimated for the plot as it is.
    void drawGraph(const QList<qint32>& points);
    // The plot laid out anew: the graph's points kept again for its width.
    void plotResized();

    TimingTable& table_;
    platform::Prompter* prompter_;
    QString desktop_;
    QLocale locale_;
    struct OwnPage;
    std::unique_ptr<OwnPage> own_; // the second constructor's page
    Ui::ChronosPage& form_;
    class Lines;
    Lines* lines_ = nullptr;        // the list's model, child of this
    QChartView* chart_ = nullptr;   // child of JvChart1
    QLineSeries* series_ = nullptr; // owned by the chart
    QValueAxis* axisX_ = nullptr;   // owned by the chart
    QValueAxis* axisY_ = nullptr;   // owned by the chart
    // The places of the rows the graph shows (shared with the list), and
    // the pixel columns its points were kept for.
    std::shared_ptr<const std::vector<qint32>> graphPlaces_;
    int graphDrawnFor_ = 0;
};
