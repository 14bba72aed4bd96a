#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <stdexcept>
#include <vector>

// No timer could be had for the pool.
class ECTLOutOfResources : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class TCTLTimerPool;
// OnTimer: the pool, the logical timer's identifier and its firing count.
using TCTLTimerPoolEvent = std::function<void(TCTLTimerPool* Sender, quint16 Ident, qint32 Counter)>;

// One timer of period MinInterval drives any number of logical timers. A
// logical timer fires on every pass whose number its interval factor
// divides; it stops by itself after its limit count of firings.
class TCTLTimerPool : public QObject
{
    Q_OBJECT

public:
    // A logical timer's own handler: the pool and the timer's identifier.
    using TimerHandler = std::function<void(TCTLTimerPool& pool, quint16 ident)>;
    struct LogicalTimer {
        qint32 limit = 0; // firings before it stops; 0 or less: no limit
        qint32 count = 0; // firings so far
        bool enabled = true;
        quint16 ident = 0;
        qint32 factor = 1; // fires on passes it divides
        TimerHandler handler;
    };

    static constexpr int kMinIntervalLow = 1;
    static constexpr int kMinIntervalHigh = 65535;

    explicit TCTLTimerPool(QObject* owner = nullptr, int minInterval = 1000);
    ~TCTLTimerPool() override;

    [[nodiscard]] const QString& About() const { return about_; }
    void SetAbout(const QString& v) { about_ = v; }
    // Period of the driving timer, in milliseconds (1 to 65535).
    [[nodiscard]] int MinInterval() const { return minInterval_; }
    void SetMinInterval(int ms);
    void SetOnTimer(TCTLTimerPoolEvent handler) { onTimer_ = std::move(handler); }

    // Adds a logical timer (enabled, count 0); the driving timer is not armed.
    void AddTimer(quint16 ident, qint32 factor, qint32 limit = 0, TimerHandler handler = {});
    [[nodiscard]] const std::vector<LogicalTimer>& Timers() const { return timers_; }
    [[nodiscard]] int EnabledCount() const;

    // Stops the driving timer; with on, starts it again when a logical timer
    // is enabled (the pass counter then restarts at 1). Throws
    // ECTLOutOfResources "Pas assez de timers disponibles" when this thread
    // cannot run a timer.
    void ArmWindowTimer(bool on);
    [[nodiscard]] bool Active() const { return active_; }
    [[nodiscard]] qint32 PassCounter() const { return pass_; }
    // One pass: every enabled timer whose factor divides the pass counter
    // fires, then the pass counter advances. Nothing while updating.
    void FireDueTimers();
    void SetUpdating(bool v) { updating_ = v; }
    // Stops the driving timer and drops every logical timer.
    void RemoveAllTimers();

private:
    void tick();

    QString about_;
    int minInterval_;
    TCTLTimerPoolEvent onTimer_;
    std::vector<LogicalTimer> timers_;
    QTimer timer_;
    bool active_ = false;
    qint32 pass_ = 0;
    bool busy_ = false;
    bool updating_ = false;
};
