#pragma once

// The reader's display files, real-time clock and passage log: the commands
// of the console's reader tools (0xC1 screen, 0x28/0xA8 clock, 15 07 02/03
// passage records, A9 08 forwarded to a linked antenna in 0xA6).

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <array>
#include <optional>

namespace readersim
{

class ReaderTools
{
public:
    struct Outcome {
        quint8 status = 0x90;
        QByteArray data;
        QString note;
    };

    // Files the reader keeps by name (never a host path), at most this much.
    static constexpr qsizetype kMaxFileBytes = 4 * 1024 * 1024;
    static constexpr int kMaxFiles = 64;
    static constexpr int kMaxPassages = 10000;

    // cmd = Ins P1 P2 P3 data, plain. pages are the reader's pages 0..8;
    // antenna tells whether a linked antenna answers 0xA6. No value: not a
    // command of these tools.
    [[nodiscard]] std::optional<Outcome> execute(const QByteArray& cmd, std::array<QByteArray, 9>& pages,
                                                 bool antenna, qint64 nowMs);

    [[nodiscard]] const QMap<QByteArray, QByteArray>& files() const { return files_; }
    // The last text shown: background letter, seconds, text.
    [[nodiscard]] const QString& lastScreen() const { return lastScreen_; }

    [[nodiscard]] QDateTime clock(qint64 nowMs) const { return clockBase_.addMSecs(nowMs - clockBaseMs_); }
    void setClock(const QDateTime& when, qint64 nowMs);

    // Appends one 16-byte record to the passage log and counts it in page 7.
    void addPassage(const QByteArray& record, std::array<QByteArray, 9>& pages);
    [[nodiscard]] qsizetype passageCount() const { return passages_.size(); }

    // Page 7 as a reader with a log of n passages shows it.
    static void countPassages(QByteArray& page7, qsizetype n);

private:
    std::optional<Outcome> screen(quint8 p1, quint8 p2, const QByteArray& data);
    std::optional<Outcome> passages(quint8 p2);

    QMap<QByteArray, QByteArray> files_;
    QByteArray receiving_;
    bool transfer_ = false;
    QString lastScreen_;
    QDateTime clockBase_{QDate(2024, 1, 1), QTime(12, 0)};
    qint64 clockBaseMs_ = 0;
    QList<QByteArray> passages_;
    qsizetype cursor_ = 0;
};

} // namespace readersim
