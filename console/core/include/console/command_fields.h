#pragma once

// The command fields as the user types them, turned into frame bytes, and the
// tuning of the inter-frame delays from measured round trips.

#include <QByteArray>
#include <QString>

#include <optional>

// A decimal field reduced to its digits, modulo 256 ("300" -> 0x2C). No value
// when the text holds no digit at all: the command cannot be sent.
[[nodiscard]] std::optional<quint8> DecimalByte(const QString& text);

// Ins P1 P2 P3 [data]: Ins converted as typed, P1/P2 filtered to hex digits,
// P3 decimal modulo 256, data from the colon-hex text unless noData. No value
// when P3 holds no digit.
[[nodiscard]] std::optional<QByteArray> BuildCommandBody(const QString& ins, const QString& p1,
                                                         const QString& p2, const QString& p3,
                                                         const QString& dataText, bool noData);

// Secured commands travel scrambled when "Resynchro auto" is on: any body
// whose P3 is not 0, and the synchronisation typed as "E0".
[[nodiscard]] bool ShouldScramble(bool resynchroAuto, const QByteArray& body, const QString& insText);

// A scrambled frame's P3 is the payload length + 6 in one byte, the payload
// being the data rounded up to even: from this payload length on P3 wraps
// (250 gives 0) and the reader would take the frame for another one. Such a
// command is never sent scrambled.
inline constexpr int kScrambledPayloadLimit = 250;
// Data of this many bytes makes such a payload (249 bytes and more).
[[nodiscard]] bool ScrambledDataWraps(qsizetype dataBytes);
// A secured instruction (0x80 and above) whose data does.
[[nodiscard]] bool ScrambledLengthWraps(const QByteArray& body);
// The log line of such a command, refused: "-commande refusée: " ...
[[nodiscard]] QString ScrambledTooLongLine(qsizetype dataBytes);

// Round trips longer than this do not move the running maximum.
inline constexpr qint64 kAutoAdjustLimitMs = 1480;

// Running maximum of the round trips and the two delays derived from it.
class AutoAdjust
{
public:
    struct Result {
        qint64 max = 0;
        qint64 wait2 = 0; // between USB reports / after a TCP send
        qint64 wait3 = 0; // after each round trip
        QString line;     // "Chrono:..;max:..;wait2:..;wait3:.."
    };

    // Takes one round trip into account and returns the new delays.
    Result add(qint64 elapsedMs);
    [[nodiscard]] qint64 max() const { return max_; }
    void setMax(qint64 max) { max_ = max; }

private:
    qint64 max_ = 0;
};
