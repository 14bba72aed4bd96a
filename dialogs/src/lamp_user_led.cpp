/*
 * A small lamp widget that paints an outline, a bevel and a two-colour gradient chosen by its
 * active state, and reports mouse activity through signals. TLampGraphicControl gates repaints:
 * Changed schedules one only when not loading and outside BeginUpdate/EndUpdate nesting. Setters
 * and the bevel and palette hooks all route through Changed. SetPlayListLampLook applies one fixed
 * bevel and palette to a given lamp.
 */
#include "dialogs/lamp_user_led.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>

namespace dialogs
{

TLampGraphicControl::TLampGraphicControl(QWidget* parent)
    : QWidget(parent), m_version(QStringLiteral("2.0.1"))
{
    // Qt is told not to erase the background first, so Paint is expected to cover every pixel of
    // the widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TLampGraphicControl::SetAutoSize(bool on)
{
    if (m_autoSize == on)
        return;
    m_autoSize = on;
    AdjustSize();
}

void TLampGraphicControl::EndUpdate()
{
    // The count never drops below zero. Changed is always called, but it repaints only once the
    // outermost EndUpdate brings the count back to zero.
    if (m_updateCount > 0)
        --m_updateCount;
    Changed();
}

void TLampGraphicControl::SetColor(ColorRef c)
{
    if (m_color == c)
        return;
    m_color = c;
    Changed();
}

void TLampGraphicControl::ClearToColor(QPainter& canvas) const
{
    canvas.fillRect(rect(), platform::gdi::toQColor(m_color));
}

void TLampGraphicControl::Changed()
{
    if (!m_loading && m_updateCount == 0)
        update();
}

void TLampGraphicControl::AdjustSize()
{
    // Aligned controls take their bounds from the parent's layout; only a
    // free-standing one re-applies its own.
    if (m_autoSize)
        ReapplyBounds();
    else
        Changed();
}

void TLampGraphicControl::ReapplyBounds()
{
    if (m_loading)
        return;
    // Setting the same geometry again lets Qt apply the widget's size limits. If nothing changed,
    // no resize event follows to trigger a repaint, so Changed asks for one.
    const QRect before = geometry();
    setGeometry(before);
    if (geometry() == before)
        Changed();
}

void TLampGraphicControl::enterEvent(QEnterEvent* e)
{
    QWidget::enterEvent(e);
    MouseEnter();
}

void TLampGraphicControl::leaveEvent(QEvent* e)
{
    QWidget::leaveEvent(e);
    MouseLeave();
}

void TLampGraphicControl::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::FontChange)
        FontChanged();
    else if (e->type() == QEvent::WindowTitleChange)
        TextChanged();
}

TLampUserLed::TLampUserLed(QWidget* parent) : TLampGraphicControl(parent)
{
    m_bevel.SetInnerStyle(bsNone);
    m_bevel.SetInnerHighlight(0x00FF00); // clLime
    m_bevel.SetInnerShadow(0x008000);    // clGreen
    m_palette.SetLow1(0x000080);         // clMaroon
    m_palette.SetLow2(platform::gdi::clBlack);
    m_palette.SetHigh1(0x0000FF); // clRed
    m_palette.SetHigh2(platform::gdi::clBlack);
    m_bevel.OnChange = [this] { Changed(); };
    m_palette.OnChange = [this] { Changed(); };
    resize(20, 10);
}

void TLampUserLed::SetActive(bool on)
{
    if (m_active == on)
        return;
    m_active = on;
    Changed();
    // The signal follows the repaint request, so its slots already see the new state.
    emit OnChange();
}

void TLampUserLed::SetOutlineColor(ColorRef c)
{
    if (m_outlineColor == c)
        return;
    m_outlineColor = c;
    Changed();
}

void TLampUserLed::SetOutlineWidth(int w)
{
    if (m_outlineWidth == w)
        return;
    m_outlineWidth = w;
    Changed();
}

