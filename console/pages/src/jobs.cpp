/*
 * Three jobs hand out one command at a time through next() and take each reply through onResult(),
 * so the caller must alternate the two calls. next() starts a job that is still Ready and returns
 * no value once the job has stopped running. WriteStepsJob sends a fixed list of steps.
 * VersionReadJob reads a list of pages and may extend it after page 0. RenumberJob polls for a
 * card and then sends the new reader number.
 */
#include "pages/jobs.h"

#include "pages/renumbering.h"
#include "pages/version_read.h"

namespace pages
{

std::optional<OperationStep> WriteStepsJob::next()
{
    if (state() == State::Ready)
        start();
    if (at_ >= steps_.size() || state() != State::Running) {
        if (state() == State::Running) {
            // Every step is sent even after a failed reply; only at the end does a single false
            // among the collected results make the job fail instead of finish.
            if (replies_.contains(false))
                fail(WriteFailedStatus());
            else
                finish();
        }
        return std::nullopt;
    }
    stepStarting(steps_[at_]);
    return OperationStep{steps_[at_].command};
}

void WriteStepsJob::onResult(const CommandResult& result)
{
    replies_ << result.ok;
    stepDone(steps_[at_], result);
    ++at_;
}

std::optional<OperationStep> VersionReadJob::next()
{
    if (state() == State::Ready)
        start();
    if (at_ >= pages_.size() || state() != State::Running) {
        if (state() == State::Running)
            finish();
        return std::nullopt;
    }
    current_ = pages_[at_];
    pageStarting(current_);
    return OperationStep{PageReadCommand(current_)};
}

void VersionReadJob::onResult(const CommandResult& result)
{
    pageDone(current_, result);
    ++at_;
    // Only page 0's reply can lengthen the list, and only while the job still runs, so the pages
    // from morePages() follow the ones already queued.
    if (current_ == 0 && state() == State::Running)
        pages_ << morePages();
}

std::optional<OperationStep> RenumberJob::next()
{
    if (state() == State::Ready)
        start();
    if (state() != State::Running)
        return std::nullopt;
    if (numberSent_) {
        finish();
        return std::nullopt;
    }
    if (card_) {
        numberSent_ = true;
        return OperationStep{SetReaderNumberCommand(number_)};
    }
    OperationStep poll{CardPresentCommand()};
    // polls_ is compared before it is incremented, so the first card poll goes out at once and
    // each later one waits kCardPollPauseMs.
    if (polls_++ > 0)
        poll.pauseBefore = std::chrono::milliseconds(kCardPollPauseMs);
    return poll;
}

void RenumberJob::onResult(const CommandResult& result)
{
    // Until a card is seen, each reply only answers a poll; after that, the next reply is the
    // number command's, and a failure there fails the job.
    if (!card_) {
        card_ = result.ok;
        if (card_)
            cardArrived();
        return;
    }
    if (!result.ok)
        fail(RenumberFailedMessage());
}

} // namespace pages
