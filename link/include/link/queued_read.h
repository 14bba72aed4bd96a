#pragma once

#include <QObject>

#include <functional>
#include <utility>

// A link's read, run in an event-loop pass of its own rather than inside its
// device's signal: the receive routine's frame pause runs a nested loop, and
// a device does not signal again for bytes that come while its signal is
// being handled. However often it is asked before that pass, it runs once.
class QueuedRead
{
public:
    // `read` runs in `owner`'s thread; nothing runs once owner has gone.
    QueuedRead(QObject* owner, std::function<void()> read) : owner_(owner), read_(std::move(read)) {}

    void post()
    {
        if (queued_)
            return;
        queued_ = true;
        QMetaObject::invokeMethod(
            owner_,
            [this] {
                queued_ = false;
                read_();
            },
            Qt::QueuedConnection);
    }

private:
    QObject* owner_;
    std::function<void()> read_;
    bool queued_ = false;
};
