#include "platform/desktop_alert.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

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

} // namespace

QColor ColourFromValue(quint32 value)
{
    if ((value & 0xFF000000u) == 0xFF000000u)
        return systemColour(value & 0xFFu);
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

DesktopAlert::DesktopAlert(QWidget* owner, const QString& header, const QString& text, quint32 colour,
                           int seconds)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), header_(header),
      text_(text), colour_(ColourFromValue(colour))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(kWidth, kHeight);
    closeTimer_.setSingleShot(true);
    closeTimer_.setInterval(qMax(0, seconds) * 1000);
    connect(&closeTimer_, &QTimer::timeout, this, &QWidget::close);
    closeTimer_.start();
}

void DesktopAlert::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, colour_);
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
               text_);
}

void DesktopAlert::mousePressEvent(QMouseEvent*)
{
    close();
}

QPointer<DesktopAlert> ShowDesktopAlert(QWidget* owner, const QString& header, const QString& text,
                                        quint32 colour, int seconds, int position)
{
    try {
        auto* alert = new DesktopAlert(owner, header, text, colour, seconds); // deletes itself on close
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
                alert->move(r.right() - alert->width() + 1, r.bottom() - alert->height() + 1);
            }
        }
        alert->show();
        return alert;
    } catch (...) {
        return {};
    }
}

} // namespace platform