void TLampUserLed::SetDrawStyle(TLampDrawStyle s)
{
    if (m_drawStyle == s)
        return;
    m_drawStyle = s;
    Changed();
}

void TLampUserLed::Paint(QPainter& canvas)
{
    // r starts as the whole widget and is shrunk in place by the outline and bevel rings; the
    // gradient fills what remains.
    TRect r{0, 0, width(), height()};
    if (m_drawStyle == dsOwnerDraw) {
        // Owner drawing starts from a canvas cleared to Color and passes the full rectangle to
        // OnDraw.
        ClearToColor(canvas);
        if (OnDraw)
            OnDraw(this, canvas, r);
        return;
    }
    if (m_outlineWidth > 0)
        DrawFrameRings(canvas, r, m_outlineColor, m_outlineColor, m_outlineWidth);
    m_bevel.Paint(canvas, r);
    if (m_active)
        DrawBandGradient(canvas, r, m_palette.High1(), m_palette.High2(), 1, 1);
    else
        DrawBandGradient(canvas, r, m_palette.Low1(), m_palette.Low2(), 1, 1);
}

void TLampUserLed::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    Paint(p);
}

void TLampUserLed::mousePressEvent(QMouseEvent* e)
{
    // Only a left press arms a click; every button still reports OnMouseDown.
    if (e->button() == Qt::LeftButton)
        m_leftPressed = true;
    const QPoint pos = e->position().toPoint();
    emit OnMouseDown(e->button(), e->modifiers(), pos.x(), pos.y());
}

// Double clicks are not the lamp's: the second press is one more mouse-down.
void TLampUserLed::mouseDoubleClickEvent(QMouseEvent* e)
{
    mousePressEvent(e);
}

void TLampUserLed::mouseReleaseEvent(QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    // A click needs a left press followed by a left release inside the widget, so dragging out
    // before release gives OnMouseUp without OnClick. OnClick is emitted before OnMouseUp.
    const bool click = e->button() == Qt::LeftButton && m_leftPressed && rect().contains(pos);
    if (e->button() == Qt::LeftButton)
        m_leftPressed = false;
    if (click)
        emit OnClick();
    emit OnMouseUp(e->button(), e->modifiers(), pos.x(), pos.y());
}

void TLampUserLed::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    emit OnMouseMove(e->modifiers(), pos.x(), pos.y());
}

void TLampUserLed::contextMenuEvent(QContextMenuEvent* e)
{
    bool handled = false;
    // A slot on a direct connection can set handled to take the event; otherwise the event is
    // ignored and Qt offers it to the parent widget.
    emit OnContextPopup(e->pos(), handled);
    if (handled)
        e->accept();
    else
        e->ignore();
}

// The low and high palettes are given the same colours, so active and inactive lamps look alike
// and only colour differs between calls. The bevel and palette are passed to the lamp's setters.
void SetPlayListLampLook(TLampUserLed& lamp, ColorRef colour)
{
    TLampBevel look;
    look.SetInnerShadow(0x008000);    // clGreen
    look.SetInnerHighlight(0x00FF00); // clLime
    look.SetInnerWidth(1);
    look.SetInnerStyle(bsNone);
    look.SetInnerSpace(1);
    look.SetInnerColor(platform::gdi::clBtnFace);
    look.SetOuterShadow(platform::gdi::clBtnShadow);
    look.SetOuterHighlight(platform::gdi::clBtnHighlight);
    look.SetOuterStyle(bsRaised);
    look.SetOuterOutline(osOuter);
    lamp.SetBevel(look);
    TLampPaletteEx palette;
    palette.SetLow1(colour);
    palette.SetHigh1(colour);
    palette.SetLow2(platform::gdi::clBlack);
    palette.SetHigh2(platform::gdi::clBlack);
    lamp.SetPaletteEx(palette);
}

} // namespace dialogs
