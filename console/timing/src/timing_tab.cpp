#include "timing/timing_tab.h"

#include "platform/codepage.h"
#include "platform/prompter.h"
#include "platform/safe_file.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineSeries>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QValueAxis>

TimingTab::TimingTab(TimingTable& table, platform::Prompter& prompter, const Controls& controls,
                     QObject* parent)
    : QObject(parent), table_(table), prompter_(&prompter),
      desktop_(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)), c_(controls)
{
    bind();
}

TimingTab::TimingTab(TimingTable& table, platform::Prompter& prompter, QObject* parent)
    : QObject(parent), table_(table), prompter_(&prompter),
      desktop_(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)),
      page_(std::make_unique<QWidget>())
{
    QWidget* page = page_.get();
    c_.mChrono = new QPlainTextEdit(page);
    c_.mChrono->setObjectName(QStringLiteral("mChrono"));
    c_.mChrono->setReadOnly(true);
    c_.JvChart1 = new QWidget(page);
    c_.JvChart1->setObjectName(QStringLiteral("JvChart1"));
    new QVBoxLayout(c_.JvChart1);
    c_.ComboBox1 = new QComboBox(page);
    c_.ComboBox1->setObjectName(QStringLiteral("ComboBox1"));

    auto button = [page](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), page);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    c_.bMemList = button("bMemList", "List");
    c_.bMemExport = button("bMemExport", "Export");
    c_.bMemGraph = button("bMemGraph", "Graph");
    c_.Button3 = button("Button3", "Clear");

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(c_.ComboBox1);
    for (QPushButton* b : {c_.bMemList, c_.bMemExport, c_.bMemGraph, c_.Button3})
        buttons->addWidget(b);
    buttons->addStretch();
    auto* views = new QHBoxLayout;
    views->addWidget(c_.mChrono, 1);
    views->addWidget(c_.JvChart1, 2);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(buttons);
    layout->addLayout(views, 1);

    bind();
}

void TimingTab::bind()
{
    c_.mChrono->setReadOnly(true);
    c_.ComboBox1->setEditable(false);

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
    chart_ = new QChartView(chart, c_.JvChart1); // takes the chart
    if (QLayout* place = c_.JvChart1->layout())
        place->addWidget(chart_);

    connect(c_.bMemList, &QPushButton::clicked, this, &TimingTab::bMemListClick);
    connect(c_.bMemExport, &QPushButton::clicked, this, &TimingTab::bMemExportClick);
    connect(c_.bMemGraph, &QPushButton::clicked, this, &TimingTab::bMemGraphClick);
    connect(c_.Button3, &QPushButton::clicked, this, &TimingTab::Button3Click);

    FillTimingFilter();
}

TimingTab::~TimingTab() = default;

QString TimingTab::filterItem() const
{
    return c_.ComboBox1->currentIndex() > 0 ? c_.ComboBox1->currentText() : QString();
}

void TimingTab::setLines(const QStringList& lines)
{
    c_.mChrono->setPlainText(lines.join(QLatin1Char('\n')));
}

void TimingTab::FillTimingFilter()
{
    c_.ComboBox1->clear();
    c_.ComboBox1->addItems(table_.filterItems());
    c_.ComboBox1->setCurrentIndex(0);
}

namespace
{

QString earlierLine(qsizetype earlier)
{
    return QStringLiteral("... %1 lignes plus anciennes (Export)").arg(earlier);
}

} // namespace

QStringList TimingTab::boundedLines(QStringList lines) const
{
    const qsizetype earlier = lines.size() - kListRows;
    if (earlier <= 0)
        return lines;
    lines.remove(0, earlier);
    lines.prepend(earlierLine(earlier));
    return lines;
}

void TimingTab::bMemListClick()
{
    const QString item = filterItem();
    const qsizetype rows = table_.filtered(item).size();
    QStringList lines = table_.listLines(item, locale_, kListRows);
    if (rows > kListRows)
        lines.prepend(earlierLine(rows - kListRows));
    setLines(lines);
}

void TimingTab::bMemExportClick()
{
    const QStringList lines = table_.csvLines(filterItem(), locale_);
    setLines(boundedLines(lines));
    const QString proposed = TimingTable::exportPath(desktop_, table_.now().time());
    const QString path =
        prompter_->input(QStringLiteral("Enregistrer chronos"), QStringLiteral("path:"), proposed)
            .value_or(proposed);
    QByteArray bytes;
    for (const QString& l : lines)
        bytes += platform::toWin1252(l) + "\r\n";
    const platform::FileWrite saved = platform::SaveFileSafely(path, bytes);
    if (!saved)
        prompter_->message(QStringLiteral("Enregistrer chronos"),
                           QStringLiteral("Impossible de créer le fichier \"%1\". %2").arg(path, saved.error),
                           platform::Prompter::Icon::Error);
}

void TimingTab::bMemGraphClick()
{
    bMemListClick();
    series_->clear();
    axisY_->setRange(0, TimingTable::kInitialYMax);
    const TimingTable::Graph g = table_.graph(filterItem());
    series_->replace(TimingTable::decimated(g.points, kGraphPoints));
    axisX_->setRange(0, std::max<qsizetype>(g.points.size() - 1, 1));
    axisY_->setRange(0, g.yMax);
    if (g.mean)
        c_.mChrono->appendPlainText(TimingTable::meanLine(*g.mean));
}

void TimingTab::Button3Click()
{
    if (!prompter_->confirm(QStringLiteral("Confirmation"), QStringLiteral("effacer toutes les valeurs ?")))
        return;
    c_.mChrono->clear();
    series_->clear();
    axisY_->setRange(0, TimingTable::kInitialYMax);
    table_.clear();
}
