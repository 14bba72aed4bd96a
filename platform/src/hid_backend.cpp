#include "platform/hid_backend.h"

#include <QMetaObject>

namespace platform
{

void HidBackend::takeArrived()
{
    // Only what is there now: a report queued by a handler waits its turn.
    qsizetype count = 0;
    {
        std::lock_guard lock(queueMutex_);
        count = queued_.size();
    }
    while (count-- > 0 && handOnOne()) {
    }
}

qint64 HidBackend::queuedBytes() const
{
    std::lock_guard lock(queueMutex_);
    qint64 bytes = 0;
    for (const QByteArray& r : queued_)
        bytes += r.size();
    return bytes;
}

void HidBackend::queueReport(const QByteArray& report)
{
    {
        std::lock_guard lock(queueMutex_);
        queued_.append(report);
    }
    // One pass of the loop per report, as they came; a pass whose report was
    // taken before hands on the next one, or nothing.
    QMetaObject::invokeMethod(
        this, [this] { (void)handOnOne(); }, Qt::QueuedConnection);
}

void HidBackend::dropQueued()
{
    std::lock_guard lock(queueMutex_);
    queued_.clear();
}

bool HidBackend::handOnOne()
{
    QByteArray report;
    {
        std::lock_guard lock(queueMutex_);
        if (queued_.isEmpty())
            return false;
        report = queued_.takeFirst();
    }
    emit reportReceived(report);
    return true;
}

} // namespace platform
