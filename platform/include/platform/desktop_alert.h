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
class DesktopAlert : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 65;
    static constexpr int kWidth = 320;

    enum Position { CentreOnActiveWindow = 0, BottomRight = 1 };

    DesktopAlert(QWidget* owner, const QString& header, const QString& text, quint32 colour, int seconds);

    [[nodiscard]] QString header() const { return header_; }
    [[nodiscard]] QString text() const { return text_; }
    [[nodiscard]] QColor startColour() const { return colour_; }
    [[nodiscard]] int displayMs() const { return closeTimer_.interval(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;

private:
    QString header_;
    QString text_;
    QColor colour_;
    QTimer closeTimer_;
};

// Shows an alert tied to owner (position 0: centred on the active window,
// 1: bottom-right corner of the screen, other values: where the system puts
// it). Never reports an error; returns the alert, or null when it could not
// be shown.
QPointer<DesktopAlert> ShowDesktopAlert(QWidget* owner, const QString& header, const QString& text,
                                        quint32 colour, int seconds, int position);

} // namespace platform
