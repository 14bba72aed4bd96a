#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <vector>

class QPlainTextEdit;

// Lines for the memos, gathered during one pass of the event loop and
// appended at its end: one appendPlainText (one layout) per memo and pass
// instead of one per line. Each memo gets its lines in the order given.
class MemoBatch : public QObject
{
    Q_OBJECT

public:
    explicit MemoBatch(QObject* parent = nullptr);

    void append(QPlainTextEdit* memo, const QString& line);
    // Appends what waits now: before a memo is read, cleared or trimmed.
    void flush();

private:
    struct Pending {
        QPointer<QPlainTextEdit> memo;
        QString text; // the lines joined by '\n'
    };
    std::vector<Pending> pending_; // one entry per memo
    bool queued_ = false;
};
