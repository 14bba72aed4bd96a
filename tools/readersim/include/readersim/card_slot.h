#pragma once

// The card lying on a simulated reader: 256 bytes of card memory whose first
// block (the serial, 0x00-0x07, and 0x08-0x0F) cannot be written, and the card commands 0x11, 0xA1, 0x20,
// 0x21 and 0x28. Also builds the card events (0x16 inserted, 0x1B barcode, 0x17 removed) of every status
// family from the card's memory.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace readersim
{

class CardSlot
{
public:
    struct Answer {
        quint8 status = 0x90;
        QByteArray data;
    };

    static constexpr int kSize = 256;
    static constexpr int kSerialSize = 8;

    CardSlot();

    // Answer to a card command, or none when the instruction is not a card one.
    [[nodiscard]] std::optional<Answer> execute(quint8 ins, quint8 p1, quint8 p2, quint8 p3,
                                                const QByteArray& data, bool present);

    [[nodiscard]] QByteArray bytes(int from, int count) const;
    // Sets bytes as the card maker would (the serial included); false out of range.
    bool setBytes(int from, const QByteArray& bytes);
    [[nodiscard]] bool encoded() const { return encoded_; }
    // The 16-byte block holding the address refuses writes from now on (a
    // locked sector); false out of range.
    bool lockBlock(int address);

    // Data of a card-inserted event for the status family: 0x90-0x93 id (3),
    // centre (0x3B-0x3C), block 0x30-0x3F; 0x94, 0x95, 0x98 id (8), 00, centre,
    // summary (0x36, 0x30, 0x31, points 0x38-0x3A, locker 0xC0-0xC2,
    // 0x32-0x34); 0x97 id (8) and the card kind; others id (8).
    [[nodiscard]] QByteArray insertionData(quint8 status, quint8 kind = 5) const;

private:
    std::array<quint8, kSize> memory_{};
    std::array<bool, kSize / 16> locked_{};
    bool encoded_ = false;
};

class SimulatedReader;

// Control-channel commands of the card: their help lines, and the command
// run when it is one of them (none otherwise).
[[nodiscard]] QStringList CardCommandsHelp();
[[nodiscard]] std::optional<QStringList> RunCardCommand(const QStringList& args, SimulatedReader& reader);

} // namespace readersim
