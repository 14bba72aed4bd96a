#pragma once

#include <QString>

// A line the console writes while it walks the readers: to the debug log, to
// the main log, or to the status line. The window decides where each goes.
struct ReaderLogLine {
    enum class Kind { Debug, Log, Status };
    Kind kind = Kind::Debug;
    QString text;

    bool operator==(const ReaderLogLine&) const = default;
};
