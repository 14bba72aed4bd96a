#pragma once

#include "link/console_port.h"

#include <QObject>
#include <QTimer>

// The resynchronisation wait (TimerReSynch, 200 ms, one-shot) that follows a
// synchronisation error: with "Resynchro auto" the console then synchronises
// the reader again.
class Resynchronisation : public QObject
{
    Q_OBJECT
public:
    explicit Resynchronisation(ConsolePort& console, QObject* parent = nullptr);

    void startResynchronisation() { TimerReSynch.start(); }
    void stopResynchronisation() { TimerReSynch.stop(); }
    [[nodiscard]] const QTimer& timer() const { return TimerReSynch; }
    void setInterval(int ms) { TimerReSynch.setInterval(ms); }

    // Event handler (run by the timer).
    void TimerReSynchTimer();

signals:
    // With "Resynchro auto": synchronise the reader of eNumLect.
    void resynchronisationDue();

private:
    ConsolePort& console_;
    QTimer TimerReSynch;
};
