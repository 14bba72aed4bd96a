#pragma once

// The event loop's turns between the reads of a flood, counted: at each read
// an event is posted; it runs at the loop's next turn. `most` is the most
// reads handled while such an event waited, so a loop that keeps handling
// reads without giving other events their turn shows, whatever the machine's
// speed.
#include <QMetaObject>
#include <QObject>

#include <algorithm>

class LoopTurns
{
public:
    explicit LoopTurns(QObject* context) : context_(context) {}

    void read()
    {
        ++reads;
        most = std::max(most, ++readsSinceTurn_);
        if (posted_)
            return;
        posted_ = true;
        QMetaObject::invokeMethod(
            context_,
            [this] {
                posted_ = false;
                readsSinceTurn_ = 0;
                ++turns;
            },
            Qt::QueuedConnection);
    }

    int reads = 0;
    int turns = 0;
    int most = 0;

private:
    QObject* context_;
    int readsSinceTurn_ = 0;
    bool posted_ = false;
};
