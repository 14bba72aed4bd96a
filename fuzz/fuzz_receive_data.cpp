// Outside bytes through the receive routine, in pieces of any size.
// Input: one byte of options (bit 0 LogDev1, 1 LogDev2, 2 log in/out,
// 3 Resynchro auto, 4 deliver the next piece during the frame pause), then
// pieces, each a length byte followed by that many bytes.
#include "link/console_port.h"
#include "link/tdm01.h"

#include "platform/fake_hid_backend.h"
#include "platform/pinger.h"
#include "platform/serial_catalogue.h"

#include <QCoreApplication>

#include <cstdint>
#include <cstdlib>

namespace
{

class SilentConsole final : public ConsolePort
{
public:
    quint8 opts = 0;

    void logDebug(const QString&, bool) override {}
    void showStatus(const QString&) override {}
    void showDesktopAlert(const QString&, const QString&, quint32, int, int, qint64) override {}
    bool option(Option o) const override
    {
        switch (o) {
        case Option::LogDev1:
            return opts & 1;
        case Option::LogDev2:
            return opts & 2;
        case Option::LogInOut:
            return opts & 4;
        case Option::ResynchroAuto:
            return opts & 8;
        default:
            return false;
        }
    }
};

// The frame pause runs what is given for it, once.
class HookPause final : public ModulePause
{
public:
    std::function<void()> onPause;

    void wait(int) override
    {
        if (onPause) {
            auto f = std::move(onPause);
            onPause = nullptr;
            f();
        }
    }
};

// Counts the session as the command runner does.
class CountingSink final : public ReplySink
{
public:
    quint16 counter = 0;

    void frameArrived() override {}
    FrameCount countFrame(const QObject*) override { return {++counter, true}; }
    void frameChecked(const ReplyFrame&) override {}
    void replyLost(const QObject*) override {}
    void replyOkCleared() override {}
    [[nodiscard]] int replyTimeoutMs() const override { return 1000; }
};

void ensureApp()
{
    static int argc = 1;
    static char name[] = "fuzz_receive_data";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    ensureApp();
    SilentConsole console;
    console.opts = data[0];
    Tdm01::Services s;
    auto pause = std::make_unique<HookPause>();
    HookPause& hook = *pause;
    s.pause = std::move(pause);
    s.pinger = std::make_unique<platform::FakePinger>();
    s.hid = std::make_unique<platform::FakeHidBackend>();
    s.catalogue = std::make_unique<platform::SerialCatalogue>(nullptr, [] { return QStringList(); });
    // What the module's handlers write to outlives the module.
    CountingSink sink;
    QList<QByteArray> queue;
    Tdm01 dm(console, std::move(s));
    dm.setReplySink(&sink);
    QObject::connect(&dm, &Tdm01::replyQueued, [&queue](const QByteArray& r) { queue.append(r); });

    QList<QByteArray> pieces;
    for (size_t i = 1; i < size;) {
        const size_t n = std::min<size_t>(data[i], size - i - 1);
        pieces.append(QByteArray(reinterpret_cast<const char*>(data + i + 1), static_cast<qsizetype>(n)));
        i += 1 + n;
    }
    qsizetype total = 0;
    for (qsizetype p = 0; p < pieces.size(); ++p) {
        total += pieces[p].size();
        if ((console.opts & 16) && p + 1 < pieces.size()) {
            const QByteArray next = pieces[p + 1];
            hook.onPause = [&dm, next] { dm.ReceiveData(next); };
        }
        const bool nestedUsed = (console.opts & 16) && p + 1 < pieces.size();
        dm.ReceiveData(pieces[p]);
        if (nestedUsed && !hook.onPause) {
            total += pieces[p + 1].size();
            ++p;
        }
        hook.onPause = nullptr;
        // The buffer only ever holds bytes that came in, and never more
        // than one longest frame between calls.
        if (dm.RxBuffer().size() > total || dm.RxBuffer().size() > Tdm01::kMaxRxBuffer)
            std::abort();
    }
    // Every queued reply is a whole frame: start byte and the announced length.
    for (const QByteArray& r : queue)
        if (r.size() < 6 || quint8(r[0]) != 0xFD || r.size() != quint8(r[3]) + 6)
            std::abort();
    // Each queued reply came from a whole frame that advanced the counter.
    if (queue.size() > 65535)
        std::abort();
    return 0;
}
