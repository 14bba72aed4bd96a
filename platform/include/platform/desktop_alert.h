#pragma once

#include <QColor>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

namespace platform
{

// Colour value of the readers' world (0x00BBGGRR, or 0xFF000000 + a system
// colour index) as a QColor; system colours come from the application palette.
[[nodiscard]] QColor ColourFromValue(quint32 value);

// A transient frameless alert: a header, a text, a gradient from the given
// colour to the window colour, closing (and deleting) itself after its time.
// One alert may stand for several events: its text then ends with "(x N)".
class DesktopAlert : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 65;
    static constexpr int kWidth = 320;
    // Most alerts open at once; a different one past them takes the place
    // of the oldest.
    static constexpr int kMaxOpen = 4;

    enum Position { CentreOnActiveWindow = 0, BottomRight = 1 };

    DesktopAlert(QWidget* owner, const QString& header, const QString& text, quint32 colour, int seconds,
                 qint64 count = 1);

    [[nodiscard]] QString header() const { return header_; }
    [[nodiscard]] QString text() const { return text_; }
    // The text painted: the text, then "(x N)" when it stands for N > 1 events.
    [[nodiscard]] QString shownText() const;
    [[nodiscard]] QColor startColour() const { return colour_; }
    [[nodiscard]] int displayMs() const { return closeTimer_.interval(); }
    // Events this alert stands for.
    [[nodiscard]] qint64 count() const { return count_; }
    // Shows `count` more events of the same alert: the latest colour, the
    // count added, the display time started again.
    void repeat(const QString& header, const QString& text, quint32 colour, int seconds, qint64 count = 1);
    // Shows another alert instead, standing for its `count` events alone.
    void replace(const QString& header, const QString& text, quint32 colour, int seconds, qint64 count = 1);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;

private:
    QString header_;
    QString text_;
    QColor colour_;
    QTimer closeTimer_;
    qint64 count_ = 1;
};

// Shows an alert tied to owner (position 0: centred on the active window,
// 1: bottom-right corner of the screen, other values: where the system puts
// it) standing for `count` events. An alert of the same header, text,
// position and owner still open takes them instead; a different one with
// DesktopAlert::kMaxOpen alerts open closes the oldest and opens its own:
// no alert counts events of another text. Never reports an error; returns
// the alert shown, or null when it could not be shown.
QPointer<DesktopAlert> ShowDesktopAlert(QWidget* owner, const QString& header, const QString& text,
                                        quint32 colour, int seconds, int position, qint64 count = 1);

} // namespace platform
