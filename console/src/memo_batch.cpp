#include "memo_batch.h"

#include <QPlainTextEdit>

MemoBatch::MemoBatch(QObject* parent) : QObject(parent) {}

void MemoBatch::append(QPlainTextEdit* memo, const QString& line)
{
    if (!memo)
        return;
    auto it =
        std::find_if(pending_.begin(), pending_.end(), [memo](const Pending& p) { return p.memo == memo; });
    if (it == pending_.end()) {
        pending_.push_back({memo, line});
    } else {
        it->text += QLatin1Char('\n');
        it->text += line;
    }
    if (!queued_) {
        queued_ = true;
        QMetaObject::invokeMethod(this, &MemoBatch::flush, Qt::QueuedConnection);
    }
}

void MemoBatch::flush()
{
    queued_ = false;
    // A memo's own signals may log again: those lines wait for the next pass.
    std::vector<Pending> now;
    now.swap(pending_);
    for (const Pending& p : now)
        if (p.memo)
            p.memo->appendPlainText(p.text);
}
