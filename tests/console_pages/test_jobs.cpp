// The reader pages' jobs against a scripted sender: which commands go, in
// which order, and how each job ends.
#include "pages/jobs.h"
#include "pages/renumbering.h"
#include "pages/version_read.h"

#include <gtest/gtest.h>

#include <functional>

using namespace pages;

namespace
{

// Answers each step with the next scripted outcome (the last one repeats).
struct ScriptedSender final : CommandSender {
    QList<bool> outcomes;
    QList<OperationStep> sent;

    CommandResult send(const OperationStep& step) override
    {
        sent << step;
        CommandResult r;
        const qsizetype i = std::min(sent.size() - 1, outcomes.size() - 1);
        r.ok = i >= 0 && outcomes[i];
        r.status = r.ok ? 0x90 : 0x6A;
        return r;
    }
    [[nodiscard]] QList<quint8> ins() const
    {
        QList<quint8> out;
        for (const OperationStep& s : sent)
            out << s.command.ins;
        return out;
    }
};

WriteStep step(quint8 ins, const char* status)
{
    WriteStep s;
    s.status = QString::fromLatin1(status);
    s.command.ins = ins;
    return s;
}

struct ShownWrites final : WriteStepsJob {
    using WriteStepsJob::WriteStepsJob;
    QStringList shown;
    void stepStarting(const WriteStep& s) override { shown << s.status; }
};

struct Pages final : VersionReadJob {
    QList<int> more;
    QList<int> read;
    void pageDone(int page, const CommandResult&) override { read << page; }
    QList<int> morePages() override { return more; }
};

} // namespace

TEST(WriteStepsJob, SendsEveryStepAndFailsWhenOneReplyWasBad)
{
    struct Case {
        const char* name;
        QList<bool> outcomes;
        Operation::State end;
    };
    const Case cases[] = {
        {"all good", {true}, Operation::State::Done},
        {"middle bad", {true, false, true}, Operation::State::Failed},
        {"all bad", {false}, Operation::State::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSender sender;
        sender.outcomes = c.outcomes;
        ShownWrites job({step(0xA9, "a"), step(0xAA, "b"), step(0xAB, "c")});
        sender.run(job);
        EXPECT_EQ(sender.ins(), (QList<quint8>{0xA9, 0xAA, 0xAB})); // a bad reply stops nothing
        EXPECT_EQ(job.shown, (QStringList{"a", "b", "c"}));
        EXPECT_EQ(job.state(), c.end);
        EXPECT_EQ(job.errorText(), c.end == Operation::State::Failed ? WriteFailedStatus() : QString());
        EXPECT_EQ(job.replies().size(), 3);
    }
}

TEST(VersionReadJob, ReadsPageZeroThenThePagesItsVersionCallsFor)
{
    ScriptedSender sender;
    sender.outcomes = {true};
    Pages job;
    job.more = {1, 2, 5};
    sender.run(job);
    EXPECT_EQ(job.read, (QList<int>{0, 1, 2, 5}));
    ASSERT_EQ(sender.sent.size(), 4);
    EXPECT_EQ(sender.sent[3].command, PageReadCommand(5));
    EXPECT_EQ(job.state(), Operation::State::Done);

    ScriptedSender alone;
    Pages bootloader; // no more pages: only page 0
    alone.run(bootloader);
    EXPECT_EQ(bootloader.read, (QList<int>{0}));
}

TEST(RenumberJob, PollsForACardThenSetsTheNumber)
{
    ScriptedSender sender;
    sender.outcomes = {false, false, true, true};
    RenumberJob job(12);
    sender.run(job);
    ASSERT_EQ(sender.sent.size(), 4);
    EXPECT_EQ(sender.sent[0].command, CardPresentCommand());
    EXPECT_EQ(sender.sent[0].pauseBefore.count(), 0);
    EXPECT_EQ(sender.sent[1].pauseBefore.count(), kCardPollPauseMs);
    EXPECT_EQ(sender.sent[3].command, SetReaderNumberCommand(12));
    EXPECT_TRUE(job.cardFound());
    EXPECT_EQ(job.state(), Operation::State::Done);

    ScriptedSender refused;
    refused.outcomes = {true, false};
    RenumberJob no(3);
    refused.run(no);
    EXPECT_EQ(no.state(), Operation::State::Failed);
    EXPECT_EQ(no.errorText(), RenumberFailedMessage());
}

TEST(RenumberJob, CancelledWhileWaitingForACard)
{
    struct CancellingSender final : CommandSender {
        RenumberJob* job = nullptr;
        int polls = 0;
        CommandResult send(const OperationStep&) override
        {
            if (++polls == 3)
                job->cancel();
            return {};
        }
    } sender;
    RenumberJob job(4);
    sender.job = &job;
    sender.run(job);
    EXPECT_EQ(sender.polls, 3);
    EXPECT_FALSE(job.cardFound());
    EXPECT_EQ(job.state(), Operation::State::Failed);
    EXPECT_TRUE(job.errorText().isEmpty());
}
