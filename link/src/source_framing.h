#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

// The framing of the bytes of one source (a link, a server connection, or
// bytes of no named source): its partial frame, the junk before a frame and
// the frame it has waiting out its pause. What one source sends never joins
// another's frame, and its junk drops only its own bytes.
class SourceFraming : public std::enable_shared_from_this<SourceFraming>
{
public:
    explicit SourceFraming(const QObject* from);

    // Unescapes more of the frame that starts at buffer[pos]; returns the
    // index of the next start byte, or -1 when the buffer ends first.
    // `examined` counts the raw bytes looked at.
    qsizetype scanFrame(bool& broken, quint64& examined);
    void resetScan();
    // Nothing received, nothing in its pause.
    void clear();
    [[nodiscard]] qsizetype size() const { return qsizetype(buffer.size()); }
    [[nodiscard]] qsizetype pending() const { return size() - pos; }
    [[nodiscard]] QByteArrayView view() const { return QByteArrayView(buffer.data(), size()); }
    // Its frame waiting out its pause is handed back, and is no longer held.
    struct Paused {
        QByteArray raw;
        QByteArray data;
    };
    Paused takePaused();

    const QObject* const source;
    // Received bytes; those before pos are handled and go once no frame of
    // this source is being looked at any more.
    std::string buffer;
    qsizetype pos = 0;
    // The frame at buffer[pos], unescaped as far as scanned raw bytes (plain
    // keeps what a reply frame can hold, plainCount counts all).
    std::string plain;
    qsizetype plainCount = 0;
    qsizetype scanned = 0;
    // Examinations of the buffer at work (not waiting out a frame's pause),
    // and examinations on the stack (their frame's pause included).
    int examining = 0;
    int active = 0;
    // The frame waiting out its pause, until it is finished.
    bool paused = false;
    QByteArray pausedRaw;
    QByteArray pausedData;
    // A partial frame goes when the reply time-out passes before its end:
    // since when it is there (-1: none), and the timer that looks at it (left
    // running between frames, it finds nothing then).
    qint64 partialSinceMs = -1;
    QTimer partialTimer;
};

// Every source's framing: made on the source's first bytes, gone with the
// source. At most one frame, of any source, waits out its pause.
class SourceFramings
{
public:
    // stale: a framing's partial frame outlived the reply time-out.
    explicit SourceFramings(std::function<void(SourceFraming&)> stale);
    ~SourceFramings();
    SourceFramings(const SourceFramings&) = delete;
    SourceFramings& operator=(const SourceFramings&) = delete;

    SourceFraming& of(const QObject* source)
    {
        if (last_ && source == lastSource_)
            return *last_;
        return made(source);
    }
    // Null when the source sent nothing yet.
    [[nodiscard]] SourceFraming* find(const QObject* source) const;
    template <typename F> void forEach(F&& f) const
    {
        for (const std::shared_ptr<SourceFraming>& s : framings_)
            f(*s);
    }

    // The framing whose frame waits out its pause (kept while it does).
    std::shared_ptr<SourceFraming> paused;
    // The clock of the partial frames' age.
    [[nodiscard]] qint64 nowMs() const { return clock_.elapsed(); }

private:
    SourceFraming& made(const QObject* source);
    void forget(const QObject* source);

    std::function<void(SourceFraming&)> stale_;
    QHash<const QObject*, std::shared_ptr<SourceFraming>> framings_;
    // The last one asked for: a byte at a time goes to the same source.
    const QObject* lastSource_ = nullptr;
    SourceFraming* last_ = nullptr;
    // Context of the connections to the sources' end.
    QObject watch_;
    QElapsedTimer clock_;
};
