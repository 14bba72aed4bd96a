// The receive routine's throughput: reply frames of 64 and 261 bytes handed
// to Tdm01::ReceiveData in 1-byte pieces and in random pieces, beside a plain
// copy of the same bytes. The 10 ms pause the routine makes after each frame
// is the module's pause service: here it costs nothing.
#include "bench_figures.h"

#include "link/console_port.h"
#include "link/frame_codec.h"
#include "link/tdm01.h"

#include "platform/fake_hid_backend.h"
#include "platform/pinger.h"
#include "platform/serial_catalogue.h"

#include <QCoreApplication>
#include <QList>
#include <QRandomGenerator>

#include <memory>

namespace
{

// A main window that logs nothing and reads every option unchecked.
class QuietConsole : public ConsolePort
{
public:
    void logDebug(const QString&, bool) override {}
    void showStatus(const QString&) override {}
    void showDesktopAlert(const QString&, const QString&, quint32, int, int, qint64) override {}
    bool option(Option) const override { return false; }
};

// The frame pause, made at no cost.
class NoPause final : public ModulePause
{
public:
    void wait(int) override {}
};

// The module; replies counts the replies it queues.
std::unique_ptr<Tdm01> quietModule(QuietConsole& console, qint64& replies)
{
    Tdm01::Services s;
    s.pause = std::make_unique<NoPause>();
    s.pinger = std::make_unique<platform::FakePinger>();
    s.hid = std::make_unique<platform::FakeHidBackend>();
    s.catalogue = std::make_unique<platform::SerialCatalogue>(nullptr, [] { return QStringList(); });
    auto dm = std::make_unique<Tdm01>(console, std::move(s));
    QObject::connect(dm.get(), &Tdm01::replyQueued, [&replies] { ++replies; });
    return dm;
}

// A reply frame of `length` bytes unescaped (n = length - 6), escaped.
QByteArray replyFrame(int length)
{
    QRandomGenerator gen(length);
    QByteArray body;
    body.append(char(1)).append(char(0x15)).append(char(length - 6));
    for (int i = 0; i < length - 6; ++i)
        body.append(char(gen.bounded(256)));
    body.append(char(0x90));
    return BuildFrame(body);
}

// The frame cut in pieces of `piece` bytes; 0: random sizes from 1 to 64.
QList<QByteArray> pieces(const QByteArray& frame, int piece)
{
    QRandomGenerator gen(7);
    QList<QByteArray> out;
    for (qsizetype at = 0; at < frame.size();) {
        const qsizetype n = piece > 0 ? piece : gen.bounded(1, 65);
        out.append(frame.mid(at, n));
        at += n;
    }
    return out;
}

// args: frame length, piece size (0 random).
void BM_Receive(benchmark::State& state)
{
    QuietConsole console;
    qint64 replies = 0;
    auto dm = quietModule(console, replies);
    const QByteArray frame = replyFrame(int(state.range(0)));
    const QList<QByteArray> cut = pieces(frame, int(state.range(1)));
    for (auto _ : state)
        for (const QByteArray& p : cut)
            dm->ReceiveData(p);
    if (replies != qint64(state.iterations()))
        state.SkipWithError("frames lost");
    state.SetBytesProcessed(qint64(state.iterations()) * frame.size());
}
BENCHMARK(BM_Receive)->Args({64, 1})->Args({64, 0})->Args({261, 1})->Args({261, 0});

void BM_PlainCopy(benchmark::State& state)
{
    const QByteArray frame = replyFrame(int(state.range(0)));
    QByteArray copy;
    for (auto _ : state) {
        copy = QByteArray(frame.constData(), frame.size());
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(qint64(state.iterations()) * frame.size());
}
BENCHMARK(BM_PlainCopy)->Arg(64)->Arg(261);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    FigureCollector runs;
    if (!RunBenchmarks(argc, argv, runs))
        return 1;
    const char* cuts[] = {"1-byte pieces", "random pieces"};
    for (int length : {64, 261}) {
        const std::string copy = "BM_PlainCopy/" + std::to_string(length);
        for (int piece : {1, 0}) {
            const std::string name = "BM_Receive/" + std::to_string(length) + "/" + std::to_string(piece);
            const std::string what =
                "receive routine, " + std::to_string(length) + "-byte frames in " + cuts[piece == 1 ? 0 : 1];
            if (!runs.ready(what, {name, copy}))
                continue;
            const double rate = runs.counter(name, "bytes_per_second") / 1e6;
            PrintFigure(what, Format("%.0f MB/s", rate),
                        Format("copy %.0f MB/s", runs.counter(copy, "bytes_per_second") / 1e6), ">= 50 MB/s",
                        rate >= 50);
        }
    }
    return runs.status();
}
