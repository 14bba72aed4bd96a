// The frame codec on a 64-byte command: build (checksum and escaping),
// unescape and check, plain and scrambled as the console sends it, beside a
// plain copy of the same bytes. Figures: the CPU time as a share of the
// frame's wire time at 57600 baud.
#include "bench_figures.h"

#include "link/frame_codec.h"
#include "link/scrambling.h"

#include <QByteArray>
#include <QRandomGenerator>

namespace
{

constexpr int kCommandBytes = 64;
constexpr double kBaud = 57600;
// Start, 8 data bits, stop.
constexpr double kWireSeconds = kCommandBytes * 10 / kBaud;

// Reader byte, Ins P1 P2 P3 and data: kCommandBytes on the wire, unescaped.
QByteArray commandBody(quint8 ins)
{
    QByteArray body;
    body.append(char(1)).append(char(ins)).append(char(0)).append(char(0));
    const int data = kCommandBytes - 7; // start, reader .. P3, checksum
    body.append(char(data));
    QRandomGenerator gen(42);
    for (int i = 0; i < data; ++i)
        body.append(char(gen.bounded(256)));
    return body;
}

void BM_PlainCopy(benchmark::State& state)
{
    const QByteArray body = commandBody(0x15);
    QByteArray copy;
    for (auto _ : state) {
        copy = QByteArray(body.constData(), body.size());
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_PlainCopy);

// Build, unescape, check (the bytes of a frame add up to 0xFF): what a
// command costs on both ends.
bool codecPass(const QByteArray& body)
{
    const QByteArray wire = BuildFrame(body);
    const QByteArray plain = UnescapeFrame(wire);
    quint8 sum = 0;
    for (char c : plain)
        sum = quint8(sum + quint8(c));
    return sum == 0xFF;
}

void BM_Codec(benchmark::State& state)
{
    const QByteArray body = commandBody(0x15);
    for (auto _ : state)
        benchmark::DoNotOptimize(codecPass(body));
}
BENCHMARK(BM_Codec);

// As the console sends a secured command: the body scrambled under the
// session, then the frame built, unescaped and checked.
void BM_CodecScrambled(benchmark::State& state)
{
    const QByteArray command = commandBody(0xA9);
    const QByteArray reader = command.left(1);
    const QByteArray fields = command.mid(1);
    const SessionKey key;
    quint16 session = 0x1234;
    for (auto _ : state) {
        QByteArray body = fields;
        SecureCommand(body, session, SystemRandomByte(), key);
        benchmark::DoNotOptimize(codecPass(reader + body));
        ++session;
    }
}
BENCHMARK(BM_CodecScrambled);

} // namespace

int main(int argc, char** argv)
{
    FigureCollector runs;
    if (!RunBenchmarks(argc, argv, runs))
        return 1;
    // CPU time: on a shared machine the wall clock mostly adds the waits for
    // a CPU.
    const struct {
        const char* what;
        const char* run;
        double goal;
        const char* goalText;
    } figures[] = {
        {"codec, 64-byte command: build + escape + unescape + checksum, share of its wire time at 57600 baud",
         "BM_Codec", 1e-4, "< 1e-4"},
        {"the same with scrambling, as the console sends it", "BM_CodecScrambled", 5e-5, "< 5e-5"},
    };
    for (const auto& f : figures) {
        if (!runs.ready(f.what, {f.run, "BM_PlainCopy"}))
            continue;
        const double share = runs.cpu(f.run) / kWireSeconds;
        PrintFigure(f.what, Format("%.2g", share) + Format(" (%.0f ns CPU)", runs.cpu(f.run) * 1e9),
                    Format("copy %.0f ns", runs.cpu("BM_PlainCopy") * 1e9), f.goalText, share < f.goal);
    }
    return runs.status();
}
