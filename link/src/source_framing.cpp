// Framing of the bytes of each source the receive routine is handed.
#include "source_framing.h"

#include "link/frame_codec.h"

#include <utility>

namespace
{
// Longest reply frame, unescaped: FD reader ins n data(255) status checksum.
constexpr qsizetype kMaxPlainFrame = 255 + 6;
} // namespace

SourceFraming::SourceFraming(const QObject* from) : source(from)
{
    partialTimer.setSingleShot(true);
    // Time-outs end no earlier than they say.
    partialTimer.setTimerType(Qt::PreciseTimer);
}

void SourceFraming::resetScan()
{
    plain.clear(); // keeps its room
    plainCount = 0;
    scanned = 0;
}

void SourceFraming::clear()
{
    buffer.clear();
    pos = 0;
    resetScan();
    paused = false;
    pausedRaw.clear();
    pausedData.clear();
    partialSinceMs = -1;
    partialTimer.stop();
}

SourceFraming::Paused SourceFraming::takePaused()
{
    paused = false;
    return {std::exchange(pausedRaw, {}), std::exchange(pausedData, {})};
}

qsizetype SourceFraming::scanFrame(bool& broken, quint64& examined)
{
    // A start byte never travels escaped, so the frame that starts at pos
    // ends at the latest where the next one starts.
    const char* raw = buffer.data();
    const qsizetype size = this->size();
    auto keep = [this](quint8 b) {
        if (qsizetype(plain.size()) <= kMaxPlainFrame)
            plain.push_back(static_cast<char>(b));
        ++plainCount;
    };
    if (scanned == 0) {
        keep(kFrameStart);
        scanned = 1;
    }
    const qsizetype from = pos + scanned;
    qsizetype i = from;
    while (i < size) {
        const auto b = static_cast<quint8>(raw[i]);
        if (b == kFrameStart)
            break;
        if (b == kFrameEscape) {
            if (i + 1 >= size)
                break; // the pair is not complete yet
            const auto k = static_cast<quint8>(raw[i + 1]);
            if (k == kFrameStart) {
                // An escape cut short by the next frame: this one is broken.
                broken = true;
                ++i;
                break;
            }
            keep(static_cast<quint8>(kFrameEscape + k));
            i += 2;
        } else {
            keep(b);
            ++i;
        }
    }
    examined += quint64(i - from);
    scanned = i - pos;
    return i < size && static_cast<quint8>(raw[i]) == kFrameStart ? i : -1;
}

SourceFramings::SourceFramings(std::function<void(SourceFraming&)> stale) : stale_(std::move(stale))
{
    clock_.start();
}

// The sources that outlive it no longer reach it: watch_ goes with it.
SourceFramings::~SourceFramings() = default;

SourceFraming& SourceFramings::made(const QObject* source)
{
    std::shared_ptr<SourceFraming>& slot = framings_[source];
    if (!slot) {
        slot = std::make_shared<SourceFraming>(source);
        SourceFraming* made = slot.get();
        QObject::connect(&made->partialTimer, &QTimer::timeout, &watch_, [this, made] { stale_(*made); });
        if (source)
            QObject::connect(source, &QObject::destroyed, &watch_, [this, source] { forget(source); });
    }
    lastSource_ = source;
    last_ = slot.get();
    return *last_;
}

SourceFraming* SourceFramings::find(const QObject* source) const
{
    const auto it = framings_.constFind(source);
    return it == framings_.cend() ? nullptr : it.value().get();
}

void SourceFramings::forget(const QObject* source)
{
    // An examination or a pause still on the stack keeps its own hold.
    if (lastSource_ == source) {
        lastSource_ = nullptr;
        last_ = nullptr;
    }
    if (const std::shared_ptr<SourceFraming> gone = framings_.take(source))
        gone->partialTimer.stop();
}
