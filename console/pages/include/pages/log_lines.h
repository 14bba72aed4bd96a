#pragma once

#include <QList>
#include <QString>

namespace pages
{

// What a decoder or a write wants the window to say, in the order it is said:
// a debug line goes to the debug log, a status line replaces the status bar,
// a main memo line goes to the main memo alone.
struct LogLine {
    enum Kind { Debug, Status, MainMemo };
    Kind kind = Debug;
    QString text;

    friend bool operator==(const LogLine&, const LogLine&) = default;
};

using LogLines = QList<LogLine>;

inline LogLine DebugLine(const QString& text)
{
    return {LogLine::Debug, text};
}
inline LogLine StatusLine(const QString& text)
{
    return {LogLine::Status, text};
}
inline LogLine MainMemoLine(const QString& text)
{
    return {LogLine::MainMemo, text};
}

} // namespace pages
