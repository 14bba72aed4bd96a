#pragma once

#include <QByteArray>
#include <QString>

namespace readersim
{

// One line of a reader's frame log. Frames are unescaped and in clear: a
// received secured command as it reads once unscrambled, a reply as it was
// before its data was scrambled.
struct FrameLogEntry {
    enum class Kind { In, Out, Note };
    qint64 timeMs = 0;
    Kind kind = Kind::Note;
    QByteArray frame;
    QString text;

    // "<ms> in :FD:..", "<ms> out :FD:.. [text]", "<ms> note text"
    [[nodiscard]] QString toLine() const;
};

} // namespace readersim
