#pragma once

// A reader engine in the Qt event loop: reboot timing, events and the signals
// the links follow.

#include "readersim/reader_engine.h"

#include <QObject>
#include <QTimer>

namespace readersim
{

class SimulatedReader : public QObject
{
    Q_OBJECT
public:
    explicit SimulatedReader(const ReaderConfig& config = {}, QObject* parent = nullptr,
                             const platform::Clock* clock = nullptr);

    [[nodiscard]] ReaderEngine& engine() { return engine_; }
    [[nodiscard]] const ReaderEngine& engine() const { return engine_; }

    // Sends an event frame on every link the reader has.
    void sendEvent(quint8 ins, const QByteArray& data, quint8 status = 0x90);
    // Sends bytes as they are on every link the reader has (junk for tests).
    void sendJunk(const QByteArray& bytes);
    void takeDown() { engine_.takeDown(); }
    void bringUp() { engine_.bringUp(); }

signals:
    // Wire bytes sent unasked (an event frame, junk), for every link of the reader.
    void unsolicited(const QByteArray& wire);
    // The reader went down (reboot, control) or came back.
    void availabilityChanged(bool up);
    // Number, mode or availability changed.
    void stateChanged();

private:
    void refreshState();

    ReaderEngine engine_;
    QTimer rebootTimer_;
    bool lastUp_ = true;
    bool refreshQueued_ = false;
};

} // namespace readersim
