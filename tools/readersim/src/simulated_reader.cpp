#include "readersim/simulated_reader.h"

namespace readersim
{

SimulatedReader::SimulatedReader(const ReaderConfig& config, QObject* parent, const platform::Clock* clock)
    : QObject(parent), engine_(config, clock)
{
    rebootTimer_.setSingleShot(true);
    connect(&rebootTimer_, &QTimer::timeout, this, &SimulatedReader::refreshState);
    lastUp_ = engine_.isUp();
    // Changes happen while a frame is handled; the links act on them once the
    // reply to that frame has gone out.
    engine_.setStateListener([this] {
        if (refreshQueued_)
            return;
        refreshQueued_ = true;
        QMetaObject::invokeMethod(this, &SimulatedReader::refreshState, Qt::QueuedConnection);
    });
}

void SimulatedReader::sendEvent(quint8 ins, const QByteArray& data, quint8 status)
{
    const QByteArray wire = engine_.unsolicitedFrame(ins, data, status);
    if (!wire.isEmpty())
        emit unsolicited(wire);
}

void SimulatedReader::sendJunk(const QByteArray& bytes)
{
    engine_.note(QStringLiteral("junk, %1 bytes").arg(bytes.size()));
    emit unsolicited(bytes);
}

void SimulatedReader::refreshState()
{
    refreshQueued_ = false;
    if (const qint64 endsAt = engine_.rebootEndsAtMs(); endsAt > 0) {
        // The engine's clock may be a test clock: wake up when the real time
        // has passed too, then look again.
        const qint64 left = endsAt - engine_.nowMs();
        rebootTimer_.start(static_cast<int>(qBound(qint64(1), left, qint64(3600000))));
    }
    const bool up = engine_.isUp();
    if (up != lastUp_) {
        lastUp_ = up;
        emit availabilityChanged(up);
    }
    emit stateChanged();
}

} // namespace readersim
