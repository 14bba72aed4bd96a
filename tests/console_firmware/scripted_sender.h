/*
 * Test doubles for the firmware pages. ScriptedSender answers each OperationStep through a reply
 * function that the test supplies, and records each write with the ManualClock time it happened.
 * It moves that clock by the step's pause and then by a round trip or a timeout, and trace() turns
 * the recorded steps into short hex lines for comparison. RecordingOutput collects what a firmware
 * script reports as text lines and progress values.
 */
#pragma once

// A command sender whose replies a test scripts, on a clock the sender moves
// by each pause and each round trip; and an output that records every line.

#include "command_results.h"
#include "print_helpers.h"

#include "firmware/firmware_script.h"
#include "firmware/play_list.h"

#include "pages/operation.h"
#include "platform/clock.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <ostream>

struct SentStep {
    pages::OperationStep step;
    qint64 atMs = 0; // clock time of the write
};

class ScriptedSender final : public pages::CommandSender
{
public:
    using Reply = std::function<pages::CommandResult(const pages::OperationStep&)>;

    ScriptedSender(platform::ManualClock& clock, Reply reply) : clock_(clock), reply_(std::move(reply)) {}

    // Worked case: a step with a 250 ms pause sent at clock 0 is recorded at 250. If it waits for
    // a reply that comes in time, the clock ends at 270; if the reply times out, it ends at 1500.
    pages::CommandResult send(const pages::OperationStep& step) override
    {
        clock_.advance(step.pauseBefore.count());
        sent.append({step, clock_.nowMs()});
        // Past 10000 sends the test fails with an exception rather than letting a looping job run
        // forever.
        if (sent.size() > 10000)
            throw std::runtime_error("a job that never ends");
        // The reply function runs for every step, even when its result is thrown away because no
        // reply is awaited.
        pages::CommandResult r = reply_(step);
        if (!step.waitReply)
            return {};
        clock_.advance(r.timedOut ? timeoutMs : roundTripMs);
        return r;
    }

    // "35", "54@0", "D0 11 22" ...: instruction, then data, "@n" for a reader
    // other than the default.
    [[nodiscard]] QStringList trace(int defaultReader = 1) const
    {
        QStringList out;
        for (const SentStep& s : sent) {
            const pages::CommandBody& c = s.step.command;
            // The instruction is always two upper-case hex digits, so 0x1 shows as 01.
            QString t = QString::number(c.ins, 16).toUpper().rightJustified(2, QLatin1Char('0'));
            if (!c.data.isEmpty())
                t += QLatin1Char(' ') + QString::fromLatin1(c.data.toHex(' ').toUpper());
            // The reader suffix appears only when the step names a reader other than
            // defaultReader. With the default 1, instruction 0x54 for reader 0 gives 54@0.
            if (c.reader && *c.reader != defaultReader)
                t += QLatin1Char('@') + QString::number(*c.reader);
            out << t;
        }
        return out;
    }

    QList<SentStep> sent;
    qint64 roundTripMs = 20;
    qint64 timeoutMs = 1250;

private:
    platform::ManualClock& clock_;
    Reply reply_;
};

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
        // A zero or negative maximum keeps the last positive one, while each position is still
        // appended to transferSeen.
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
