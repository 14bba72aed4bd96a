#pragma once

// An output for the update script that records every line it says.

#include "firmware/firmware_script.h"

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
};
