#pragma once

#include <QString>

// The window's main memo, for lines that are not status lines: a line is
// capped, appended with the next batch, and the idle routine follows.
class MainMemoLines
{
public:
    virtual ~MainMemoLines() = default;
    virtual void appendMainMemoLine(const QString& line) = 0;
};
