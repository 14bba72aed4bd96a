#pragma once

#include <QObject>
#include <QString>

class QTextDocument;

// The "Sauver log" file of a memo: its text in Windows Western, one line
// ending '\n' after the last. Each save appends what the memo gained since
// the last one; the file is written whole only when it is new, gone, or the
// memo lost or changed text already saved (cleared, trimmed, replaced).
class LogFile : public QObject
{
    Q_OBJECT

public:
    explicit LogFile(QTextDocument* document, QObject* parent = nullptr);

    // Brings path up to date; false when it could not be written (the next
    // save tries again, from where the file stops).
    bool save(const QString& path);
    // Why the last save failed.
    [[nodiscard]] QString error() const { return error_; }
    // Whether the memo changed since the last save.
    [[nodiscard]] bool changed() const { return changed_; }

private:
    bool writeWhole(const QString& path);

    QTextDocument* document_;
    QString path_; // the file the saved length belongs to
    QString error_;
    qsizetype saved_ = 0; // characters of the memo's plain text in the file
    bool whole_ = true;   // the next save rewrites the file
    bool changed_ = true; // a first save writes the file
};
