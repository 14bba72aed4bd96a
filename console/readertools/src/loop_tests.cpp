/*
 * Builds and runs repeated test commands against a reader. MakeLoopFrame turns a chosen
 * LoopCommand into a command body plus the text shown for it. CommandLoop sends such frames a set
 * number of times, pausing between them and counting successes and failures. EchoTest sends random
 * payloads with an echo command and checks that each reply returns them unchanged. Both loops
 * count down on each reply, finish on the next call to next() once the count is used up, and can
 * fail early when told to stop on an error.
 */
#include "readertools/loop_tests.h"

#include "readertools/card_rw_test.h"

#include "link/frame_codec.h"

namespace readertools
{

namespace
{

QString Hex2(quint8 v)
{
    return BytesToHex(QByteArray(1, static_cast<char>(v)));
}

} // namespace

LoopFrame MakeLoopFrame(LoopCommand command, QRandomGenerator& rng)
{
    LoopFrame f;
    // Block addresses run from 0x30 in steps of kTestBlockSize, with 23 possible choices.
    auto block = [&rng] {
        return static_cast<quint8>(0x30 + kTestBlockSize * static_cast<int>(rng.bounded(23)));
    };
    switch (command) {
    case LoopCommand::Listage:
        // Listage is the only command that sets the body's last field, to 0.
        f.command = pages::CommandBody{0x54, 0, 0, 0, {}, quint8{0}};
        break;
    case LoopCommand::Bip:
        f.command = pages::CommandBody{0x37, 0, 1, 0, {}, {}};
        break;
    case LoopCommand::Gache:
        f.command = pages::CommandBody{0x34, 0, 1, 0, {}, {}};
        break;
    case LoopCommand::Carte:
        f.command = pages::CommandBody{0x64, 0, 0, 0, {}, {}};
        break;
    case LoopCommand::Read:
        f.command = pages::CommandBody{0x11, 0, block(), kTestBlockSize, {}, {}};
        break;
    case LoopCommand::Write: {
        const QByteArray data = RandomData(kTestBlockSize, rng);
        // Only writes carry data, which is shown as colon-separated hex.
        f.dataText = BytesToColonHex(data);
        f.command = pages::CommandBody{0xA1, 0, block(), kTestBlockSize, data, {}};
        break;
    }
    }
    const pages::CommandBody& c = f.command;
    // The display text is each header byte in hex, each prefixed by a colon: ":ins:p1:p2:p3".
    f.text = QStringLiteral(":%1:%2:%3:%4").arg(Hex2(c.ins), Hex2(c.p1), Hex2(c.p2), Hex2(c.p3));
    return f;
}

bool EndSoundWanted(bool endSoundChecked, int initialCount)
{
    // The count must be strictly above the threshold: a count equal to kEndSoundAbove gives no
    // sound.
    return endSoundChecked && initialCount > kEndSoundAbove;
}

// A count of 0 or less falls back to kDefaultLoopCount.
CommandLoop::CommandLoop(const Settings& settings, const QRandomGenerator& rng, Listener onFrame)
    : s_(settings), rng_(rng), onFrame_(std::move(onFrame)),
      initial_(settings.count > 0 ? settings.count : kDefaultLoopCount), left_(initial_)
{
}

std::optional<pages::OperationStep> CommandLoop::next()
{
    if (state() == State::Failed || state() == State::Done)
        return std::nullopt;
    if (left_ < 1) {
        finish();
        return std::nullopt;
    }
    start();
    const LoopFrame frame = MakeLoopFrame(s_.command, rng_);
    if (onFrame_)
        onFrame_(frame);
    pages::OperationStep step{frame.command, !s_.fast};
    // There is no pause before the first frame; every later frame waits the configured delay.
    if (!first_)
        step.pauseBefore = s_.delay;
    first_ = false;
    return step;
}

void CommandLoop::onResult(const pages::CommandResult& result)
{
    --left_;
    // In fast mode replies only count down; the counters and the count listener are left alone.
    if (s_.fast)
        return;
    if (result.ok) {
        ++counters_.ok;
    } else {
        ++counters_.failed;
        if (s_.stopOnFail)
            fail(QStringLiteral("erreur commande"));
    }
    if (onCount_)
        onCount_(counters_);
}

bool EchoLengthWarning(int length)
{
    // True for odd lengths, which the tab shows in red.
    return length % 2 != 0;
}

EchoTest::EchoTest(const Settings& settings, const QRandomGenerator& rng, Listener listener)
    : s_(settings), rng_(rng), listener_(std::move(listener)),
      initial_(settings.count > 0 ? settings.count : kDefaultEchoCount), left_(initial_)
{
    // Over-long lengths are capped and flagged so the caller can report it; lengths under 1 become
    // 1.
    if (s_.length > kMaxEchoLength) {
        s_.length = kMaxEchoLength;
        capped_ = true;
    }
    s_.length = std::max(1, s_.length);
}

std::optional<pages::OperationStep> EchoTest::next()
{
    if (state() == State::Failed || state() == State::Done)
        return std::nullopt;
    if (left_ <= 0) {
        finish();
        return std::nullopt;
    }
    start();
    sent_ = RandomData(s_.length, rng_);
    // The payload length goes in the fourth header byte, and the payload itself travels as the
    // command data.
    pages::OperationStep step{pages::CommandBody{0xAC, 0, 0, static_cast<quint8>(sent_.size()), sent_, {}}};
    if (!first_)
        step.pauseBefore = s_.delay;
    first_ = false;
    return step;
}

void EchoTest::onResult(const pages::CommandResult& result)
{
    --left_;
    const QString ms = QString::number(result.elapsedMs);
    QString line;
    bool failed = false;
    // A command error is reported and may stop the run, but it is counted in neither counter.
    if (!result.ok) {
        line = QStringLiteral("Echo (%1ms), erreur commande").arg(ms);
        failed = true;
    } else if (result.data == sent_) {
        line = QStringLiteral("Echo (%1ms), comparaison ok").arg(ms);
        ++counters_.ok;
    } else {
        line = QStringLiteral("Echo (%1ms), erreur comparaison").arg(ms);
        ++counters_.failed;
        failed = true;
    }
    if (listener_)
        listener_(pages::DebugLine(line), counters_);
    if (failed && s_.stopOnFail)
        fail(line);
}

} // namespace readertools
