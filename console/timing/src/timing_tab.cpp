/*
 * Drives the Chronos page over a TimingTable. Each button reads the filter list, asks the table
 * for the places of the rows it keeps, and gives the list model a count and a function that makes
 * one line, so lines are formatted only when the view shows them. The graph button also feeds the
 * chart decimated points and keeps the shown places. A queued plot-area signal redraws from those
 * places when the plot's pixel width changes. Clearing resets the model, the series, the y axis
 * and the table together.
 */
#include "timing/timing_tab.h"

#include "platform/codepage.h"
#include "platform/prompter.h"
#include "platform/safe_file.h"

#include "ui_chronos_page.h"

#include <QAbstractListModel>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QLayout>
#include <QLineSeries>
#include <QListView>
#include <QPushButton>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QValueAxis>

#include <cmath>

// Lines made when the list shows them: a click costs the same at any length.
class TimingTab::Lines : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    // Resets the whole model so the view drops its cached rows; line must answer every index below
    // count, and an invalid size gives no size hint.
    void set(int count, std::function<QString(int)> line, QSize size)
    {
        beginResetModel();
        count_ = count;
        line_ = std::move(line);
        size_ = size;
        endResetModel();
    }

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : count_;
    }
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= count_)
            return {};
        if (role == Qt::DisplayRole)
            return line_(index.row());
        if (role == Qt::SizeHintRole && size_.isValid())
            return size_;
        return {};
    }

private:
    int count_ = 0;
    std::function<QString(int)> line_;
    QSize size_;
};

// The widget and its form live together; the constructor's setupUi fills the widget, and the
// second TimingTab constructor binds form_ to form.
struct TimingTab::OwnPage {
    QWidget widget;
    Ui::ChronosPage form;

    OwnPage() { form.setupUi(&widget); }
};

TimingTab::TimingTab(TimingTable& table, platform::Prompter& prompter, Ui::ChronosPage& form, QObject* parent)
    : QObject(parent), table_(table), prompter_(&prompter),
      desktop_(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)), form_(form)
{
    bind();
}

// own_ is declared before form_, so it is built first and form_ can refer to own_->form; with the
// members in the other order, form_ would bind to a page not yet built.
TimingTab::TimingTab(TimingTable& table, platform::Prompter& prompter, QObject* parent)
    : QObject(parent), table_(table), prompter_(&prompter),
      desktop_(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)),
      own_(std::make_unique<OwnPage>()), form_(own_->form)
{
    bind();
}

// Builds the chart, its series and two axes parented to the chart, then the list model, and wires
// the four buttons. JvChart1 must already have a layout, because its layout() is used directly.
// Ends by filling the filter list.
void TimingTab::bind()
{
    auto* chart = new QChart;
    chart->legend()->hide();
    series_ = new QLineSeries(chart);
    chart->addSeries(series_);
    axisX_ = new QValueAxis(chart);
    axisX_->setLabelFormat(QStringLiteral("%d"));
    axisY_ = new QValueAxis(chart);
    axisY_->setLabelFormat(QStringLiteral("%d"));
    axisY_->setRange(0, TimingTable::kInitialYMax);
    chart->addAxis(axisX_, Qt::AlignBottom);
    chart->addAxis(axisY_, Qt::AlignLeft);
    series_->attachAxis(axisX_);
    series_->attachAxis(axisY_);
    lines_ = new Lines(this);
    form_.mChrono->setModel(lines_);
    chart_ = new QChartView(chart, form_.JvChart1); // takes the chart
    form_.JvChart1->layout()->addWidget(chart_);
    // Once the layout is done: the plot's new width, the graph's points.
    connect(chart, &QChart::plotAreaChanged, this, &TimingTab::plotResized, Qt::QueuedConnection);

    connect(form_.bMemList, &QPushButton::clicked, this, &TimingTab::bMemListClick);
    connect(form_.bMemExport, &QPushButton::clicked, this, &TimingTab::bMemExportClick);
    connect(form_.bMemGraph, &QPushButton::clicked, this, &TimingTab::bMemGraphClick);
    connect(form_.Button3, &QPushButton::clicked, this, &TimingTab::Button3Click);

    FillTimingFilter();
}

TimingTab::~TimingTab() = default;

QWidget* TimingTab::page() const
{
    return own_ ? &own_->widget : nullptr;
}

QListView* TimingTab::mChrono() const
{
    return form_.mChrono;
}

QWidget* TimingTab::JvChart1() const
{
    return form_.JvChart1;
}

QComboBox* TimingTab::ComboBox1() const
{
    return form_.ComboBox1;
}

QString TimingTab::filterItem() const
{
    // Index 0 is Tout, and an empty string then goes to the table, where filterValue finds no '$'
    // and keeps every row; any other index passes its text, such as "$15".
    return form_.ComboBox1->currentIndex() > 0 ? form_.ComboBox1->currentText() : QString();
}

void TimingTab::setLines(int count, std::function<QString(int)> line)
{
    // One size for every line (the list sizes them all as its first): that
    // of the longer of the first and the last with room for a few more digits.
    QSize size;
    if (count > 0) {
        const QString first = line(0);
        const QString last = line(count - 1);
        QListView* list = form_.mChrono;
        QStyleOptionViewItem option;
        option.initFrom(list);
        option.features = QStyleOptionViewItem::HasDisplay;
        option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        // The five extra zeros leave width for rows that are not measured and whose numbers are
        // longer, for example a delay of 1500ms where the first and last show 9ms.
        option.text = (last.size() > first.size() ? last : first) + QStringLiteral("00000");
        size = list->style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), list);
    }
    lines_->set(count, std::move(line), size);
}

