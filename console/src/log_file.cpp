#include "log_file.h"

#include "platform/codepage.h"
#include "platform/safe_file.h"

#include <QFileInfo>
#include <QTextCursor>
#include <QTextDocument>

LogFile::LogFile(QTextDocument* document, QObject* parent) : QObject(parent), document_(document)
{
    connect(document_, &QTextDocument::contentsChange, this, [this](int position, int removed, int) {
        changed_ = true;
        if (removed > 0 || position < saved_)
            whole_ = true;
    });
}

bool LogFile::writeWhole(const QString& path)
{
    QByteArray text = platform::toWin1252(document_->toPlainText());
    text.append('\n');
    const platform::FileWrite written = platform::SaveFileSafely(path, text);
    error_ = written.error;
    if (!written)
        return false;
    saved_ = document_->characterCount() - 1;
    return true;
}

bool LogFile::save(const QString& path)
{
    const qsizetype length = document_->characterCount() - 1;
    // An empty memo saved as one empty line has no place to append after.
    const bool whole = whole_ || path != path_ || saved_ == 0 || !QFileInfo::exists(path);
    if (whole) {
        path_ = path;
        if (!writeWhole(path))
            return false;
    } else if (length > saved_) {
        QTextCursor c(document_);
        c.setPosition(static_cast<int>(saved_));
        c.setPosition(static_cast<int>(length), QTextCursor::KeepAnchor);
        // Starts with the line break before the first new line; the file
        // already ends with one.
        QString added = c.selectedText().mid(1);
        // As the memo's plain text has them.
        added.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        added.replace(QChar::LineSeparator, QLatin1Char('\n'));
        added.replace(QChar::Nbsp, QLatin1Char(' '));
        QByteArray bytes = platform::toWin1252(added);
        bytes.append('\n');
        // A failed append leaves the file as it was: the next save appends
        // the same lines and those logged meanwhile.
        const platform::FileWrite written = platform::AppendToFile(path, bytes);
        error_ = written.error;
        if (!written)
            return false;
        saved_ = length;
    }
    whole_ = false;
    changed_ = false;
    return true;
}
