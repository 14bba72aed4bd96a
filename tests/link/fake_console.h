#pragma once

// A ConsolePort that records what the module asks of the main window.
#include "link/console_port.h"

#include "platform/pump_wait.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>

class FakeConsole : public ConsolePort
{
public:
    struct Alert {
        QString header;
        QString text;
        quint32 colour;
        int seconds;
        int position;
    };
    struct Led {
        bool on = false;
        QString hint;
    };

    QStringList log;    // lines with time stamps (raw false)
    QStringList rawLog; // raw lines
    QStringList status;
    QList<Alert> alerts;
    QList<QByteArray> queue;
    QList<int> delays;
    std::map<Option, bool> options{{Option::LogDev1, false}, {Option::LogDev2, false},
                                   {Option::LogInOut, true}, {Option::ResynchroAuto, true},
                                   {Option::Pings, false},   {Option::Usbs, true}};
    std::map<Indicator, Led> leds;
    int reader = 0;
    bool script = false; // an update script runs
    int usbReturns = 0;
    int link = -2;
    QStringList usbItems;
    int usbSelected = -1;
    int configResets = 0;
    QString versionText;
    int usbReadersRemoved = 0;
    QList<int> synchronised;
    int greetings = 0;

    // Runs in place of the pause; without it the pause pumps events when
    // pumpDelays is set and does nothing otherwise.
    std::function<void(int)> onDelay;
    bool pumpDelays = false;
    // Runs when the module greets a reader on the TCP server.
    std::function<void()> onGreeting;

    void logDebug(const QString& text, bool raw) override { (raw ? rawLog : log).append(text); }
    void showStatus(const QString& text) override { status.append(text); }
    void showDesktopAlert(const QString& h, const QString& t, quint32 c, int s, int p) override
    {
        alerts.append({h, t, c, s, p});
    }
    void delay(int ms) override
    {
        delays.append(ms);
        if (onDelay)
            onDelay(ms);
        else if (pumpDelays)
            (void)platform::PumpWait::wait(ms);
    }
    bool option(Option o) const override { return options.at(o); }
    void setIndicator(Indicator i, bool on, const QString& hint) override { leds[i] = {on, hint}; }
    int readerNumber() const override { return reader; }
    void setReaderNumber(int n) override { reader = n; }
    bool scriptRunning() const override { return script; }
    void usbReaderReturned() override { ++usbReturns; }
    int currentLink() const override { return link; }
    void queueReply(const QByteArray& r) override { queue.append(r); }
    void clearUsbList() override
    {
        usbItems.clear();
        usbSelected = -1;
    }
    int addUsbItem(const QString& t) override
    {
        usbItems.append(t);
        return static_cast<int>(usbItems.size() - 1);
    }
    void selectUsbItem(int i) override { usbSelected = i; }
    void resetConfigView() override { ++configResets; }
    void setVersionText(const QString& t) override { versionText = t; }
    void removeUsbReaders() override { ++usbReadersRemoved; }
    void synchronise(int r) override { synchronised.append(r); }
    void greetServerReader() override
    {
        ++greetings;
        if (onGreeting)
            onGreeting();
    }
};