// places is shared with the line function, so the list goes on reading the same places after the
// table changes. Each place is checked against the current rows, and a row that no longer exists
// shows as an empty line.
std::shared_ptr<const std::vector<qint32>> TimingTab::showList(const std::optional<QString>& tail)
{
    auto places = std::make_shared<const std::vector<qint32>>(table_.filteredPlaces(filterItem()));
    const int rows = static_cast<int>(places->size());
    // The locale and time format are captured once, so lines formatted later while scrolling use
    // the ones in force at the click.
    setLines(rows + (tail ? 1 : 0), [table = &table_, places, rows, tail, locale = locale_,
                                     timeFormat = TimingTable::longTimeFormat(locale_)](int i) {
        // Index rows, one past the last kept row, is the tail (the mean line); it is reached only
        // when tail was given, since only then is the count one larger.
        if (i >= rows)
            return *tail;
        const qint32 at = (*places)[static_cast<size_t>(i)];
        return at < table->rows().size() ? TimingTable::listLine(table->rows()[at], locale, timeFormat)
                                         : QString();
    });
    return places;
}

int TimingTab::graphColumns() const
{
    // The plot's own device pixels; before the chart is laid out, its view's.
    const QRectF plot = chart_->chart()->plotArea();
    const qreal width = plot.isEmpty() ? chart_->width() : plot.width();
    // Example: a plot 300.5 px wide at ratio 2 gives ceil(601) = 601 columns. The result is never
    // below 1, which decimatedPoints needs.
    return std::max(1, static_cast<int>(std::ceil(width * chart_->devicePixelRatioF())));
}

void TimingTab::drawGraph(const QList<qint32>& points)
{
    // Records the column count the points were kept for; plotResized compares it and skips the
    // redraw while the width in device pixels stays the same.
    graphDrawnFor_ = graphColumns();
    series_->replace(TimingTable::decimatedPoints(points, graphDrawnFor_));
}

void TimingTab::plotResized()
{
    if (!graphPlaces_ || graphColumns() == graphDrawnFor_)
        return;
    const QList<TimingRow>& rows = table_.rows();
    QList<qint32> points;
    points.reserve(static_cast<qsizetype>(graphPlaces_->size()));
    for (const qint32 at : *graphPlaces_) {
        if (at >= rows.size())
            return; // the rows are gone: the points drawn stay
        points.append(rows[at].mDELAY);
    }
    drawGraph(points);
}

void TimingTab::FillTimingFilter()
{
    form_.ComboBox1->clear();
    form_.ComboBox1->addItems(table_.filterItems());
    form_.ComboBox1->setCurrentIndex(0);
}

void TimingTab::bMemListClick()
{
    showList(std::nullopt);
}

void TimingTab::bMemExportClick()
{
    // The export uses the same place-sharing scheme as showList, with index 0 as the header, so
    // the list and the file come from one function.
    auto places = std::make_shared<const std::vector<qint32>>(table_.filteredPlaces(filterItem()));
    const int rows = static_cast<int>(places->size());
    // The header, then one line per row.
    const auto line = [table = &table_, places, locale = locale_,
                       dateFormat = locale_.dateFormat(QLocale::ShortFormat),
                       timeFormat = TimingTable::longTimeFormat(locale_)](int i) {
        if (i == 0)
            return TimingTable::csvHeader();
        const qint32 at = (*places)[static_cast<size_t>(i - 1)];
        return at < table->rows().size()
                   ? TimingTable::csvLine(table->rows()[at], locale, dateFormat, timeFormat)
                   : QString();
    };
    setLines(rows + 1, line);
    // Example: at 09:05 the proposed file is the desktop folder plus "/chronos-0905.csv".
    const QString proposed = TimingTable::exportPath(desktop_, table_.now().time());
    // When input returns no value, the proposed path is used, so the file is written either way.
    const QString path =
        prompter_->input(QStringLiteral("Enregistrer chronos"), QStringLiteral("path:"), proposed)
            .value_or(proposed);
    QByteArray bytes;
    // rows + 1 lines, the header and then each kept row, each converted by toWin1252 and ended
    // with CRLF.
    for (int i = 0; i <= rows; ++i)
        bytes += platform::toWin1252(line(i)) + "\r\n";
    const platform::FileWrite saved = platform::SaveFileSafely(path, bytes);
    if (!saved)
        prompter_->message(QStringLiteral("Enregistrer chronos"), platform::SaveFailedText(path, saved),
                           platform::Prompter::Icon::Error);
}

void TimingTab::bMemGraphClick()
{
    // The list, its mean after it, and the chart of the same rows: drawn
    // from the points that show, each column's extremes kept.
    const TimingTable::Graph g = table_.graph(filterItem());
    // The returned places are kept for plotResized. The mean line becomes the list's tail and is
    // left out when the filter keeps no rows.
    graphPlaces_ = showList(g.mean ? std::optional(TimingTable::meanLine(*g.mean)) : std::nullopt);
    drawGraph(g.points);
    // The x range is at least 0..1, so one point or none still gets an axis that is not empty; for
    // example, 5 points give 0..4.
    axisX_->setRange(0, std::max<qsizetype>(g.points.size() - 1, 1));
    axisY_->setRange(0, g.yMax);
}

void TimingTab::Button3Click()
{
    if (!prompter_->confirm(QStringLiteral("Confirmation"), QStringLiteral("effacer toutes les valeurs ?")))
        return;
    // The view's state is reset before the table; table_.clear() keeps the row counter, so new
    // rows go on numbering after the last one.
    setLines(0, {});
    graphPlaces_.reset();
    series_->clear();
    axisY_->setRange(0, TimingTable::kInitialYMax);
    table_.clear();
}
