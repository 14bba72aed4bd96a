#include "timing/timing_tab.h"

#include "platform/codepage.h"
#include "platform/prompter.h"
#include "platform/safe_file.h"

#include "ui_chronos_page.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QLayout>
#include <QLineSeries>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QValueAxis>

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

TimingTab::TimingTab(TimingTable& table, platform::Prompter& prompter, QObject* parent)
    : QObject(parent), table_(table), prompter_(&prompter),
      desktop_(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)),
      own_(std::make_unique<OwnPage>()), form_(own_->form)
{
    bind();
}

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
    chart_ = new QChartView(chart, form_.JvChart1); // takes the chart
    form_.JvChart1->layout()->addWidget(chart_);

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

QPlainTextEdit* TimingTab::mChrono() const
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
    return form_.ComboBox1->currentIndex() > 0 ? form_.ComboBox1->currentText() : QString();
}

void TimingTab::setLines(const QStringList& lines)
{
    form_.mChrono->setPlainText(lines.join(QLatin1Char('\n')));
}

void TimingTab::FillTimingFilter()
{
    form_.ComboBox1->clear();
    form_.ComboBox1->addItems(table_.filterItems());
    form_.ComboBox1->setCurrentIndex(0);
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
        prompter_->input(QStringLiteral("Enregistrer chronos"), QStringLiteral("path:"), proposed)
            .value_or(proposed);
    QByteArray bytes;
    for (const QString& l : lines)
        bytes += platform::toWin1252(l) + "\r\n";
    const platform::FileWrite saved = platform::SaveFileSafely(path, bytes);
    if (!saved)
        prompter_->message(QStringLiteral("Enregistrer chronos"), platform::SaveFailedText(path, saved),
                           platform::Prompter::Icon::Error);
}

void TimingTab::bMemGraphClick()
{
    bMemListClick();
    series_->clear();
    axisY_->setRange(0, TimingTable::kInitialYMax);
    const TimingTable::Graph g = table_.graph(filterItem());
    series_->replace(TimingTable::graphPoints(g.points));
    axisX_->setRange(0, std::max<qsizetype>(g.points.size() - 1, 1));
    axisY_->setRange(0, g.yMax);
    if (g.mean)
        form_.mChrono->appendPlainText(TimingTable::meanLine(*g.mean));
}

void TimingTab::Button3Click()
{
    if (!prompter_->confirm(QStringLiteral("Confirmation"), QStringLiteral("effacer toutes les valeurs ?")))
        return;
    form_.mChrono->clear();
    series_->clear();
    axisY_->setRange(0, TimingTable::kInitialYMax);
    table_.clear();
}
