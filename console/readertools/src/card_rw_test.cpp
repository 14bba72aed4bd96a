/*
 * Runs a write-then-read check on random card blocks, as an operation driven by a command sender.
 * Each pair writes random bytes to a randomly chosen block, then reads the block back and compares
 * it with what was written; remaining_ counts replies down from twice the pair count. Every step
 * and every reply is reported to a listener as a CardTestEvent stamped with the block address and
 * the running counters. A failed write either repeats the write after a one-second pause or, when
 * asked, stops the run.
 */
#include "readertools/card_rw_test.h"

#include "link/frame_codec.h"

#include <chrono>

namespace readertools
{

using namespace std::chrono_literals;

QByteArray RandomData(int length, QRandomGenerator& rng, int low, int high)
{
    QByteArray out;
    out.reserve(std::max(0, length));
    // Bytes fall in low..high-1; when high is not above low the span is 1 and every byte equals
    // low.
    const int span = std::max(1, high - low);
    for (int i = 0; i < length; ++i)
        out.append(static_cast<char>(low + static_cast<int>(rng.bounded(span))));
    return out;
}

quint8 TestBlockAddress(int highestBlock, QRandomGenerator& rng)
{
    // The 255 setting tests 0x30..0xEF; any other value tests from 0x10 up to that block.
    const int base = highestBlock == 255 ? 0x30 : 0x10;
    const int top = highestBlock == 255 ? 0xEF : highestBlock;
    // Addresses are the base plus a multiple of kTestBlockSize; a range smaller than one block
    // still yields one candidate, the base itself.
    const int blocks = std::max(1, (top - base) / kTestBlockSize);
    return static_cast<quint8>(base + kTestBlockSize * static_cast<int>(rng.bounded(blocks)));
}

// Each pair costs two replies, a write and a read, so remaining_ starts at twice the pairs, with
// at least one pair; the generator is kept as the run's own copy.
CardRwTest::CardRwTest(int pairs, int highestBlock, bool stopOnFailedWrite, const QRandomGenerator& rng,
                       Listener listener)
    : remaining_(2 * std::max(1, pairs)), highestBlock_(highestBlock), stopOnFailedWrite_(stopOnFailedWrite),
      rng_(rng), listener_(std::move(listener))
{
}

QString CardRwTest::testAddress() const
{
    return BytesToHex(QByteArray(1, static_cast<char>(address_)));
}

void CardRwTest::emitEvent(CardTestEvent event)
{
    event.block = address_;
    event.counters = counters_;
    if (listener_)
        listener_(event);
}

void CardRwTest::end()
{
    // The value -1 keeps remaining_ below the end test; Stop makes the next call to next() finish
    // the run.
    remaining_ = -1;
    lastData_.clear();
    next_ = Next::Stop;
}

std::optional<pages::OperationStep> CardRwTest::next()
{
    if (state() == State::Failed || state() == State::Done)
        return std::nullopt;
    if (next_ == Next::Stop) {
        end();
        finish();
        return std::nullopt;
    }
    start();
    return next_ == Next::Write ? TestWriteStep() : TestReadStep();
}

pages::OperationStep CardRwTest::TestWriteStep()
{
    pages::OperationStep step;
    // After a failed write: the reader gets a second to recover.
    if (pauseNext_ || (remaining_ + 1) % 50 == 0)
        step.pauseBefore = 1000ms;
    // The pause applies once and the flag is cleared whichever condition set it; a remaining_ of
    // 49 or 99 also brings the pause.
    pauseNext_ = false;
    // Each write gets a fresh address and fresh data, and the read that follows reuses both.
    address_ = TestBlockAddress(highestBlock_, rng_);
    lastData_ = RandomData(kTestBlockSize, rng_);
    step.command = pages::CommandBody{0xA1, 0x00, address_, kTestBlockSize, lastData_, {}};
    emitEvent({{pages::DebugLine(QStringLiteral("Test carte %1, écriture \"%2\" à l'adresse $%3...")
                                     .arg(remaining_)
                                     .arg(BytesToColonHex(lastData_), testAddress()))},
               {},
               {},
               {}});
    return step;
}

pages::OperationStep CardRwTest::TestReadStep()
{
    pages::OperationStep step;
    // Reads the block just written, at the same address and length.
    step.command = pages::CommandBody{0x11, 0x00, address_, kTestBlockSize, {}, {}};
    emitEvent(
        {{pages::DebugLine(QStringLiteral("Test carte, lecture à l'adresse $%1...").arg(testAddress()))},
         {},
         {},
         {}});
    return step;
}

void CardRwTest::onResult(const pages::CommandResult& result)
{
    if (next_ == Next::Stop)
        return;
    // The reply to the step sent once the count ran out ends the run, uncounted.
    if (remaining_ <= 0) {
        end();
        return;
    }
    // Each counted reply uses up one unit of remaining_, whether it succeeded or not.
    --remaining_;
    CardTestEvent event;
    if (next_ == Next::Write) {
        if (result.ok) {
            ++counters_.writesOk;
            event.lines.append(pages::DebugLine(QStringLiteral("Test carte, écriture ok")));
            event.cellColour = kCellWritten;
            next_ = Next::Read;
        } else {
            ++counters_.writesErr;
            event.lines.append(
                pages::DebugLine(QStringLiteral("Test carte, erreur écriture, attente 1s....")));
            event.cellColour = kCellFailed;
            pauseNext_ = true;
            // Records that the stop came from a write failure, so the caller can still give the
            // reader its pause.
            stoppedOnFailedWrite_ = stopOnFailedWrite_;
            next_ = stopOnFailedWrite_ ? Next::Stop : Next::Write;
        }
    } else {
        if (!result.ok) {
            ++counters_.readsErr;
            event.lines.append(pages::DebugLine(QStringLiteral("Test carte, erreur lecture")));
            event.cellColour = kCellFailed;
        } else if (result.data.left(kTestBlockSize) == lastData_ && result.data.size() >= kTestBlockSize) {
            ++counters_.readsOk;
            event.lines.append(pages::DebugLine(QStringLiteral("Test carte, comparaison ok")));
            event.cellColour = kCellVerified;
        } else {
            ++counters_.readsErr;
            event.lines.append(pages::DebugLine(QStringLiteral("Test carte, erreur comparaison")));
            event.cellColour = kCellFailed;
        }
        // After any read, good or bad, the next step is a fresh write.
        next_ = Next::Write;
    }
    emitEvent(std::move(event));
}

void CardRwTest::cancel()
{
    // Ends the run and fails it with an empty message, so no further step is produced.
    end();
    fail(QString());
}

} // namespace readertools
