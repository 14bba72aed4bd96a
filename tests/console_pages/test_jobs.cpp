// The reader pages' jobs against a scripted sender: which commands go, in
// which order, and how each job ends.
#include "pages/jobs.h"
#include "pages/renumbering.h"
#include "pages/version_read.h"

#include "scripted_sender.h"

#include <gtest/gtest.h>

#include <functional>

using namespace pages;

namespace
{

// Answers the n-th step of `sender` with the n-th outcome (the last one
// repeats): a good reply or a refusal (0x6A).
ScriptedSender::Reply Outcomes(const ScriptedSender& sender, const QList<bool>& outcomes)
{
    // The outcome list is copied into the lambda while the sender is held by reference, so the
    // sender must outlive the reply.
    return [&sender, outcomes](const OperationStep&) {
        // sent already holds the step being answered. An empty list gives -1, so every step is
        // refused.
        const qsizetype i = std::min(sender.sent.size() - 1, outcomes.size() - 1);
        return i >= 0 && outcomes[i] ? Ok() : Refused(0x6A);
    };
}

// The instructions sent, in order.
QList<quint8> SentInstructions(const ScriptedSender& sender)
{
    QList<quint8> out;
    for (const SentStep& s : sender.sent)
        out << s.command.ins;
    return out;
}

// Builds a step with only a status and an instruction; the rest of the command keeps its defaults.
WriteStep step(quint8 ins, const char* status)
{
    WriteStep s;
    s.status = QString::fromLatin1(status);
    s.command.ins = ins;
    return s;
}

// Records the status of each step as the job starts it.
struct ShownWrites final : WriteStepsJob {
    using WriteStepsJob::WriteStepsJob;
    QStringList shown;
    void stepStarting(const WriteStep& s) override { shown << s.status; }
};

// Records each page reported done and offers `more` as the pages to read after page 0.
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
        sender.setReply(Outcomes(sender, c.outcomes));
        ShownWrites job({step(0xA9, "a"), step(0xAA, "b"), step(0xAB, "c")});
        sender.run(job);
        EXPECT_EQ(SentInstructions(sender), (QList<quint8>{0xA9, 0xAA, 0xAB})); // a bad reply stops nothing
        EXPECT_EQ(job.shown, (QStringList{"a", "b", "c"}));
        EXPECT_EQ(job.state(), c.end);
        // A failed job reports WriteFailedStatus as its error, while a finished one has no error
        // text.
        EXPECT_EQ(job.errorText(), c.end == Operation::State::Failed ? WriteFailedStatus() : QString());
        EXPECT_EQ(job.replies().size(), 3);
    }
}

TEST(VersionReadJob, ReadsPageZeroThenThePagesItsVersionCallsFor)
{
    ScriptedSender sender;
    sender.setReply(Outcomes(sender, {true}));
    Pages job;
    job.more = {1, 2, 5};
    sender.run(job);
    // Page 0 comes first, then the listed pages in their order, each read with PageReadCommand.
    EXPECT_EQ(job.read, (QList<int>{0, 1, 2, 5}));
    ASSERT_EQ(sender.sent.size(), 4);
    EXPECT_EQ(sender.sent[3].command, PageReadCommand(5));
    EXPECT_EQ(job.state(), Operation::State::Done);

    ScriptedSender alone;
    // With no outcomes every reply is refused, yet page 0 is still reported done.
    alone.setReply(Outcomes(alone, {}));
    Pages bootloader; // no more pages: only page 0
    alone.run(bootloader);
    EXPECT_EQ(bootloader.read, (QList<int>{0}));
}

TEST(RenumberJob, PollsForACardThenSetsTheNumber)
{
    ScriptedSender sender;
    // Two refused polls, then a card, then the number is accepted: four commands in all.
    sender.setReply(Outcomes(sender, {false, false, true, true}));
    RenumberJob job(12);
    sender.run(job);
    ASSERT_EQ(sender.sent.size(), 4);
    EXPECT_EQ(sender.sent[0].command, CardPresentCommand());
    // Only the first poll goes at once; later polls wait kCardPollPauseMs first.
    EXPECT_EQ(sender.sent[0].pauseBefore.count(), 0);
    EXPECT_EQ(sender.sent[1].pauseBefore.count(), kCardPollPauseMs);
    EXPECT_EQ(sender.sent[3].command, SetReaderNumberCommand(12));
    EXPECT_TRUE(job.cardFound());
    EXPECT_EQ(job.state(), Operation::State::Done);

    ScriptedSender refused;
    // The card is found but setting the number is refused, so the job fails with
    // RenumberFailedMessage.
    refused.setReply(Outcomes(refused, {true, false}));
    RenumberJob no(3);
    refused.run(no);
    EXPECT_EQ(no.state(), Operation::State::Failed);
    EXPECT_EQ(no.errorText(), RenumberFailedMessage());
}

TEST(RenumberJob, CancelledWhileWaitingForACard)
{
    RenumberJob job(4);
    int polls = 0;
    // A default result does not count as a card, so polling goes on until the third poll cancels
    // the job.
    ScriptedSender sender([&](const OperationStep&) {
        if (++polls == 3)
            job.cancel();
        return CommandResult{};
    });
    sender.run(job);
    EXPECT_EQ(polls, 3);
    EXPECT_FALSE(job.cardFound());
    EXPECT_EQ(job.state(), Operation::State::Failed);
    // A cancelled job ends Failed with no error text.
    EXPECT_TRUE(job.errorText().isEmpty());
}
