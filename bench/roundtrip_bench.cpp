// One command's round trip through the console: TfPrincipale::SendCommand to
// the in-process reader simulator over loopback TCP, beside a raw QTcpSocket
// ping-pong of the same frame with the same simulator. The receive routine's
// 10 ms pause after each reply is the console's by rule: it is subtracted
// from the console's wall time and shown, beside how late the same pause ends
// on its own. Runs in a network namespace of its own (bench/run and ctest
// start it through scripts/netns-run): the console starts as it does for the
// user.
#include "bench_figures.h"

#include "bench_console.h"
#include "ui_tfprincipale.h"

#include "link/frame_codec.h"
#include "platform/pump_wait.h"
#include "readersim/simulated_reader.h"
#include "readersim/simulator.h"
#include "readersim/tcp_endpoint.h"

#include <QApplication>
#include <QTcpSocket>

#include <memory>

namespace
{

// The pause the receive routine makes after each reply frame.
constexpr double kFramePauseSeconds = 0.010;
const QHostAddress kReader = QHostAddress::LocalHost;

// Page read 15 00 00 0 to reader 1, as the console builds it.
const QByteArray kFrame = BuildFrame(QByteArray::fromHex("0115000000"));

// The simulator listening where the console's reader is, and the console.
struct Setup {
    readersim::Simulator sim;
    readersim::SimulatedReader* reader = nullptr;
    std::unique_ptr<BenchConsole> console;

    Setup()
    {
        readersim::ReaderConfig cfg;
        cfg.number = 1;
        cfg.scrambling = false;
        reader = sim.addReader(cfg);
        if (!sim.addTcp(reader, kReader, Tdm01::kReaderTcpPort))
            qFatal("the simulator cannot listen");
        console = std::make_unique<BenchConsole>();
        TfPrincipale& w = console->window();
        w.form().cbSynchro->setChecked(false);
        w.session().CurrentReader.Link = kLinkIp;
        w.form().eAddrIpLect->setText(kReader.toString());
    }
};

Setup* setup = nullptr;

void BM_ConsoleRoundTrip(benchmark::State& state)
{
    TfPrincipale& w = setup->console->window();
    // The connection is made once, before the timing.
    w.SendCommand("1", "FD", "15", "00", "00", "0", true);
    for (auto _ : state) {
        w.SendCommand("1", "FD", "15", "00", "00", "0", true);
        if (w.runner().lastStatus() != 0x90) {
            state.SkipWithError("no reply");
            break;
        }
    }
}
BENCHMARK(BM_ConsoleRoundTrip)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

// The whole reply frame is in `got`.
bool wholeReply(const QByteArray& got)
{
    const QByteArray plain = UnescapeFrame(got);
    return plain.size() >= 4 && plain.size() >= quint8(plain[3]) + 6;
}

void BM_RawPingPong(benchmark::State& state)
{
    QTcpSocket socket;
    socket.connectToHost(kReader, Tdm01::kReaderTcpPort);
    while (socket.state() != QAbstractSocket::ConnectedState &&
           socket.state() != QAbstractSocket::UnconnectedState)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (socket.state() != QAbstractSocket::ConnectedState) {
        state.SkipWithError("no connection");
        return;
    }
    QByteArray got;
    for (auto _ : state) {
        got.clear();
        socket.write(kFrame);
        while (!wholeReply(got)) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            got += socket.readAll();
        }
    }
}
BENCHMARK(BM_RawPingPong)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

// The receive routine's pause alone, on an idle event loop: how late the
// system wakes a thread that sleeps 10 ms. The console pays it once a command
// and the ping-pong never sleeps.
void BM_BarePause(benchmark::State& state)
{
    platform::PumpWait::Reusable pause;
    for (auto _ : state)
        (void)pause.wait(static_cast<int>(kFramePauseSeconds * 1000));
}
BENCHMARK(BM_BarePause)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Setup s;
    setup = &s;
    FigureCollector runs;
    if (!RunBenchmarks(argc, argv, runs))
        return 1;
    const std::string console = "BM_ConsoleRoundTrip";
    const std::string raw = "BM_RawPingPong";
    const std::string what =
        "console round trip over loopback against the simulator, beyond the 10 ms pause (subtracted)";
    if (!runs.ready(what, {console, raw}))
        return runs.status();
    const double beyond = runs.real(console) - kFramePauseSeconds;
    const double timeRatio = beyond / runs.real(raw);
    const double cpuRatio = runs.cpu(console) / runs.cpu(raw);
    const std::string bare = "BM_BarePause";
    const std::string pauseNote = runs.has(bare) ? Format("; a bare 10 ms pause ends %.0f us late",
                                                          (runs.real(bare) - kFramePauseSeconds) * 1e6) +
                                                       Format(", CPU %.0f us", runs.cpu(bare) * 1e6)
                                                 : std::string();
    PrintFigure(what,
                Format("%.0f us", beyond * 1e6) + Format(" (%.2fx raw)", timeRatio) +
                    Format(", CPU %.0f us", runs.cpu(console) * 1e6) + Format(" (%.2fx raw)", cpuRatio),
                Format("raw socket %.0f us", runs.real(raw) * 1e6) +
                    Format(", CPU %.0f us", runs.cpu(raw) * 1e6) + pauseNote,
                "<= 1.5x raw time beyond the pauses; <= 3x its CPU", timeRatio <= 1.5 && cpuRatio <= 3);
    return runs.status();
}
