#pragma once

// Configuration card and administrator cards, built in a whole-card image.

#include "cards/card_memory.h"

#include "link/scrambling.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace cards
{

// The group "Carte de Configuration" (items from 0).
struct ConfigCardForm {
    int readerNumber = 1;   // eCCNumLectr
    int application = 1;    // rgCCAppli: "Douche", "Armoire autonome pile", "Autonome Mini", "Autonome Gros"
    int mappingVersion = 1; // eCCVerMapp
    int type = 0;           // rgCCType
    int cardVersion = 1;    // eCCVerCard
    QString centre = QStringLiteral("0000");
    quint16 configBits = 0;   // cbxgCCConfig, item i is bit i
    int points = 0;           // ePoints
    int releaseMinutes = 180; // eCCLibAuto

    friend bool operator==(const ConfigCardForm&, const ConfigCardForm&) = default;
};

// Choosing a type: item 0 gives reader number 1 and 180 minutes, the others 0 and 0.
struct TypeDefaults {
    int readerNumber = 0;
    int releaseMinutes = 0;
};
[[nodiscard]] TypeDefaults DefaultsForType(int type);

// FormToConfigCard once the serial is in image[0..7]. The reader number 0
// with type 0 is written as 65535 (and the form shows it). teaLog receives the
// lines of mTEALog: the two words before and after the signature routine.
[[nodiscard]] ConfigCardForm FormToConfigCard(ConfigCardForm form, CardMemory& image, const SessionKey& key,
                                              QStringList* teaLog = nullptr);

// CheckByteChecksum: v[n] is NOT(8-bit sum of v[0..n-1]).
[[nodiscard]] bool CheckByteChecksum(const QByteArray& values);
// Byte 0x40 over 0x36-0x3F and 0x41-0x43.
[[nodiscard]] bool CheckConfigCardChecksum(const CardMemory& image);
[[nodiscard]] quint8 ConfigCardChecksum(const CardMemory& image);

// ConfigCardToForm: each group only when its check byte is right.
struct ConfigCardRead {
    std::optional<int> releaseMinutes;
    std::optional<int> readerNumber;
    // The rest, when byte 0x40 is right.
    struct Main {
        std::optional<int> application; // none when 0x37 names no item
        int mappingVersion = 0;
        std::optional<int> type;
        int cardVersion = 0;
        QString centre;
        quint16 configBits = 0;
        int points = 0;
    };
    std::optional<Main> main;
};
[[nodiscard]] ConfigCardRead ConfigCardToForm(const CardMemory& image);

// The administrator card's code: exactly four decimal digits.
[[nodiscard]] std::optional<QString> ParseAdminPin(const QString& answer);
// The 16 bytes written at 0x30: code, check, again, caption, "1", FF FF.
// caption is "Douches", "Placard" or "Armoire".
[[nodiscard]] QByteArray AdminCardBytes(const QString& pin, const QString& caption);
// "-ecriture centre, pin et texte \"PLACARD1\""
[[nodiscard]] QString AdminCardLogLine(const QString& caption);

} // namespace cards
