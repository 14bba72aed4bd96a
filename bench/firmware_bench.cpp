// A 64 KiB firmware sent by the update script over a pty to the simulated
// reader, beside its floor: the wire time at 57600 baud (10 bits a byte) of
// every record and its reply. The pty moves bytes at once, so each frame is
// held for its wire time on the way out and on the way back, as a serial line
// would; what the run takes beyond the floor is the script, the framing and
// the simulator.
#include "bench_figures.h"

#include "../tests/console_firmware/recording_output.h"
#include "wire_sender.h"

#include "firmware/firmware_script.h"
#include "link/frame_codec.h"
#include "platform/clock.h"
#include "readersim/pty_endpoint.h"
#include "readersim/simulated_reader.h"
#include "readersim/simulator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSerialPort>

#include <chrono>
#include <thread>

namespace
{

constexpr double kBitsPerByte = 10.0;
constexpr double kBaud = 57600.0;

double WireMs(qsizetype bytes)
{
    return double(bytes) * kBitsPerByte * 1000.0 / kBaud;
}

// 64 KiB of data in blocks of 255 bytes, then the activation and the reboot.
QByteArray Firmware64k()
{
    QByteArray file;
    qsizetype left = 64 * 1024;
    quint8 v = 0;
    while (left > 0) {
        const int n = static_cast<int>(qMin<qsizetype>(255, left));
        file.append('\x4c').append(static_cast<char>(n));
        for (int i = 0; i < n; ++i)
            file.append(static_cast<char>(v++));
        left -= n;
    }
    return file + QByteArray::fromHex("410201025200ff");
}

// Holds each frame for its wire time and measures the transfer: from the
// first record's write to the reboot record's reply.
class SerialLine final : public pages::CommandSender
{
public:
    explicit SerialLine(WireSender& wire) : wire_(wire) {}

    pages::CommandResult send(const pages::OperationStep& step) override
    {
        const pages::CommandBody& c = step.command;
        const bool record = c.ins == 0xD0 || c.ins == 0xD1 || c.ins == 0x01;
        if (record && !clock_.isValid())
            clock_.start();
        const QByteArray out = BuildFrame(QByteArray(1, static_cast<char>(c.reader.value_or(1))) + c.bytes());
        hold(WireMs(out.size()));
        pages::CommandResult r = wire_.send(step);
        if (r.replied()) {
            QByteArray body;
            body.append(static_cast<char>(c.reader.value_or(1))).append(static_cast<char>(c.ins));
            body.append(static_cast<char>(r.data.size())).append(r.data).append(static_cast<char>(r.status));
            const double back = WireMs(BuildFrame(body).size());
            hold(back);
            if (record)
                floorMs += WireMs(out.size()) + back;
        }
        if (c.ins == 0x01)
            transferMs = double(clock_.nsecsElapsed()) / 1e6;
        return r;
    }

    double floorMs = 0;
    double transferMs = 0;

private:
    static void hold(double ms)
    {
        std::this_thread::sleep_for(std::chrono::microseconds(static_cast<qint64>(ms * 1000)));
    }

    WireSender& wire_;
    QElapsedTimer clock_;
};

void BM_FirmwareTransfer64k(benchmark::State& state)
{
    const firmware::FirmwareImage image = firmware::CheckFirmware(Firmware64k());
    double floorMs = 0;
    double transferMs = 0;
    for (auto _ : state) {
        readersim::Simulator sim;
        readersim::ReaderConfig config;
        config.scrambling = false;
        config.startInBootLoader = true;
        config.rebootMs = 0;
        readersim::SimulatedReader* reader = sim.addReader(config);
        readersim::PtyEndpoint* pty = sim.addPty(reader);
        QSerialPort port(pty->slavePath());
        port.setBaudRate(57600);
        if (!port.open(QIODevice::ReadWrite)) {
            state.SkipWithError("pty not opened");
            return;
        }
        WireSender wire(&port, 1250);
        wire.side.scrambling = false;
        SerialLine line(wire);
        RecordingOutput out;
        platform::SteadyClock clock;
        firmware::FirmwareScriptSettings s;
        s.versionText = QStringLiteral("[boot 1.02]");
        s.fileName = QStringLiteral("64k.fvrn");
        s.rebootRescan = std::chrono::milliseconds(0); // the transfer is what is measured
        s.watchdogPauses = false;
        firmware::FirmwareScript script(image, s, clock, out);
        line.run(script);
        if (!script.firmwareSent()) {
            state.SkipWithError("transfer failed");
            return;
        }
        state.SetIterationTime(line.transferMs / 1000.0);
        floorMs = line.floorMs;
        transferMs = line.transferMs;
    }
    state.counters["floor_ms"] = floorMs;
    state.counters["transfer_ms"] = transferMs;
}
BENCHMARK(BM_FirmwareTransfer64k)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    FigureCollector runs;
    if (!RunBenchmarks(argc, argv, runs))
        return 1;
    const std::string what = "firmware transfer, 64 KiB over a serial line at 57600 baud";
    if (!runs.ready(what, {"BM_FirmwareTransfer64k"}))
        return runs.status();
    const double floorMs = runs.counter("BM_FirmwareTransfer64k", "floor_ms");
    const double transferMs = runs.counter("BM_FirmwareTransfer64k", "transfer_ms");
    const double ratio = floorMs > 0 ? transferMs / floorMs : 0;
    PrintFigure(what, Format("%.0f ms", transferMs) + Format(" (%.3f of the floor)", ratio),
                Format("wire time %.0f ms", floorMs), "<= 1.10 of the wire time", ratio > 0 && ratio <= 1.10);
    return runs.status();
}
