#pragma once
// Process-wide set-up of the dialog and painting units, run once at program
// start. The painting layer needs no start-up of its own under Qt; what stays
// is the hand-point cursor the lamp library registers.
#include <QCursor>
#include <optional>

namespace dialogs
{

// Screen cursor number of the lamp library's hand-point cursor.
constexpr int crLampHandPoint = 99;

// Registers the cursors; safe to call more than once.
void InitializeDialogUnits();
// The screen cursor registered under `id`, if any.
[[nodiscard]] std::optional<QCursor> ScreenCursor(int id);

} // namespace dialogs
