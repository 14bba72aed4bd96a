// The mark-up engine laying out a long body text of prose (measure only,
// word wrap in a 400-pixel rectangle, as the dialog measures its body): the cost per
// character at 10 KB, 100 KB and 1 MB side by side. Linear layout keeps the
// three close; a search that looks to the end of the text for every run
// makes the cost per character grow with the length.
#include "bench_figures.h"

#include "dialogs/markup.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

namespace
{

// Prose, `bytes` long: a bold title, then words and blanks without tags, as
// a long message body is.
QString bodyText(int bytes)
{
    static const char* const words[] = {"le ", "lecteur ", "refuse ", "la ", "carte ",   "du ", "client ",
                                        "ce ", "matin, ",  "voir ",   "la ", "version ", "du ", "firmware. "};
    constexpr int kWords = sizeof words / sizeof *words;
    QString t = QStringLiteral("<B>Journal</B> ");
    t.reserve(bytes + 64);
    for (int i = 0; t.size() < bytes; ++i)
        t += QLatin1String(words[(i * 5 + i / 7) % kWords]);
    t.truncate(bytes);
    return t;
}

void BM_MarkupLayout(benchmark::State& state)
{
    const QString text = bodyText(static_cast<int>(state.range(0)));
    QImage img(4, 4, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&img);
    dialogs::TGPGraphics g(painter);
    dialogs::MarkupParams mp;
    mp.Font = dialogs::TGdipFont{QFont(QStringLiteral("Tahoma"), 8), 0};
    mp.Text = text;
    mp.Rect = QRect(0, 0, 400, 10000);
    mp.MeasureOnly = true;
    mp.LineSpacing = 2;
    for (auto _ : state) {
        const dialogs::MarkupResult r = dialogs::MarkupDraw(g, mp);
        benchmark::DoNotOptimize(r.Height);
    }
    state.SetItemsProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_MarkupLayout)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    FigureCollector runs;
    if (!RunBenchmarks(argc, argv, runs))
        return 1;
    const std::string what =
        "mark-up layout (measure, word wrap), CPU per character at 10 KB / 100 KB / 1 MB";
    if (!runs.ready(what, {"BM_MarkupLayout/10000", "BM_MarkupLayout/100000", "BM_MarkupLayout/1000000"}))
        return runs.status();
    // CPU nanoseconds per character at each length.
    const auto perChar = [&](int bytes) {
        return runs.cpu("BM_MarkupLayout/" + std::to_string(bytes)) * 1e9 / bytes;
    };
    const double small = perChar(10'000), medium = perChar(100'000), large = perChar(1'000'000);
    PrintFigure(what,
                Format("%.0f", small) + Format(" / %.0f", medium) + Format(" / %.0f ns", large) +
                    Format(" (1 MB: %.2fx)", large / small),
                Format("10 KB: %.0f ns", small), "linear: 1 MB per character <= 2x 10 KB",
                large <= 2 * small);
    return runs.status();
}
