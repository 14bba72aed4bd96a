#include "timing/timing_tab.h"

#include "platform/codepage.h"
#include "platform/prompter.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineSeries>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QValueAxis>

TimingTab::TimingTab(TimingTable& table, platform::Prompter& prompter, QWidget* parent)
    : QWidget(parent), table_(table), prompter_(prompter),
      desktop_(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation))
{
    mChrono_ = new QPlainTextEdit(this);
    mChrono_->setObjectName(QStringLiteral("mChrono"));
    mChrono_->setReadOnly(true);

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
    chart_ = new QChartView(chart, this); // takes the chart
    chart_->setObjectName(QStringLiteral("JvChart1"));

    filter_ = new QComboBox(this);
    filter_->setObjectName(QStringLiteral("ComboBox1"));
    filter_->setEditable(false);

    auto button = [this](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    QPushButton* list = button("bMemList", "List");
    QPushButton* exportButton = button("bMemExport", "Export");
    QPushButton* graph = button("bMemGraph", "Graph");
    QPushButton* clear = button("Button3", "Clear");
    connect(list, &QPushButton::clicked, this, &TimingTab::bMemListClick);
    connect(exportButton, &QPushButton::clicked, this, &TimingTab::bMemExportClick);
    connect(graph, &QPushButton::clicked, this, &TimingTab::bMemGraphClick);
    connect(clear, &QPushButton::clicked, this, &TimingTab::Button3Click);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(filter_);
    for (QPushButton* b : {list, exportButton, graph, clear})
        buttons->addWidget(b);
    buttons->addStretch();
    auto* views = new QHBoxLayout;
    views->addWidget(mChrono_, 1);
    views->addWidget(chart_, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addLayout(views, 1);

    FillTimingFilter();
}

TimingTab::~TimingTab() = default;

QString TimingTab::filterItem() const
{
    return filter_->currentIndex() > 0 ? filter_->currentText() : QString();
}

void TimingTab::setLines(const QStringList& lines)
{
    mChrono_->setPlainText(lines.join(QLatin1Char('\n')));
}

void TimingTab::FillTimingFilter()
{
    filter_->clear();
    filter_->addItems(table_.filterItems());
    filter_->setCurrentIndex(0);
}

void TimingTab::bMemListClick()
{
    setLines(table_.listLines(filterItem(), locale_));
}

void TimingTab::bMemExportClick()
{
    const QStringList lines = table_.csvLines(filterItem(), locale_);
    setLines(lines);
    const QString proposed = TimingTable::exportPath(desktop_, table_.now().time());
    const QString path =
        prompter_.input(QStringLiteral("Enregistrer chronos"), QStringLiteral("path:"), proposed)
            .value_or(proposed);
    QByteArray bytes;
    for (const QString& l : lines)
        bytes += platform::toWin1252(l) + "\r\n";
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        prompter_.message(QStringLiteral("Enregistrer chronos"),
                          QStringLiteral("Cannot create file \"%1\". %2").arg(path, file.errorString()),
                          platform::Prompter::Icon::Error);
}

void TimingTab::bMemGraphClick()
{
    bMemListClick();
    series_->clear();
    axisY_->setRange(0, TimingTable::kInitialYMax);
    const TimingTable::Graph g = table_.graph(filterItem());
    QList<QPointF> points;
    points.reserve(g.points.size());
    for (qsizetype i = 0; i < g.points.size(); ++i)
        points.append(QPointF(static_cast<qreal>(i), g.points[i]));
    series_->replace(points);
    axisX_->setRange(0, std::max<qsizetype>(g.points.size() - 1, 1));
    axisY_->setRange(0, g.yMax);
    if (g.mean)
        mChrono_->appendPlainText(TimingTable::meanLine(*g.mean));
}

void TimingTab::Button3Click()
{
    if (!prompter_.question(QStringLiteral("Confirmation"), QStringLiteral("effacer toutes les valeurs ?")))
        return;
    mChrono_->clear();
    series_->clear();
    axisY_->setRange(0, TimingTable::kInitialYMax);
    table_.clear();
}
