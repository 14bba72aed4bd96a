// Reader rescan and resynchronisation timers.
#include "link/reader_rescan.h"
#include "link/resynchronisation.h"

ReaderRescan::ReaderRescan(QObject* parent) : QObject(parent)
{
    // Repeating: rescanTick comes every 3000 ms until TimerScan is stopped.
    TimerScan.setInterval(3000);
    TimerScan.setTimerType(Qt::PreciseTimer);
    connect(&TimerScan, &QTimer::timeout, this, &ReaderRescan::rescanTick);
}

Resynchronisation::Resynchronisation(ConsolePort& console, QObject* parent)
    : QObject(parent), console_(console)
{
    TimerReSynch.setInterval(200);
    // Single shot: each start gives one tick 200 ms later, and a restart before then pushes that
    // tick back.
    TimerReSynch.setSingleShot(true);
    TimerReSynch.setTimerType(Qt::PreciseTimer);
    connect(&TimerReSynch, &QTimer::timeout, this, &Resynchronisation::TimerReSynchTimer);
}

void Resynchronisation::TimerReSynchTimer()
{
    TimerReSynch.stop();
    // resynchronisationDue is emitted only if ResynchroAuto is on when the timer fires.
    if (console_.option(ConsolePort::Option::ResynchroAuto))
        emit resynchronisationDue();
}
