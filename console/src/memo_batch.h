#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <vector>

class QPlainTextEdit;

// Lines for the memos, gathered for a short while (kDelayMs, too short for
// the eye) and then appended together: one appendPlainText (one layout and
// one repaint) per memo and batch instead of one per line or per command.
// Each memo gets its lines in the order given.
class MemoBatch : public QObject
{
    Q_OBJECT

public:
    static constexpr int kDelayMs = 50;
    // Characters a memo's lines may gather before they are appended at once.
    static constexpr qsizetype kMostWaitingChars = 256 * 1024;

    explicit MemoBatch(QObject* parent = nullptr);

    void append(QPlainTextEdit* memo, const QString& line);
    // Appends what waits now: before a memo is read, cleared or trimmed.
    void flush();

signals:
    // Lines were appended to the memos.
    void flushed();

private:
    struct Pending {
        QPointer<QPlainTextEdit> memo;
        QString text; // the lines joined by '\n'
    };
    std::vector<Pending> pending_; // one entry per memo
    QTimer timer_;
};
