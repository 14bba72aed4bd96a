#pragma once

#include <QString>

namespace pages
{

// Drops every character up to and including the blank from both ends, control
// characters and NULs included (plain QString::trimmed keeps NULs).
inline QString TrimBlanks(const QString& text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && text[from].unicode() <= ' ')
        ++from;
    while (to > from && text[to - 1].unicode() <= ' ')
        --to;
    return text.mid(from, to - from);
}

} // namespace pages
