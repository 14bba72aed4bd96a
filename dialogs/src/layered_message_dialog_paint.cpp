// The layered message dialog: its buttons, body and progress bar drawn.

#include "dialogs/layered_message_dialog.h"

#include "layered_dialog_support.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <cmath>

namespace dialogs
{

using platform::gdi::clBlack;
using platform::gdi::clBtnFace;
using platform::gdi::clNone;
using platform::gdi::clWhite;
using namespace layered_support;

// The first enabled button whose rectangle holds the point, edges included, or -1. Disabled
// buttons are never hit, so they can be neither hovered nor pressed.
int TLayeredMessageDialog::ButtonAt(QPointF p) const
{
    for (int i = 0; i < m_buttons.Count(); ++i) {
        const TLayeredMessageDialogButton& b = m_buttons.Items(i);
        const QRectF& r = b.Rect;
        if (b.Enabled() && p.x() >= r.left() && p.x() <= r.right() && p.y() >= r.top() && p.y() <= r.bottom())
            return i;
    }
    return -1;
}

void TLayeredMessageDialog::drawButton(TGPGraphics& g, int index)
{
    TLayeredMessageDialogButton& b = m_buttons.Items(index);
    TGDIPDialogButton painter;
    painter.SetSpacing(b.Spacing());
    painter.SetLayout(b.PictureLocation());
    painter.SetFont(TGdipFont{MakeGPFont(m_buttonFont.Font), m_buttonFont.Color});
    // The default button gets its focus colour and, below, a dotted outline.
    const bool focused = index == m_defaultButton;
    ColorRef face = focused ? b.ColorFocused() : b.Color();
    // Colour order: disabled beats everything, down beats hover, and hover beats the focus or
    // normal colour.
    if (b.Enabled()) {
        if (b.Down)
            face = b.ColorDown();
        else if (b.Hover)
            face = b.HoverColor();
    } else {
        face = b.ColorDisabled();
    }
    TDialogButtonLook look;
    look.faceColor = face;
    look.borderColor = b.BorderColor();
    look.borderWidth = b.BorderWidth();
    look.borderOpacity = b.BorderOpacity();
    look.opacity = b.Opacity();
    // A border is drawn only when its colour is not clNone.
    look.withBorder = b.BorderColor() != clNone;
    look.down = b.Down;
    const QRect r = b.Rect.toRect();
    painter.Draw(g, b.Caption(), r.x(), r.y(), r.width(), r.height(), look, &b.Picture());
    if (focused) {
        const bool was = g.SmoothingMode();
        g.SetSmoothingMode(true);
        TGPPen pen(ColorToOpaqueARGB(clBlack), 1);
        pen.SetDashStyle(DashStyle::Dot);
        // A rounded dotted outline one pixel outside the button. Smoothing is forced on just for
        // it and then restored.
        g.DrawPath(pen,
                   FillRoundedPath(QRectF(r.x() - 1, r.y() - 1, r.width() + 1, r.height() + 1), 4, rtBoth));
        g.SetSmoothingMode(was);
    }
}

// Measures the body markup in the body area, places it by its location setting, and returns its
// rectangle with the height cut as described below. Painting and hit testing both use this
// rectangle.
QRect TLayeredMessageDialog::bodyRect(TGPGraphics& g, QSize size)
{
    const QRectF area = AreasFor(size).Body;
    MarkupParams p = bodyParams(area.toRect());
    p.MeasureOnly = true;
    const MarkupResult m = MarkupDraw(g, p);
    const QSize measured(m.Width, m.Height);
    QPoint corner = m_htmlText.Location() == hlCustom ? QPoint(m_htmlText.Left(), m_htmlText.Top())
                                                      : PlaceInArea(area, measured, m_htmlText.Location());
    // A body taller than its area would be placed with its top above the area (for example when
    // centred), so it is pinned to the area's top instead.
    if (m_htmlText.Location() != hlCustom && measured.height() > area.height())
        corner.setY(roundToInt(area.y())); // a body cut to the pop-up keeps its top
    // Lines far below the pop-up are neither painted nor hit (a line partly
    // shown at its bottom still is).
    const int below = std::clamp(size.height() - corner.y() + kMaxPopupSide, 0, measured.height());
    return QRect(corner, QSize(measured.width(), below));
}

QString TLayeredMessageDialog::AnchorAt(QPoint at, QSize size)
{
    // With no body laid out there is no anchor to hit.
    if (m_layout.BodyHeight == 0)
        return {};
    // The small image exists only to give the markup engine a painter for measuring and hit
    // testing; nothing drawn on it is kept.
    QImage img = surface({4, 4});
    QPainter painter(&img);
    TGPGraphics g(painter);
    MarkupParams p = bodyParams(bodyRect(g, size));
    p.HitTestOnly = true;
    p.Mouse = at;
    return MarkupDraw(g, p).Anchor;
}

void TLayeredMessageDialog::PaintDialog(TGPGraphics& g, QSize size)
{
    // Drawn in this order, each over the last: inner fill, button strip and buttons, caption, body
    // markup, progress bar.
    const TDialogAreas a = AreasFor(size);
    g.SetSmoothingMode(true);
    g.SetTextRenderingHint(true);
    m_fill.Fill(g, a.Inner);
    // The button strip and its buttons are drawn only when the strip has both width and height and
    // there is at least one button.
    if (a.Buttons.width() != 0 && a.Buttons.height() != 0 && m_buttons.Count() > 0) {
        m_buttonAreaFill.Fill(g, a.Buttons);
        for (int i = 0; i < m_buttons.Count(); ++i)
            drawButton(g, i);
    }
    if (a.Caption.height() != 0) {
        m_captionFill.Fill(g, a.Caption);
        const QFont font = MakeGPFont(m_captionFont.Font);
        // The caption is measured inside its area so it can be placed by its location setting, or
        // at its custom left and top.
        const QSizeF measured = g.MeasureStringIn(m_caption, font, a.Caption).size();
        const QSize whole(roundToInt(measured.width()), roundToInt(measured.height()));
        const QPoint at = m_captionLocation == hlCustom ? QPoint(m_captionLeft, m_captionTop)
                                                        : PlaceInArea(a.Caption, whole, m_captionLocation);
        g.DrawStringIn(m_caption, font, QRectF(at, measured),
                       SolidBrush(ColorToOpaqueARGB(m_captionFont.Color)));
    }
    if (a.Body.height() != 0) {
        MarkupParams p = bodyParams(bodyRect(g, size));
        (void)MarkupDraw(g, p);
    }
    if (m_progressVisible) {
        const QSize bar(m_progressWidth, m_progressHeight);
        const QPoint at = m_progressPosition == hlCustom ? QPoint(m_progressLeft, m_progressTop)
                                                         : PlaceInArea(a.Progress, bar, m_progressPosition);
        m_progress.Draw(g, QRect(at, bar), 0, m_progressValue, m_progressMaximum, m_progressMinimum);
    }
}

} // namespace dialogs
