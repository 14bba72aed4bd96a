#pragma once

#include "pages/command_body.h"

#include <QString>

#include <optional>

namespace pages
{

// The numbers a reader can be given: one byte in P2, 0 being the number every
// reader answers the listing and renumbering to, and 252 the largest the
// reader dialog offers.
inline constexpr int kFirstReaderNumber = 1;
inline constexpr int kLastReaderNumber = 252;

// The answer of the "Numérotation" / "Nouveau numéro:" box: a whole number
// from 1 to 252 (blanks around it allowed); anything else is refused.
[[nodiscard]] std::optional<quint8> ParseNewReaderNumber(const QString& answer);
// Status of a refused answer.
[[nodiscard]] QString InvalidReaderNumberStatus(); // "Numéro non valide"

// D7 00 number 00, sent to reader 0 once a card has been presented.
[[nodiscard]] CommandBody SetReaderNumberCommand(quint8 number);

// The card wait: 0x64 to the reader, then a pumping pause, until a reply
// succeeds or the dialog is cancelled.
inline constexpr int kCardPollPauseMs = 500;
inline constexpr int kCardWaitMaximum = 100;
inline constexpr int kCardWaitStepMs = 200;
[[nodiscard]] QString CardWaitCaption(); // "Attente de carte..."
[[nodiscard]] QString CardWaitText();    // "Passez une carte"

[[nodiscard]] QString RenumberedMessage();     // message box and status "Lecteur numéroté."
[[nodiscard]] QString RenumberFailedMessage(); // message box "Erreur."
[[nodiscard]] QString RenumberFailedStatus();  // "Erreur de numérotation."

} // namespace pages
