#pragma once

#include <QString>

// What the command runner reads from the window's fields: the log options,
// the scrambling, the delays and the reader's IP address. The window keeps it
// current as its fields change.
struct RunnerSettings {
    bool logInOut = false;   // ">> " and "<< " lines
    bool logDev1 = false;    // "->n> " lines with the session counter
    bool logDev2 = false;    // ">> " lines of the TCP-server sends
    bool scramble = false;   // secured commands scrambled
    int wait1 = 0;           // serial: pause after the first byte
    int wait2 = 0;           // pause after a TCP send or a USB report
    int wait3 = 0;           // pause after each round trip
    bool autoAdjust = false; // wait2/wait3 follow the round trips
    QString readerIp;        // address of the TCP reader

    // A delay field's text as milliseconds: 0 when it holds no number.
    [[nodiscard]] static int delayValue(const QString& text) { return text.trimmed().toInt(); }
};
