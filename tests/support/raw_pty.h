// A pseudo-terminal in raw mode, standing for a serial line in the tests.
#pragma once

#include <QString>

#include <pty.h>
#include <termios.h>

// Opens a pty pair with the slave side raw (no echo, no line editing, every
// byte as it is); false when none could be opened. The caller closes both.
inline bool OpenRawPty(int& master, int& slave, QString& slavePath)
{
    char name[256] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0)
        return false;
    termios raw{};
    ::tcgetattr(slave, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(slave, TCSANOW, &raw);
    slavePath = QString::fromLocal8Bit(name);
    return true;
}
