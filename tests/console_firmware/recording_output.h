#pragma once

// An output for the update script that records every line it says.

#include "firmware/firmware_script.h"
#include "platform/clock.h"
#include "platform/pump_wait.h"

#include <QList>
#include <QString>
#include <QStringList>

// Every line the script says, "debug ..." / "status ...", and its bars.
class RecordingOutput final : public firmware::FirmwareScriptOutput
{
public:
    void logDebug(const QString& text) override { lines << QStringLiteral("debug ") + text; }
    void showStatus(const QString& text) override { lines << QStringLiteral("status ") + text; }
    void setScriptProgress(int position, int maximum) override
    {
        scriptProgress = position;
        scriptMaximum = maximum;
        scriptProgressSeen << position;
    }
    void setTransferProgress(int position, int maximum) override
    {
        transferProgress = position;
        if (maximum > 0)
            transferMaximum = maximum;
        transferSeen << position;
    }
    void setDataText(const QString& text) override { dataText = text; }
    void showFreshFirmwareDefaults() override { ++defaultsShown; }
    void resetConfigView() override { lines << QStringLiteral("reset config view"); }
    void setListingCheck(bool check) override { listingChecks << check; }
    void transferEnded() override { ++transfersEnded; }
    // With a manual clock the pause moves it on; otherwise it is a real one.
    void pause(std::chrono::milliseconds ms, const std::function<bool()>& over) override
    {
        pauses << ms.count();
        const qint64 waited = duringPause ? duringPause(ms.count()) : ms.count();
        if (clock)
            clock->advance(waited);
        else
            (void)platform::PumpWait::wait(static_cast<int>(ms.count()), over);
    }

    [[nodiscard]] bool has(const QString& line) const { return lines.contains(line); }
    [[nodiscard]] qsizetype indexOf(const QString& line) const { return lines.indexOf(line); }

    QStringList lines;
    int scriptProgress = -1;
    int scriptMaximum = -1;
    QList<int> scriptProgressSeen;
    int transferProgress = -1;
    int transferMaximum = -1;
    QList<int> transferSeen;
    QString dataText;
    int defaultsShown = 0;
    QList<bool> listingChecks;
    int transfersEnded = 0;
    QList<qint64> pauses;
    platform::ManualClock* clock = nullptr;
    // Called as a pause starts: returns how long it lasted (it ends early).
    std::function<qint64(qint64 ms)> duringPause;
};
