// The console window's own costs: "Sauver log" per command at two log
// lengths, adding readers to the list at two list lengths, and the timing
// tab's "List" and "Graph" at 10,000 and 100,000 rows beside every line put in
// a memo and every point drawn, on an ordinary screen and on a high-density
// one (3840x2160 at device-pixel ratio 2: offscreen, a second screen beside
// the first). Runs in a network namespace of its own, like the round trip.
#include "bench_figures.h"

#include "bench_console.h"
#include "reader_list_controller.h"
#include "readers_area.h"
#include "timing/timing_tab.h"
#include "ui_tfprincipale.h"

#include <QApplication>
#include <QChartView>
#include <QFile>
#include <QHBoxLayout>
#include <QLineSeries>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>

#include <malloc.h>

#include <memory>
#include <vector>

namespace
{

BenchConsole* setup = nullptr;

// A command's log lines with "Sauver log" ticked, the log holding about
// range(0) lines: the lines, then the idle pass that saves them.
void BM_SaveLogPerCommand(benchmark::State& state)
{
    TfPrincipale& w = setup->window();
    QPlainTextEdit* log = w.form().MemoDebug;
    const int lines = int(state.range(0));
    auto refill = [&] {
        w.ClearMemos(false, true, false);
        for (int i = 0; i < lines; ++i)
            w.LogDebug(QStringLiteral(">> :01:15:00:00:00 ligne %1 du journal").arg(i));
        w.IdleWork();
    };
    w.form().cbSave->setChecked(true);
    refill();
    for (auto _ : state) {
        w.LogDebug(QStringLiteral(">> :01:15:00:00:00"));
        w.LogDebug(QStringLiteral("<< :01:15:10:52:65:61:64:65:72:20:56:20:35:2E:37:30:90:A1"));
        w.LogDebug(QStringLiteral("12 ms"), true);
        w.IdleWork();
        if (log->blockCount() > lines + 200) {
            state.PauseTiming();
            refill();
            state.ResumeTiming();
        }
    }
    w.form().cbSave->setChecked(false);
}
BENCHMARK(BM_SaveLogPerCommand)->Arg(200)->Arg(2200)->Unit(benchmark::kMicrosecond);

// range(0) readers added to an empty list, each a COM port.
void BM_AddReaders(benchmark::State& state)
{
    TfPrincipale& w = setup->window();
    ReaderListController& list = setup->app->composition->readers().list();
    const int count = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        w.session().Readers.clear();
        list.AddReaderEntry(1, 1, QString(), QStringLiteral("Q6/7"), QString(), false, false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
        for (int n = 2; n <= count; ++n)
            list.AddReaderEntry(n, n, QString(), QStringLiteral("Q6/7"), QString(), false, false);
    }
}
BENCHMARK(BM_AddReaders)->Arg(8)->Arg(64)->Unit(benchmark::kMicrosecond);

// The heap the process holds, in bytes (mapped blocks included).
double heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd);
}

// A timing table of range(0) rows.
void fillTiming(TimingTable& table, int rows)
{
    for (int i = 0; i < rows; ++i)
        table.AddTimingRow(0x15, 10 + (i * 31) % 97, -1);
}

// The high-density screen, when the platform has it.
QScreen* highDensityScreen()
{
    for (QScreen* s : QGuiApplication::screens())
        if (s->name() == QLatin1String("high-density"))
            return s;
    return nullptr;
}

// "List" (range(1) 0) or "Graph" (1) of the timing tab at range(0) rows,
// drawn, on the first screen (range(2) 0) or the high-density one (1); the
// heap the tab holds afterwards, per row.
void BM_TimingViews(benchmark::State& state)
{
    QScreen* screen = state.range(2) == 1 ? highDensityScreen() : QGuiApplication::primaryScreen();
    if (!screen) {
        state.SkipWithError("no high-density screen (offscreen platform only)");
        return;
    }
    TimingTable table;
    const int rows = int(state.range(0));
    fillTiming(table, rows);
    platform::ScriptedPrompter prompter;
    TimingTab tab(table, prompter);
    tab.page()->setScreen(screen);
    tab.page()->move(screen->geometry().topLeft() + QPoint(40, 40));
    tab.page()->resize(1000, 600);
    tab.page()->show();
    if (tab.page()->devicePixelRatioF() != screen->devicePixelRatio()) {
        state.SkipWithError("the page is not on its screen");
        return;
    }
    tab.FillTimingFilter();
    const bool graph = state.range(1) == 1;
    const double before = heapInUse();
    for (auto _ : state) {
        if (graph)
            tab.bMemGraphClick();
        else
            tab.bMemListClick();
        QApplication::processEvents(); // the list lays its lines out
        tab.page()->repaint();
    }
    state.counters["held"] = heapInUse() - before;
}
BENCHMARK(BM_TimingViews)->ArgsProduct({{10'000, 100'000}, {0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

// The baseline: every line into a memo and every point into the chart, drawn.
void BM_TimingViewsWhole(benchmark::State& state)
{
    TimingTable table;
    const int rows = int(state.range(0));
    fillTiming(table, rows);
    QPlainTextEdit memo;
    QChartView view;
    auto* series = new QLineSeries;
    view.chart()->addSeries(series);
    view.chart()->createDefaultAxes();
    QWidget page;
    auto* layout = new QHBoxLayout(&page);
    layout->addWidget(&memo);
    layout->addWidget(&view);
    page.resize(1000, 600);
    page.show();
    const double before = heapInUse();
    for (auto _ : state) {
        memo.setPlainText(table.listLines(QString()).join(QLatin1Char('\n')));
        series->replace(TimingTable::graphPoints(table.graph(QString()).points));
        QApplication::processEvents();
        page.repaint();
    }
    state.counters["held"] = heapInUse() - before;
    layout->removeWidget(&memo);
    layout->removeWidget(&view);
    memo.setParent(nullptr);
    view.setParent(nullptr);
}
BENCHMARK(BM_TimingViewsWhole)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

} // namespace

// The offscreen platform's screens: its usual one, and a high-density one
// beside it. Other platforms keep their own.
const char* kScreens = R"({"screens": [
  {"name": "ordinary", "x": 0, "y": 0, "width": 800, "height": 800, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
  {"name": "high-density", "x": 800, "y": 0, "width": 3840, "height": 2160, "logicalDpi": 96,
   "logicalBaseDpi": 96, "dpr": 2}]})";

