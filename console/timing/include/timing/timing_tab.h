#pragma once

#include "timing/timing_table.h"

#include <QWidget>

class QChartView;
class QComboBox;
class QLineSeries;
class QPlainTextEdit;
class QPushButton;
class QValueAxis;

namespace platform
{
class Prompter;
}

// The "Chronos" tab of the main window: list memo mChrono, line chart
// JvChart1, filter list ComboBox1 and the buttons bMemList, bMemExport,
// bMemGraph and Button3. It reads its controls, calls the timing table and
// writes its controls; the rules live in TimingTable.
class TimingTab : public QWidget
{
    Q_OBJECT

public:
    TimingTab(TimingTable& table, platform::Prompter& prompter, QWidget* parent = nullptr);
    ~TimingTab() override;

    // Folder the export proposes (default: the user's desktop).
    void setDesktopDirectory(const QString& dir) { desktop_ = dir; }
    // Locale of the times and dates written (default: the system's).
    void setLocale(const QLocale& locale) { locale_ = locale; }

    [[nodiscard]] QPlainTextEdit* mChrono() const { return mChrono_; }
    [[nodiscard]] QChartView* JvChart1() const { return chart_; }
    [[nodiscard]] QComboBox* ComboBox1() const { return filter_; }
    [[nodiscard]] QLineSeries* chartSeries() const { return series_; }
    [[nodiscard]] QValueAxis* chartAxisY() const { return axisY_; }

public slots:
    void FillTimingFilter();
    void bMemListClick();
    void bMemExportClick();
    void bMemGraphClick();
    void Button3Click();

private:
    [[nodiscard]] QString filterItem() const;
    void setLines(const QStringList& lines);

    TimingTable& table_;
    platform::Prompter& prompter_;
    QString desktop_;
    QLocale locale_;
    QPlainTextEdit* mChrono_ = nullptr;
    QChartView* chart_ = nullptr;
    QLineSeries* series_ = nullptr; // owned by the chart
    QValueAxis* axisX_ = nullptr;   // owned by the chart
    QValueAxis* axisY_ = nullptr;   // owned by the chart
    QComboBox* filter_ = nullptr;
};
