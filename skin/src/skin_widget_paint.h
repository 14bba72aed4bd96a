/*
 * Inline helpers for the skinned painters. They look up colours and frames in a control's skin
 * set, falling back when the control has none, fill backgrounds, and draw frames, text and small
 * arrows. They also classify the events that call for a repaint.
 */
#pragma once

// Drawing helpers the skinned widgets' painters share.

#include "skin/skin_draw.h"
#include "skin/skin_message.h"
#include "skin/skin_set.h"
#include "skin/skinned_form.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionSlider>
#include <QStyleOptionSpinBox>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>

namespace skin::widget_paint
{

namespace gdi = platform::gdi;

inline const TSkinModel* modelOf(const TSkinControl* s)
{
    // Null when the control has no skin set attached; colorOf then falls back to clBtnShadow.
    return s->Data ? &s->Data->model() : nullptr;
}

inline ColorRef colorOf(const TSkinControl* s, int index)
{
    const TSkinModel* m = modelOf(s);
    return m ? m->Colors[index] : gdi::ColorToRGB(gdi::clBtnShadow);
}

inline bool hasImage(const TSkinItemObject* e)
{
    return e && !e->Bitmap.isNull();
}

inline int framesOf(const TSkinItemObject& e)
{
    // A frame count of zero or less counts as one, so callers can divide an image width by it.
    return std::max(e.Frame, 1);
}

// One state frame of an element over the rectangle; false without an image.
inline bool drawFrame(Canvas& c, const Rect& r, const TSkinItemObject* e, int frame)
{
    if (!hasImage(e))
        return false;
    DrawElementFrame(c, r, framesOf(*e), ClampStateFrame(frame, framesOf(*e)), *e);
    return true;
}

inline void fillFace(const TSkinControl* s, Canvas& c, const Rect& r)
{
    c.painter().fillRect(r.toQRect(), s->FaceColor());
}

// Paints the parent's window background for the region the widget covers in the parent, at the
// painter's origin, so a transparent control shows what lies behind it. With no widget or no
// parent, it fills the face colour instead. save and restore keep the caller's painter state.
inline void fillParentBackground(const TSkinControl* s, Canvas& c, const Rect& r)
{
    QWidget* w = s->Handle;
    QWidget* parent = w ? w->parentWidget() : nullptr;
    if (!parent) {
        fillFace(s, c, r);
        return;
    }
    QPainter& p = c.painter();
    p.save();
    parent->render(&p, QPoint(), QRegion(w->geometry()), QWidget::DrawWindowBackground);
    p.restore();
}

// A ButtonShadow frame with `rings` white frames inside it.
inline void drawEditBorder(const TSkinControl* s, Canvas& c, const Rect& r, int rings)
{
    // Example: rings = 2 draws the shadow frame on r, then white frames on r inset by 1 and by 2.
    c.frameRect(r, colorOf(s, scButtonShadow));
    for (int i = 1; i <= rings; ++i)
        c.frameRect(r.inflated(-i, -i), gdi::clWhite);
}

// A disabled button always gets the shadow colour. Otherwise the button's normal colour overrides
// the scheme's button text, and the hot or pressed colour overrides that in those states; each
// applies only when the skin defines it.
inline QColor textColor(const TSkinControl* s, const TSkinItemButton& b, int state)
{
    if (state == bsDisabled)
        return gdi::toQColor(gdi::ColorToRGB(gdi::clBtnShadow));
    ColorRef c = colorOf(s, scButtonText);
    if (b.HasNormalColour2)
        c = b.NormalColour2;
    if (state == bsHot && b.HasMouseOverColour2)
        c = b.MouseOverColour2;
    if (state == bsPressed && b.HasPressedColour2)
        c = b.PressedColour2;
    return gdi::toQColor(c);
}

inline void drawText(Canvas& c, const QRect& r, int flags, const QString& text, const QColor& colour,
                     const QFont& font)
{
    QPainter& p = c.painter();
    p.save();
    p.setFont(font);
    p.setPen(colour);
    p.drawText(r, flags, text);
    p.restore();
}

// A small filled triangle pointing down (or up, left, right) centred in r.
inline void drawArrow(Canvas& c, const QRect& r, Qt::ArrowType type, const QColor& colour)
{
    const QPoint m = r.center();
    QPolygon tri;
    // Each triangle is 7 pixels across and 3 deep around the centre. Qt::DownArrow and any other
    // type, Qt::NoArrow included, take the default case.
    switch (type) {
    case Qt::UpArrow:
        tri << QPoint(m.x() - 3, m.y() + 2) << QPoint(m.x() + 3, m.y() + 2) << QPoint(m.x(), m.y() - 1);
        break;
    case Qt::LeftArrow:
        tri << QPoint(m.x() + 2, m.y() - 3) << QPoint(m.x() + 2, m.y() + 3) << QPoint(m.x() - 1, m.y());
        break;
    case Qt::RightArrow:
        tri << QPoint(m.x() - 1, m.y() - 3) << QPoint(m.x() - 1, m.y() + 3) << QPoint(m.x() + 2, m.y());
        break;
    default:
        tri << QPoint(m.x() - 3, m.y() - 1) << QPoint(m.x() + 3, m.y() - 1) << QPoint(m.x(), m.y() + 2);
        break;
    }
    QPainter& p = c.painter();
    p.save();
    p.setPen(colour);
    p.setBrush(colour);
    p.drawPolygon(tri);
    p.restore();
}

inline bool isPaint(const QEvent* e)
{
    return e->type() == QEvent::Paint;
}

// Presses and releases count too, so the pressed look is redrawn.
inline bool isHoverChange(const QEvent* e)
{
    switch (e->type()) {
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
        return true;
    default:
        return false;
    }
}

inline int tagOf(const QWidget* w)
{
    // Reads the dynamic Tag property; a null widget or a missing property gives 0.
    const QVariant t = w ? w->property("Tag") : QVariant();
    return t.isValid() ? t.toInt() : 0;
}

inline bool transparentFor(const TSkinControl* s)
{
    // A control is transparent when its Tag equals kTransparentButtonTag or when its skin set has
    // xoTransparent.
    return tagOf(s->Control) == kTransparentButtonTag || (s->Data && s->Data->hasOption(xoTransparent));
}

} // namespace skin::widget_paint