int main(int argc, char** argv)
{
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screens.json"));
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen" && dir.isValid()) {
        QFile file(config);
        if (file.open(QIODevice::WriteOnly) && file.write(kScreens) > 0) {
            file.close();
            qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
        }
    }
    QApplication app(argc, argv);
    BenchConsole console;
    setup = &console;
    FigureCollector runs;
    if (!RunBenchmarks(argc, argv, runs))
        return 1;
    // Judged on the window thread's CPU time: on a busy machine the wall
    // clock also counts the waits for a CPU (shown beside it).
    const std::string saveLog =
        "\"Sauver log\" ticked: a command's log lines and their save, log of 2,200 lines";
    if (runs.ready(saveLog, {"BM_SaveLogPerCommand/200", "BM_SaveLogPerCommand/2200"})) {
        const double shortLog = runs.cpu("BM_SaveLogPerCommand/200");
        const double longLog = runs.cpu("BM_SaveLogPerCommand/2200");
        PrintFigure(saveLog,
                    Format("CPU %.0f us", longLog * 1e6) + Format(" (%.2fx)", longLog / shortLog) +
                        Format(", wall %.0f us", runs.real("BM_SaveLogPerCommand/2200") * 1e6),
                    Format("200 lines: CPU %.0f us", shortLog * 1e6), "flat in the log's length (<= 1.5x)",
                    longLog <= 1.5 * shortLog);
    }
    const std::string addReaders = "adding a reader to the list, 64 readers (per reader)";
    if (runs.ready(addReaders, {"BM_AddReaders/8", "BM_AddReaders/64"})) {
        const double few = runs.cpu("BM_AddReaders/8") / 7;
        const double many = runs.cpu("BM_AddReaders/64") / 63;
        PrintFigure(addReaders,
                    Format("CPU %.0f us", many * 1e6) + Format(" (%.2fx)", many / few) +
                        Format(", wall %.0f us", runs.real("BM_AddReaders/64") / 63 * 1e6),
                    Format("8 readers: CPU %.0f us", few * 1e6), "linear: per reader flat (<= 2x)",
                    many <= 2 * few);
    }
    // The heap a click leaves held grows with the rows by a few bytes a row
    // (their places, the list's layout), not by their text.
    for (const int screen : {0, 1}) {
        double heldBefore = 0;
        int rowsBefore = 0;
        for (const int rows : {10'000, 100'000}) {
            const std::string list = Format("BM_TimingViews/%.0f/0/", rows) + std::to_string(screen);
            const std::string graph = Format("BM_TimingViews/%.0f/1/", rows) + std::to_string(screen);
            const std::string whole = Format("BM_TimingViewsWhole/%.0f", rows);
            const std::string what = "timing tab at " + Format("%.0f", rows) + " rows" +
                                     (screen ? " on a 3840x2160 screen at device-pixel ratio 2" : "") +
                                     ": \"List\" / \"Graph\", drawn; heap held";
            if (!runs.ready(what, {list, graph, whole}))
                continue;
            const double worst = std::max(runs.real(list), runs.real(graph));
            const double held = std::max(runs.counter(list, "held"), runs.counter(graph, "held"));
            const double perRow = rowsBefore ? (held - heldBefore) / (rows - rowsBefore) : 0;
            PrintFigure(
                what,
                Format("%.1f ms", runs.real(list) * 1e3) + Format(" / %.1f ms", runs.real(graph) * 1e3) +
                    Format(" (CPU %.1f", runs.cpu(list) * 1e3) +
                    Format(" / %.1f ms)", runs.cpu(graph) * 1e3) + Format("; %.2f MB", held / 1e6) +
                    (rowsBefore ? Format(" (+%.0f B a row)", perRow) : ""),
                Format("every line in a memo and every point drawn: %.1f ms", runs.real(whole) * 1e3) +
                    Format(", %.1f MB", runs.counter(whole, "held") / 1e6),
                rowsBefore ? "< 100 ms a click; heap held grows <= 16 B a row" : "< 100 ms a click",
                worst < 0.1 && perRow <= 16);
            heldBefore = held;
            rowsBefore = rows;
        }
    }
    return runs.status();
}
