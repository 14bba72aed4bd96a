#pragma once

// A ConsolePort that records what the module asks of the main window, and
// (once it listens to a module) what the module tells it by its signals.
#include "link/console_port.h"
#include "link/module_pause.h"
#include "link/reply_sink.h"
#include "link/tdm01.h"

#include "platform/pump_wait.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <map>

// Port: ConsolePort, or an interface made of it that a test completes.
template <class Port = ConsolePort> class BasicFakeConsole : public Port
{
public:
    using Option = ConsolePort::Option;
    struct Alert {
        QString header;
        QString text;
        quint32 colour;
        int seconds;
        int position;
        qint64 count = 1;
    };
    struct Led {
        bool on = false;
        QString hint;
    };

    QStringList log;    // lines with time stamps (raw false)
    QStringList rawLog; // raw lines
    QStringList status;
    QList<Alert> alerts;
    std::map<Option, bool> options{{Option::LogDev1, false}, {Option::LogDev2, false},
                                   {Option::LogInOut, true}, {Option::ResynchroAuto, true},
                                   {Option::Pings, false},   {Option::Usbs, true}};

    // Told by the module's signals.
    QList<QByteArray> queue;
    std::map<Tdm01::Indicator, Led> leds;
    int resynchronisations = 0;
    int greetings = 0;
    // Runs when the module greets a reader on the TCP server.
    std::function<void()> onGreeting;
    // The USB listings: each step with what it carries, in order.
    QStringList usbSteps;
    QStringList usbItems;
    int usbReaderIndex = -1;
    QString versionText;

    void listen(Tdm01& dm)
    {
        QObject::connect(&dm, &Tdm01::replyQueued, [this](const QByteArray& r) { queue.append(r); });
        QObject::connect(&dm, &Tdm01::linkStateChanged,
                         [this](Tdm01::Indicator i, bool on, const QString& hint) {
                             leds[i] = {on, hint};
                         });
        QObject::connect(&dm.resynchronisation(), &Resynchronisation::resynchronisationDue,
                         [this] { ++resynchronisations; });
        QObject::connect(&dm.servers(), &ReaderServers::serverReaderConnected, [this] {
            ++greetings;
            if (onGreeting)
                onGreeting();
        });
        QObject::connect(&dm.usbListing(), &UsbListing::usbListingStarted, [this] {
            usbSteps << QStringLiteral("started");
            usbItems.clear();
            usbReaderIndex = -1;
        });
        QObject::connect(&dm.usbListing(), &UsbListing::usbReaderFound, [this](const QString& name) {
            usbSteps << QStringLiteral("found ") + name;
            versionText = name;
        });
        QObject::connect(&dm.usbListing(), &UsbListing::usbDevicesListed,
                         [this](const QStringList& items, int index) {
                             usbSteps << QStringLiteral("listed %1 %2").arg(items.size()).arg(index);
                             usbItems = items;
                             usbReaderIndex = index;
                         });
        QObject::connect(&dm.usbListing(), &UsbListing::usbReaderReturned,
                         [this] { usbSteps << QStringLiteral("returned"); });
        QObject::connect(&dm.usbListing(), &UsbListing::usbReaderMissing,
                         [this] { usbSteps << QStringLiteral("missing"); });
        QObject::connect(&dm.usbListing(), &UsbListing::usbListingEnded,
                         [this] { usbSteps << QStringLiteral("ended"); });
    }

    void logDebug(const QString& text, bool raw) override { (raw ? rawLog : log).append(text); }
    void showStatus(const QString& text) override { status.append(text); }
    using ConsolePort::showDesktopAlert;
    void showDesktopAlert(const QString& h, const QString& t, quint32 c, int s, int p, qint64 count) override
    {
        alerts.append({h, t, c, s, p, count});
    }
    bool option(Option o) const override { return options.at(o); }
};

using FakeConsole = BasicFakeConsole<>;

// The module's pauses, recorded.
class FakePause final : public ModulePause
{
public:
    QList<int> delays;
    // Runs in place of the pause; without it the pause pumps events when
    // pumpDelays is set and does nothing otherwise.
    std::function<void(int)> onDelay;
    bool pumpDelays = false;

    void wait(int ms) override
    {
        delays.append(ms);
        if (onDelay)
            onDelay(ms);
        else if (pumpDelays)
            (void)platform::PumpWait::wait(ms);
    }
};

// The command runner's part for the receive routine: the session counter, the
// outcome of the last frame, a reply wait with its time-out.
class FakeReplies final : public ReplySink
{
public:
    quint16 counter = 0;
    quint16 noWaitCopy = 0;
    bool done = false;
    qint32 status = 0;
    QList<ReplyFrame> frames; // every frame checked
    int lost = 0;
    int okCleared = 0;
    QTimer timeout; // the reply time-out: it ends the wait too

    FakeReplies()
    {
        timeout.setInterval(1000);
        QObject::connect(&timeout, &QTimer::timeout, [this] {
            timeout.stop();
            done = true;
        });
    }
    void frameArrived() override { timeout.stop(); }
    FrameCount countFrame(const QObject*) override
    {
        noWaitCopy = ++counter;
        return {counter, true};
    }
    void frameChecked(const ReplyFrame& frame) override
    {
        frames.append(frame);
        done = true;
        if (frame.checksumOk)
            status = frame.status;
    }
    void replyLost(const QObject*) override
    {
        timeout.stop();
        done = true;
        ++lost;
    }
    void replyOkCleared() override { ++okCleared; }
    [[nodiscard]] int replyTimeoutMs() const override { return timeout.interval(); }
};
