#pragma once
// A real X display for the tests that read the screen: the test program
// starts its own Xvfb before the application object exists and stops it on
// exit. Where no Xvfb can start, those tests skip with the reason.
#include <string>

// Starts Xvfb on a free display number and points DISPLAY and the Qt
// platform at it; false (with the reason kept, and the offscreen platform
// set) when it cannot.
bool StartXDisplay();
// The display runs and the application draws on it.
[[nodiscard]] bool XDisplayRunning();
// Why there is no display.
[[nodiscard]] const std::string& XDisplayAbsence();

// Skips the calling test when there is no X display.
#define SKIP_WITHOUT_X_DISPLAY()                                                                             \
    do {                                                                                                     \
        if (!XDisplayRunning())                                                                              \
            GTEST_SKIP() << "no X display: " << XDisplayAbsence();                                           \
    } while (false)
