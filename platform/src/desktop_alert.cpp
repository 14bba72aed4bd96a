/*
 * Shows alerts as small frameless, always-on-top windows that open without taking focus and close
 * after a delay or a click, deleting themselves on close. ShowDesktopAlert keeps a static list of
 * the open ones, oldest first, pruned of closed or deleted alerts at each look, so a repeated
 * alert adds to its count instead of opening again and at most kMaxOpen stay listed. A colour
 * value whose top byte is 0xFF names a palette role through a system colour index; any other gives
 * red, green and blue from its low bytes.
 */
#include "platform/desktop_alert.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <vector>

namespace platform
{

namespace
{

// Windows system colour indexes used by the console's callers.
QColor systemColour(quint32 index)
{
    const QPalette pal = QApplication::palette();
    switch (index) {
    case 5:
        return pal.color(QPalette::Base); // window background
    case 8:
        return pal.color(QPalette::Text); // window text
    case 15:
        return pal.color(QPalette::Button); // button face
    case 13:
        return pal.color(QPalette::Highlight);
    default:
        return pal.color(QPalette::Window);
    }
}

// The alerts open, oldest first.
struct OpenAlert {
    QPointer<DesktopAlert> alert;
    int position = 0;
};
std::vector<OpenAlert>& openAlerts()
{
    static std::vector<OpenAlert> open;
    // A QPointer turns null when its alert is deleted, so after this every entry can be
    // dereferenced.
    std::erase_if(open, [](const OpenAlert& a) { return !a.alert || !a.alert->isVisible(); });
    return open;
}

QString countNote(qint64 count)
{
    return QStringLiteral("(x ") + QString::number(count) + QLatin1Char(')');
}

} // namespace

QColor ColourFromValue(quint32 value)
{
    // E.g. 0xFF000005 takes the window background; 0x0000FF is red 255, green 0, blue 0.
    if ((value & 0xFF000000u) == 0xFF000000u)
        return systemColour(value & 0xFFu);
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

// A count below 1 counts as 1, and a negative delay as 0, which closes the alert at the next pass
// of the event loop.
DesktopAlert::DesktopAlert(QWidget* owner, const QString& header, const QString& text, quint32 colour,
                           int seconds, qint64 count)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), header_(header),
      text_(text), colour_(ColourFromValue(colour)), count_(std::max<qint64>(1, count))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(kWidth, kHeight);
    closeTimer_.setSingleShot(true);
    closeTimer_.setInterval(qMax(0, seconds) * 1000);
    connect(&closeTimer_, &QTimer::timeout, this, &QWidget::close);
    closeTimer_.start();
}

QString DesktopAlert::shownText() const
{
    if (count_ <= 1)
        return text_;
    // E.g. text "Port lost" shown 3 times reads "Port lost (x 3)"; an empty text shows only the
    // count.
    return text_.isEmpty() ? countNote(count_) : text_ + QLatin1Char(' ') + countNote(count_);
}

// Adds the new count, at least 1, to the total and restarts the delay from now with the latest
// header, text and colour.
void DesktopAlert::repeat(const QString& header, const QString& text, quint32 colour, int seconds,
                          qint64 count)
{
    header_ = header;
    text_ = text;
    colour_ = ColourFromValue(colour);
    count_ += std::max<qint64>(1, count);
    closeTimer_.start(qMax(0, seconds) * 1000);
    update();
}

void DesktopAlert::replace(const QString& header, const QString& text, quint32 colour, int seconds,
                           qint64 count)
{
    header_ = header;
    text_ = text;
    // Zeroing the count first makes the alert count only the new one.
    count_ = 0;
    repeat(header, text, colour, seconds, count);
}

void DesktopAlert::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, colour_);
    // The gradient ends in the window background colour at the bottom.
    g.setColorAt(1, ColourFromValue(0xFF000005u));
    p.fillRect(rect(), g);
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.setPen(palette().color(QPalette::Text));
    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    p.drawText(QRect(10, 6, width() - 20, 18), Qt::AlignLeft | Qt::AlignVCenter, header_);
    p.setFont(font());
    p.drawText(QRect(10, 26, width() - 20, height() - 30), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
               shownText());
}

void DesktopAlert::mousePressEvent(QMouseEvent*)
{
    close();
}

QPointer<DesktopAlert> ShowDesktopAlert(QWidget* owner, const QString& header, const QString& text,
                                        quint32 colour, int seconds, int position, qint64 count)
{
    try {
        // A flood of events keeps a few alerts open, each counting only its
        // own: the same alert again adds to its count; a different one opens
        // its own, in place of the oldest once a few are open.
        std::vector<OpenAlert>& open = openAlerts();
        // An alert is the same only for the same position, header, text and owner; a different
        // colour or delay still counts as a repeat and takes the new values.
        auto same = std::find_if(open.begin(), open.end(), [&](const OpenAlert& a) {
            return a.position == position && a.alert->header() == header && a.alert->text() == text &&
                   a.alert->parentWidget() == owner;
        });
        if (same != open.end()) {
            DesktopAlert* alert = same->alert;
            alert->repeat(header, text, colour, seconds, count);
            // The newest last.
            std::rotate(same, same + 1, open.end());
            return alert;
        }
        DesktopAlert* alert = nullptr;
        // When kMaxOpen are open, the oldest is reused if it has the same owner, else closed, so
        // the list does not grow past that.
        if (open.size() >= std::size_t(DesktopAlert::kMaxOpen) &&
            open.front().alert->parentWidget() == owner) {
            // The oldest shows this one now, counting it alone.
            alert = open.front().alert;
            open.erase(open.begin());
            alert->replace(header, text, colour, seconds, count);
        } else {
            if (open.size() >= std::size_t(DesktopAlert::kMaxOpen)) {
                open.front().alert->close(); // deletes itself
                open.erase(open.begin());
            }
            alert = new DesktopAlert(owner, header, text, colour, seconds, count); // deletes itself on close
        }
        // A new or reused alert is placed again; other positions leave it unmoved.
        if (position == DesktopAlert::CentreOnActiveWindow) {
            QWidget* active = QApplication::activeWindow();
            if (!active)
                active = owner;
            if (active) {
                const QRect r = active->frameGeometry();
                alert->move(r.center() - QPoint(alert->width() / 2, alert->height() / 2));
            }
        } else if (position == DesktopAlert::BottomRight) {
            QScreen* screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
            if (screen) {
                const QRect r = screen->availableGeometry();
                // right() and bottom() are the last pixel inside, hence the +1, so the alert's
                // edges meet the screen's available edges.
                alert->move(r.right() - alert->width() + 1, r.bottom() - alert->height() + 1);
            }
        }
        alert->show();
        open.push_back({alert, position});
        return alert;
    } catch (...) {
        return {};
    }
}

} // namespace platform
