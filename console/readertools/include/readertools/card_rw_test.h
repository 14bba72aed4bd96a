#pragma once

// The card read/write test ("Tests R/W"): random data written to random
// 8-byte blocks of the card on the reader, each block read back and compared.

#include "pages/log_lines.h"
#include "pages/operation.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QString>

#include <functional>

namespace readertools
{

inline constexpr int kTestBlockSize = 8;

// RandomData: bytes from low to high - 1 (the runs use 0 and 254).
[[nodiscard]] QByteArray RandomData(int length, QRandomGenerator& rng, int low = 0, int high = 254);

// The block of a test step: with the highest-block selector 255, 0x30 to 0xE0
// on 8-byte boundaries; otherwise 0x10 up to (but not past) the selector.
[[nodiscard]] quint8 TestBlockAddress(int highestBlock, QRandomGenerator& rng);

// Grid colours of the cells of a block, 0x00BBGGRR.
inline constexpr quint32 kCellWritten = 0xFF0000;  // blue
inline constexpr quint32 kCellFailed = 0x0000FF;   // red
inline constexpr quint32 kCellVerified = 0x008000; // green

struct CardTestCounters {
    int writesOk = 0;  // cWOk
    int writesErr = 0; // cWErr
    int readsOk = 0;   // cROk
    int readsErr = 0;  // cRErr: failed or different
    friend bool operator==(const CardTestCounters&, const CardTestCounters&) = default;
};

// What a step did, for the window: log lines, the block's cells, counters.
struct CardTestEvent {
    pages::LogLines lines;
    quint8 block = 0;
    std::optional<quint32> cellColour; // the block's 8 cells take this colour
    CardTestCounters counters;
};

// One run of `pairs` write/read pairs. Steps: a write (A1 00 address 08 +
// data), then on success its read (11 00 address 08), then the next write. A
// failed write is followed, after 1 s, by the next write, or ends the run
// when stopOnFailedWrite. Every reply counts one of the 2 x pairs steps; once
// they are all counted, one more step goes out and its reply ends the run
// (N pairs: N + 1 writes, N reads).
class CardRwTest final : public pages::Operation
{
public:
    using Listener = std::function<void(const CardTestEvent&)>;

    CardRwTest(int pairs, int highestBlock, bool stopOnFailedWrite, const QRandomGenerator& rng,
               Listener listener = {});

    [[nodiscard]] std::optional<pages::OperationStep> next() override;
    void onResult(const pages::CommandResult& result) override;
    void cancel() override;

    // TestsRemaining: steps still to run (-1 once the run is over).
    [[nodiscard]] int remaining() const { return remaining_; }
    [[nodiscard]] const CardTestCounters& counters() const { return counters_; }
    // The run ended on a failed write ("Arret si erreur").
    [[nodiscard]] bool stoppedOnFailedWrite() const { return stoppedOnFailedWrite_; }
    // TestAddress and LastData of the current step.
    [[nodiscard]] QString testAddress() const;
    [[nodiscard]] const QByteArray& lastData() const { return lastData_; }

private:
    enum class Next { Write, Read, Stop };

    // The write of a new random block, and the read of that block.
    [[nodiscard]] pages::OperationStep TestWriteStep();
    [[nodiscard]] pages::OperationStep TestReadStep();
    void emitEvent(CardTestEvent event);
    void end();

    int remaining_;
    int highestBlock_;
    bool stopOnFailedWrite_;
    QRandomGenerator rng_;
    Listener listener_;
    Next next_ = Next::Write;
    bool pauseNext_ = false;
    bool stoppedOnFailedWrite_ = false;
    quint8 address_ = 0;
    QByteArray lastData_;
    CardTestCounters counters_;
};

} // namespace readertools
