/*
 * Drives real pointer input through the XTEST extension, whose calls are found at run time with
 * dlopen and dlsym. A single XInput, built on the first call to input(), loads the library,
 * resolves both calls, opens the display that DISPLAY names and checks for the extension. An empty
 * absence means it is ready. Each input function returns at once when it is not ready, and ends
 * with XSync so the server has taken the events before it returns.
 */
#include "x_input.h"

#include <X11/Xlib.h>

#include <dlfcn.h>

namespace
{

// The extension's library is loaded where it is: no headers needed to build.
using FakeButton = int (*)(Display*, unsigned, int, unsigned long);
using FakeMotion = int (*)(Display*, int, int, int, unsigned long);

struct XInput {
    Display* display = nullptr;
    FakeButton button = nullptr;
    FakeMotion motion = nullptr;
    std::string absence;

    XInput()
    {
        void* library = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            absence = "libXtst.so.6 cannot be loaded";
            return;
        }
        button = reinterpret_cast<FakeButton>(dlsym(library, "XTestFakeButtonEvent"));
        motion = reinterpret_cast<FakeMotion>(dlsym(library, "XTestFakeMotionEvent"));
        if (!button || !motion) {
            absence = "libXtst.so.6 lacks the fake input calls";
            return;
        }
        display = XOpenDisplay(nullptr);
        int event = 0;
        int error = 0;
        int opcode = 0;
        if (!display)
            absence = "the X display cannot be opened";
        else if (!XQueryExtension(display, "XTEST", &opcode, &event, &error))
            absence = "the X server has no XTEST extension";
    }
    [[nodiscard]] bool ready() const { return absence.empty(); }
};

XInput& input()
{
    static XInput x;
    return x;
}

} // namespace

bool XInputAvailable()
{
    return input().ready();
}

const std::string& XInputAbsence()
{
    return input().absence;
}

void XPointerTo(QPoint global)
{
    XInput& x = input();
    if (!x.ready())
        return;
    // Screen -1 means the screen the pointer is on; a delay of 0 sends the motion at once.
    x.motion(x.display, -1, global.x(), global.y(), 0);
    XSync(x.display, False);
}

void XClick(QPoint global, unsigned button, unsigned long afterMs)
{
    XInput& x = input();
    if (!x.ready())
        return;
    x.motion(x.display, -1, global.x(), global.y(), 0);
    // Only the press carries the afterMs delay; the release follows it with none.
    x.button(x.display, button, True, afterMs);
    x.button(x.display, button, False, 0);
    XSync(x.display, False);
}
