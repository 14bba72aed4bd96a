#pragma once

// What one command gave back, and the shape of the jobs that send several
// commands in a row (version read, configuration write, firmware script, card
// loops, test runs). A job hands out its steps one at a time and is told each
// result; the command runner sends the steps and owns every wait.

#include "pages/command_body.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <optional>

namespace pages
{

struct CommandResult {
    bool ok = false;          // a reply came and its status was judged good
    qint32 status = 0;        // the reply's status byte (0 without a reply)
    QByteArray data;          // the reply's data
    qint64 elapsedMs = 0;     // from the write to the reply or the time-out
    bool timedOut = false;    // no reply before the time-out
    bool writeFailed = false; // the frame could not be written on the link

    [[nodiscard]] bool replied() const { return !timedOut && !writeFailed; }
};

// One command of a job, with what the runner does around it.
struct OperationStep {
    CommandBody command;
    bool waitReply = true;                    // false: sent without waiting (play lists, loops)
    std::chrono::milliseconds pauseBefore{0}; // a pause the job asks for before the write
};

class Operation
{
public:
    enum class State { Ready, Running, Done, Failed };

    virtual ~Operation() = default;

    // The next step, or none when the job is over (state() then tells how).
    [[nodiscard]] virtual std::optional<OperationStep> next() = 0;
    // The result of the step next() gave last (also for steps sent without wait).
    virtual void onResult(const CommandResult& result) = 0;
    // Asked to stop: the next call to next() gives none.
    virtual void cancel() { fail(QString()); }

    [[nodiscard]] State state() const { return state_; }
    [[nodiscard]] const QString& errorText() const { return error_; }
    // How long the whole job may take (0: no limit of its own).
    [[nodiscard]] std::chrono::milliseconds timeout() const { return timeout_; }
    // The job has the reader to itself while it runs (a firmware update):
    // its steps are the only commands that reach the reader meanwhile.
    [[nodiscard]] virtual bool holdsReader() const { return false; }

protected:
    void setTimeout(std::chrono::milliseconds t) { timeout_ = t; }
    void start() { state_ = State::Running; }
    void finish() { state_ = State::Done; }
    void fail(const QString& text)
    {
        state_ = State::Failed;
        error_ = text;
    }

private:
    State state_ = State::Ready;
    QString error_;
    std::chrono::milliseconds timeout_{0};
};

// Where commands go: the console's command runner, a scripted sender in tests.
class CommandSender
{
public:
    virtual ~CommandSender() = default;

    // Sends one step on the current reader's link and returns when its reply
    // came or its time-out passed (at once for a step sent without wait).
    virtual CommandResult send(const OperationStep& step) = 0;

    // Runs a job to its end: each step sent, each result handed back.
    virtual void run(Operation& job)
    {
        while (const std::optional<OperationStep> step = job.next())
            job.onResult(send(*step));
    }
};

} // namespace pages
