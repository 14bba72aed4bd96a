#pragma once
// Real pointer input on the test's X display: the X server's test extension
// moves the pointer and presses its buttons, and stamps each event itself,
// so the time between two clicks is the server's, whatever the load.
#include <QPoint>

#include <string>

// The extension can be reached (false: the reason in XInputAbsence()).
[[nodiscard]] bool XInputAvailable();
[[nodiscard]] const std::string& XInputAbsence();
// Moves the pointer to a point of the screen.
void XPointerTo(QPoint global);
// A click of X button `button` (1 left, 3 right) at `global`, its press
// `afterMs` after the previous event the server took.
void XClick(QPoint global, unsigned button, unsigned long afterMs = 0);
