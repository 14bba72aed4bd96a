#pragma once

#include "pages/command_body.h"
#include "pages/config_view.h"
#include "pages/log_lines.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace pages
{

// The two words of page 1 as the display gives them.
struct ConfigValue {
    quint16 cardTypes = 0; // checked card-type items, 0x1000 for cbLocation
    quint16 bits = 0;      // checked and enabled configuration boxes

    // eDataCfg: four hex digits of each word and "0000" ("108008110000").
    [[nodiscard]] QString text() const;
    // The same as eDataCfg shows it through its mask: "10:80:08:11:00:00".
    [[nodiscard]] QString maskedText() const;
    // The six data bytes of the configuration write.
    [[nodiscard]] QByteArray bytes() const;

    friend bool operator==(const ConfigValue&, const ConfigValue&) = default;
};

// ConfigChecksToValue; the window writes text() into eDataCfg and logs
// "->cfg=" + the field's text, the masked text.
[[nodiscard]] ConfigValue ConfigChecksToValue(const ConfigView& view);

// A9 00 00 06 + card types, bits, 00 00.
[[nodiscard]] CommandBody ConfigWriteCommand(const ConfigValue& value);
// A9 01 00 04 + strike 1, strike 2 (16-bit big-endian seconds).
[[nodiscard]] CommandBody StrikeTimesWriteCommand(quint16 strike1, quint16 strike2);
// The three LED bytes: the text upper-cased, its first three characters; a
// missing letter counts as 00 ("vb" -> 56 42 00).
[[nodiscard]] QByteArray LedBytes(const QString& text);
// A9 02 00 03 + LedBytes(text).
[[nodiscard]] CommandBody LedWriteCommand(const QString& text);
// A strike time field as a number of seconds the page can hold (0 to 65535).
[[nodiscard]] std::optional<quint16> ParseStrikeSeconds(const QString& text);

// 64 00 00 00: answered with success only while a card is on the reader.
[[nodiscard]] CommandBody CardPresentCommand();
// 37 00 count 00.
[[nodiscard]] CommandBody BeepCommand(quint8 count);
// 01 00 00 00.
[[nodiscard]] CommandBody RebootCommand();
// 35 00 00 00.
[[nodiscard]] CommandBody BootLoaderCommand();

// Strike time byte of the door-strike command (EncodeStrikeTime): t below 128
// in seconds is sent as t; in minutes, or from 128 s on, 128 + m, with m = t
// for t below 128 (minutes) and t div 60 otherwise. Empty for a negative time
// or one whose minutes do not fit the seven bits.
[[nodiscard]] std::optional<quint8> EncodeStrikeTime(int seconds, bool minutes);

// rgGache items, in order.
enum class StrikeOption { None = 0, Ok = 1, Nok = 2, OkDisplay = 3, NokDisplay = 4, PlayList = 5 };
// 34 P1 (0 authorised, 1 refused: "nok", "nok+aff") P2 strike time byte 00.
[[nodiscard]] std::optional<CommandBody> DoorStrikeCommand(StrikeOption option, int seconds, bool minutes);
// "gache 2s, autorisation:True".
[[nodiscard]] QString DoorStrikeStatus(const QString& spinText, StrikeOption option);
// rgGache caption: "Gache 2s au passage" or "Gache 2mn au passage".
[[nodiscard]] QString StrikeGroupCaption(int spinValue, bool minutes);

// Configuration write (bWriteCfgClick).

// The strike times the write offers to correct: strike 1 above 0 s or strike 2
// of 6 s or more. OK in the dialog sets 0 s and 3 s and checks "Gache".
[[nodiscard]] bool StrikeTimesNeedCorrection(int strike1, int strike2);
// "Corriger temps de gache ?\n\r5s / 3s".
[[nodiscard]] QString StrikeCorrectionQuestion(int strike1, int strike2);
// The display after OK in that dialog.
[[nodiscard]] ConfigView CorrectStrikeTimes(ConfigView view);

// One write of the sequence: its status line before it, the debug line, and
// the frame. A failed reply shows "Erreur" and the sequence goes on.
struct WriteStep {
    QString status;
    QString debug;
    CommandBody command;
    bool uncheckLedsAfter = false; // "LEDs" (cbCfgL) is unchecked once written

    friend bool operator==(const WriteStep&, const WriteStep&) = default;
};

struct ConfigWritePlan {
    ConfigView view;        // the display as the write leaves it (cbCfg3 rule applied)
    ConfigValue value;      // eDataCfg
    LogLines lines;         // "->cfg=..." before the first write
    QList<WriteStep> steps; // configuration, then LEDs and strike times when asked
    // The centre list (WriteCentreList without clearing) follows, then the
    // version read.
};

inline constexpr int kConfigWriteProgressMax = 4;

// Steps 3 to 8 of the configuration write, from the display, the LED text and
// the version number. Empty when a strike time does not fit its 16 bits.
[[nodiscard]] std::optional<ConfigWritePlan> PlanConfigWrite(const ConfigView& view, const QString& ledText,
                                                             qint32 versionNumber);
// The status shown when a write of the sequence failed.
[[nodiscard]] QString WriteFailedStatus();

// Preset buttons: they fill the display only.
enum class Preset { LecteurPuce, LecteurTsp, LecteurEcran };

struct PresetResult {
    ConfigView view;
    std::array<bool, 3> lamps{};    // JvLED1, JvLED2, JvLED3
    std::optional<QString> centres; // new text of mCentres ("FFFF": the write erases the list)

    friend bool operator==(const PresetResult&, const PresetResult&) = default;
};
// From the display `current` (whose enabled boxes stay enabled).
[[nodiscard]] PresetResult ApplyPreset(Preset preset, const ConfigView& current, qint32 versionNumber);

} // namespace pages
