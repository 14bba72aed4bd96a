#pragma once

#include "timing/timing_table.h"

#include <QLocale>
#include <QObject>

#include <memory>

class QChartView;
class QComboBox;
class QLineSeries;
class QPlainTextEdit;
class QPushButton;
class QValueAxis;
class QWidget;

namespace platform
{
class Prompter;
}

// The "Chronos" tab of the main window: list memo mChrono, line chart
// JvChart1, filter list ComboBox1 and the buttons bMemList, bMemExport,
// bMemGraph and Button3. It reads its controls, calls the timing table and
// writes its controls; the rules live in TimingTable.
class TimingTab : public QObject
{
    Q_OBJECT

public:
    // The tab's controls. JvChart1 is the chart's place (a widget with a box
    // layout); the chart view goes into it.
    struct Controls {
        QPlainTextEdit* mChrono = nullptr;
        QWidget* JvChart1 = nullptr;
        QComboBox* ComboBox1 = nullptr;
        QPushButton* bMemList = nullptr;
        QPushButton* bMemExport = nullptr;
        QPushButton* bMemGraph = nullptr;
        QPushButton* Button3 = nullptr;
    };

    // The list shows the last rows only, the graph about this many points:
    // either draws in a few milliseconds whatever the table holds.
    static constexpr qsizetype kListRows = 2000;
    static constexpr qsizetype kGraphPoints = 2000;

    // Works on controls that already exist (the main window's tab).
    TimingTab(TimingTable& table, platform::Prompter& prompter, const Controls& controls,
              QObject* parent = nullptr);
    // Builds a page of its own with the same controls; page() owns them.
    TimingTab(TimingTable& table, platform::Prompter& prompter, QObject* parent = nullptr);
    ~TimingTab() override;

    void setPrompter(platform::Prompter& prompter) { prompter_ = &prompter; }
    // Folder the export proposes (default: the user's desktop).
    void setDesktopDirectory(const QString& dir) { desktop_ = dir; }
    // Locale of the times and dates written (default: the system's).
    void setLocale(const QLocale& locale) { locale_ = locale; }

    // The page built by the second constructor; null for bound controls.
    [[nodiscard]] QWidget* page() const { return page_.get(); }
    [[nodiscard]] QPlainTextEdit* mChrono() const { return c_.mChrono; }
    [[nodiscard]] QWidget* JvChart1() const { return c_.JvChart1; }
    [[nodiscard]] QChartView* chartView() const { return chart_; }
    [[nodiscard]] QComboBox* ComboBox1() const { return c_.ComboBox1; }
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
    void setLines(const QStringList& lines);
    // The list's lines: the last kListRows rows, after a line saying how many
    // earlier ones it leaves to the export.
    [[nodiscard]] QStringList boundedLines(QStringList lines) const;

    TimingTable& table_;
    platform::Prompter* prompter_;
    QString desktop_;
    QLocale locale_;
    std::unique_ptr<QWidget> page_;
    Controls c_;
    QChartView* chart_ = nullptr;   // child of JvChart1
    QLineSeries* series_ = nullptr; // owned by the chart
    QValueAxis* axisX_ = nullptr;   // owned by the chart
    QValueAxis* axisY_ = nullptr;   // owned by the chart
};
