#pragma once

// The loop runs of the "Tests" tab: one chosen command repeated ("Tests",
// "Fast") and the echo test (0xAC with random data compared on return).

#include "pages/log_lines.h"
#include "pages/operation.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QString>

#include <chrono>
#include <functional>

namespace readertools
{

// cbTestsBclCde items, in order.
enum class LoopCommand { Listage = 0, Bip, Gache, Carte, Read, Write };

// The frame of one loop command: "Read" and "Write" take a random block from
// 0x30 to 0xE0, "Write" 8 random bytes; "Listage" goes to reader 00.
struct LoopFrame {
    QString text;     // lTestsCommande: ":11:00:48:08"
    QString dataText; // lTestsDatas for "Write", else empty
    pages::CommandBody command;
};
[[nodiscard]] LoopFrame MakeLoopFrame(LoopCommand command, QRandomGenerator& rng);

// A count of 0 runs this many times.
inline constexpr int kDefaultLoopCount = 3;
inline constexpr int kDefaultEchoCount = 5;
// Runs longer than this end with two beeps when "Son de fin" is checked.
inline constexpr int kEndSoundAbove = 25;
[[nodiscard]] bool EndSoundWanted(bool endSoundChecked, int initialCount);

struct LoopCounters {
    int ok = 0;
    int failed = 0;
    friend bool operator==(const LoopCounters&, const LoopCounters&) = default;
};

// "Tests" (waits for each reply, counts, may stop at the first failure) and
// "Fast" (sent without waiting, not counted, stopped only by "Stop").
class CommandLoop final : public pages::Operation
{
public:
    struct Settings {
        LoopCommand command = LoopCommand::Read;
        int count = 0; // 0: kDefaultLoopCount
        std::chrono::milliseconds delay{50};
        bool stopOnFail = true;
        bool fast = false;
    };
    using Listener = std::function<void(const LoopFrame&)>;

    CommandLoop(const Settings& settings, const QRandomGenerator& rng, Listener onFrame = {});

    [[nodiscard]] std::optional<pages::OperationStep> next() override;
    void onResult(const pages::CommandResult& result) override;

    [[nodiscard]] int initialCount() const { return initial_; }
    [[nodiscard]] int left() const { return left_; }
    [[nodiscard]] const LoopCounters& counters() const { return counters_; }
    // Told the counters after each counted command.
    void setCountListener(std::function<void(const LoopCounters&)> listener)
    {
        onCount_ = std::move(listener);
    }

private:
    Settings s_;
    QRandomGenerator rng_;
    Listener onFrame_;
    std::function<void(const LoopCounters&)> onCount_;
    int initial_;
    int left_;
    bool first_ = true;
    LoopCounters counters_;
};

// The most echo data bytes: the reply carries them back scrambled, padded to
// even and with 10 bytes more, in one length byte.
inline constexpr int kMaxEchoLength = 244;
// The length field is painted red for an odd length.
[[nodiscard]] bool EchoLengthWarning(int length);

// "Echo": `count` commands AC 00 00 length + random data, each reply compared.
class EchoTest final : public pages::Operation
{
public:
    struct Settings {
        int count = 0; // 0: kDefaultEchoCount
        int length = 50;
        std::chrono::milliseconds delay{10};
        bool stopOnFail = true;
    };
    using Listener = std::function<void(const pages::LogLine&, const LoopCounters&)>;

    // The length is capped to kMaxEchoLength (lengthCapped() tells).
    EchoTest(const Settings& settings, const QRandomGenerator& rng, Listener listener = {});

    [[nodiscard]] std::optional<pages::OperationStep> next() override;
    void onResult(const pages::CommandResult& result) override;

    [[nodiscard]] bool lengthCapped() const { return capped_; }
    [[nodiscard]] int length() const { return s_.length; }
    [[nodiscard]] int initialCount() const { return initial_; }
    [[nodiscard]] const LoopCounters& counters() const { return counters_; }
    // The data of the command in flight (eData).
    [[nodiscard]] const QByteArray& sentData() const { return sent_; }

private:
    Settings s_;
    QRandomGenerator rng_;
    Listener listener_;
    bool capped_ = false;
    int initial_;
    int left_;
    bool first_ = true;
    QByteArray sent_;
    LoopCounters counters_;
};

} // namespace readertools
