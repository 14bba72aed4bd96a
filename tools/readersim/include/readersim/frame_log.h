#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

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

// The commands a reader took, oldest first, as instruction and data in hex:
// "35", "D0 11 22". Frames it ignored are left out.
[[nodiscard]] QStringList TakenCommands(const QList<FrameLogEntry>& log);

} // namespace readersim
