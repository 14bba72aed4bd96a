#include "memo_batch.h"

#include <QPlainTextEdit>

MemoBatch::MemoBatch(QObject* parent) : QObject(parent)
{
    timer_.setSingleShot(true);
    timer_.setInterval(kDelayMs);
    connect(&timer_, &QTimer::timeout, this, &MemoBatch::flush);
}

void MemoBatch::append(QPlainTextEdit* memo, const QString& line)
{
    if (!memo)
        return;
    auto it =
        std::find_if(pending_.begin(), pending_.end(), [memo](const Pending& p) { return p.memo == memo; });
    if (it == pending_.end()) {
        // A read-only log keeps no undo history: nobody can undo there, and
        // every batch (and every trim) would add to it for as long as the
        // console runs.
        if (memo->isReadOnly() && memo->isUndoRedoEnabled())
            memo->setUndoRedoEnabled(false);
        pending_.push_back({memo, line});
    } else {
        it->text += QLatin1Char('\n');
        it->text += line;
        // A flood of lines goes to its memo (which bounds it) at once.
        if (it->text.size() > kMostWaitingChars) {
            flush();
            return;
        }
    }
    if (!timer_.isActive())
        timer_.start();
}

void MemoBatch::flush()
{
    timer_.stop();
    if (pending_.empty())
        return;
    // A memo's own signals may log again: those lines wait for the next batch.
    std::vector<Pending> now;
    now.swap(pending_);
    for (const Pending& p : now)
        if (p.memo)
            p.memo->appendPlainText(p.text);
    emit flushed();
}
