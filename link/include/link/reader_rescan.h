#pragma once

#include <QObject>
#include <QTimer>

// The reader rescan (TimerScan, 3000 ms): each tick asks the console to look
// for the readers again.
class ReaderRescan : public QObject
{
    Q_OBJECT
public:
    explicit ReaderRescan(QObject* parent = nullptr);

    [[nodiscard]] int rescanIntervalMs() const { return TimerScan.interval(); }
    void setRescanInterval(int ms) { TimerScan.setInterval(ms); }
    void startRescan() { TimerScan.start(); }
    void startRescan(int ms) { TimerScan.start(ms); }
    void stopRescan() { TimerScan.stop(); }
    [[nodiscard]] bool rescanActive() const { return TimerScan.isActive(); }
    [[nodiscard]] const QTimer& timer() const { return TimerScan; }

signals:
    // TimerScan ticked.
    void rescanTick();

private:
    QTimer TimerScan;
};
