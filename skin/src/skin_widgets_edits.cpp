// Skinned edits, spin boxes, combo boxes and date pickers.

#include "skin/skin_widgets.h"

#include "skin_widget_paint.h"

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

namespace skin
{

namespace gdi = platform::gdi;
using namespace widget_paint;

// --- edits, spin boxes, combo boxes, date pickers ---------------------------

void TSkinEdit::DrawSkin(Canvas& dc, const Rect& rect)
{
    // A frameless line edit, or a frameless spin box, is left to paint itself; only framed editors
    // get the skinned border.
    QWidget* w = Handle;
    if (const auto* edit = qobject_cast<const QLineEdit*>(w); edit && !edit->hasFrame())
        return;
    auto* spin = qobject_cast<QAbstractSpinBox*>(w);
    if (spin && !spin->hasFrame())
        return;
    drawEditBorder(this, dc, rect, 2);
    // Spin arrows are added only when the skin set enables the spin control (xcSpin); otherwise a
    // spin box gets just the edit border.
    if (spin && Data->hasControl(xcSpin))
        TSkinUpDown::DrawArrows(this, dc, rect, spin);
}

// Paints a framed spin box with the same edit border as TSkinEdit, then always its arrows, without
// the xcSpin check TSkinEdit makes. It returns at once for a handle that is not a spin box, or for
// a frameless one.
void TSkinUpDown::DrawSkin(Canvas& dc, const Rect& rect)
{
    auto* spin = qobject_cast<QAbstractSpinBox*>(Handle.data());
    if (!spin || !spin->hasFrame())
        return;
    drawEditBorder(this, dc, rect, 2);
    DrawArrows(this, dc, rect, spin);
}

// Shared by edits, up-downs and date pickers. The left edge of the arrow column comes from the
// style's up and down sub-control rects, and the column runs from there to 3 pixels inside the
// right edge of rect. It is split into an upper and a lower half, and each half picks its look
// from its own hover and press state: a UpDownVert skin frame (plus an optional overlay) when the
// skin has that image, otherwise a plain face with a drawn arrow.
void TSkinUpDown::DrawArrows(const TSkinControl* skinner, Canvas& dc, const Rect& rect,
                             QAbstractSpinBox* spin)
{
    // With NoButtons there are no arrows, so the column is left as the edit itself paints it.
    if (spin->buttonSymbols() == QAbstractSpinBox::NoButtons)
        return;
    // The option is filled only as far as the style needs to place the two buttons; frame is set
    // so the rects match a framed spin box.
    QStyleOptionSpinBox opt;
    opt.initFrom(spin);
    opt.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
    opt.frame = true;
    const QRect up = spin->style()->subControlRect(QStyle::CC_SpinBox, &opt, QStyle::SC_SpinBoxUp, spin);
    const QRect down = spin->style()->subControlRect(QStyle::CC_SpinBox, &opt, QStyle::SC_SpinBoxDown, spin);
    // The arrows stay 3 pixels inside the edit's top, bottom and right edges.
    const int left = std::min(up.left(), down.left());
    // Example: rect top 0, height 22, right 100, and a style left edge of 82 give both = (82, 3,
    // 15 wide, 16 high), with halves 8 high at y 3 and at y 11.
    const QRect both(left, rect.top + 3, rect.right - 3 - left, rect.height() - 6);
    // The lower half takes height - height / 2, so an odd height loses no row: a height of 17
    // splits into 8 and 9.
    const QRect halves[2] = {
        QRect(both.left(), both.top(), both.width(), both.height() / 2),
        QRect(both.left(), both.top() + both.height() / 2, both.width(), both.height() - both.height() / 2)};
    // The white fill reaches one pixel further left than the buttons themselves.
    dc.painter().fillRect(both.adjusted(-1, 0, 0, 0), Qt::white);
    const QPoint cursor = spin->mapFromGlobal(QCursor::pos());
    const TSkinItemBorder* e = skinner->Data->model().UpDownVert.get();
    for (int i = 0; i < 2; ++i) {
        // Hover is decided per half: the spin box must be under the mouse and the cursor inside
        // that half. Pressed also needs the left button held, read from the global button state
        // rather than from an event.
        const bool over = spin->underMouse() && halves[i].contains(cursor);
        const bool pressed = over && (QApplication::mouseButtons() & Qt::LeftButton);
        const int state = ButtonStateCode(spin->isEnabled(), pressed, over, false);
        // Focused is drawn as normal, so keyboard focus alone never changes the arrows; i == 1
        // marks the lower half.
        const int frame = UpDownFrame(state == bsFocused ? bsNormal : state, i == 1);
        const Rect r = Rect::fromQRect(halves[i]);
        if (hasImage(e)) {
            DrawSkinFrame(dc, r, e->Bitmap, frame, framesOf(*e), true);
            if (!e->ExtraBitmap.isNull())
                DrawSkinFrameCentered(dc, r, e->ExtraBitmap, frame, framesOf(*e), true);
        } else {
            // Without a skin image, hot and pressed both draw the sunken shadow face.
            const bool sunk = state == bsPressed || state == bsHot;
            dc.painter().fillRect(halves[i], sunk ? gdi::toQColor(colorOf(skinner, scButtonShadow))
                                                  : skinner->FaceColor());
            dc.frameRect(r, colorOf(skinner, scButtonDkShadow));
            drawArrow(dc, halves[i], i == 0 ? Qt::UpArrow : Qt::DownArrow, Qt::black);
        }
    }
}

// Every mouse move repaints the combo, so the button's hover look, which StateCode takes from the
// live cursor, follows the pointer. Mouse moves are not passed on to the base handler; all other
// events are.
void TSkinComBox::AfterMessage(QEvent* message)
{
    if (message->type() == QEvent::MouseMove)
        Repaint();
    else
        TSkinPainted::AfterMessage(message);
}

// After the normal attach, the scroll bar of the combo's drop-down list is skinned as well, and
// false is passed so it does not take the skin colours.
void TSkinComBox::AttachControl(TSkinnedForm* form, TSkinSet* data, bool useSkinColor, Canvas* c)
{
    TSkinPainted::AttachControl(form, data, useSkinColor, c);
    auto* combo = qobject_cast<QComboBox*>(Control.data());
    QScrollBar* list = combo && combo->view() ? combo->view()->verticalScrollBar() : nullptr;
    // The FindSkinControl check stops a repeated attach from making a second skinner for the same
    // scroll bar; with no form set, one is always made.
    if (list && !(Form && Form->FindSkinControl(list)))
        (new TSkinScControl(list))->AttachControl(form, data, false, c);
}

// The combo paints itself only when the skin has a combo-button image, the same test that makes
// DrawSkin return early.
bool TSkinComBox::PaintsItself() const
{
    return hasImage(Data->model().ComboButton.get());
}

// Hover means the cursor is inside ButtonRect, which is the rect stored by the last DrawSkin.
// Keyboard focus counts as hover here. A handle that is not a combo reads as bsNormal.
int TSkinComBox::StateCode() const
{
    const auto* combo = qobject_cast<const QComboBox*>(Handle.data());
    if (!combo)
        return bsNormal;
    const bool over = combo->underMouse() && ButtonRect.contains(combo->mapFromGlobal(QCursor::pos()));
    const bool pressed = over && (QApplication::mouseButtons() & Qt::LeftButton);
    const int state = ButtonStateCode(combo->isEnabled(), pressed, over || combo->hasFocus(), false);
    return state;
}

// Works only with a combo-button image. It fills the background (white when enabled, face colour
// when disabled), draws a border for button style 0 or BorderOnly, and then one of three button
// renderings. For a combo that is not editable it finally draws the current item's icon and text
// inside the style's edit field.
void TSkinComBox::DrawSkin(Canvas& dc, const Rect& rect)
{
    auto* combo = qobject_cast<QComboBox*>(Handle.data());
    const TSkinModel& m = Data->model();
    if (!combo || !hasImage(m.ComboButton.get()))
        return;
    QStyleOptionComboBox opt;
    opt.initFrom(combo);
    opt.editable = combo->isEditable();
    opt.frame = combo->hasFrame();
    QStyle* style = combo->style();
    const QRect field = style->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, combo);
    // In a right-to-left layout the button sits at the left edge.
    const bool leftButton = combo->layoutDirection() == Qt::RightToLeft;
    const int aw = style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, combo);
    // The button is as wide as the style's scroll-bar extent and inset by 2 pixels; for example
    // rect.right 120 and an extent of 17 put it at x 101.
    ButtonRect = leftButton ? QRect(rect.left + 2, rect.top + 2, aw, rect.height() - 4)
                            : QRect(rect.right - 2 - aw, rect.top + 2, aw, rect.height() - 4);
    // ButtonRect has to be stored before StateCode runs, because StateCode tests the cursor
    // against it.
    const int state = StateCode();
    const TSkinItemBorder& button = *m.ComboButton;
    dc.painter().fillRect(rect.toQRect(), combo->isEnabled() ? QColor(Qt::white) : FaceColor());
    // The SunkEdge frame image is tried first, and the plain edit border is drawn when drawFrame
    // returns false.
    if (BorderOnly || m.ComboButton->Style == 0) {
        if (!drawFrame(dc, rect, m.SunkEdge.get(), state))
            drawEditBorder(this, dc, rect, 1);
    }
    // Style 2 stretches a single strip across the whole rect, edit field and button together.
    if (m.ComboButton->Style == 2 && !BorderOnly) {
        // The composed strip, transparent. Its mirror (kept in SunkEdge) puts
        // the button at the left, and holds the frames in reverse order.
        const bool mirrored = leftButton && hasImage(m.SunkEdge.get());
        const TSkinItemObject& strip = mirrored ? *m.SunkEdge : static_cast<const TSkinItemObject&>(button);
        const int frames = framesOf(strip);
        const int frame = ClampStateFrame(state, frames);
        // The mirrored strip counts frames the other way: frame f becomes frames + 1 - f, so with
        // 4 frames, frame 1 becomes 4 and frame 3 becomes 2.
        DrawSkinElement(dc, rect, strip.Bitmap, strip.margins(), mirrored ? frames + 1 - frame : frame,
                        frames, true, false, false);
    } else if (BorderOnly && hasImage(m.ComboxArrow.get())) {
        dc.painter().fillRect(ButtonRect, FaceColor());
        DrawSkinFrame(dc, Rect::fromQRect(ButtonRect), m.ComboxArrow->Bitmap, state, framesOf(*m.ComboxArrow),
                      true);
    } else {
        // Otherwise the button image follows the direction: ExtraBitmap for a left button, Bitmap
        // for a right one, with ExtraImages centred on top when present.
        const QImage& image = leftButton ? button.ExtraBitmap : button.Bitmap;
        DrawSkinFrame(dc, Rect::fromQRect(ButtonRect), image, ClampStateFrame(state, framesOf(button)),
                      framesOf(button), true);
        if (hasImage(m.ExtraImages.get()))
            DrawSkinFrameCentered(dc, Rect::fromQRect(ButtonRect), m.ExtraImages->Bitmap,
                                  ClampStateFrame(state, framesOf(*m.ExtraImages)), framesOf(*m.ExtraImages),
                                  true);
    }
    // An editable combo leaves its text to its own line edit; only a non-editable one draws the
    // text here.
    if (!combo->isEditable()) {
        const QColor colour = combo->isEnabled() ? combo->palette().color(QPalette::Text)
                                                 : gdi::toQColor(gdi::ColorToRGB(gdi::clBtnShadow));
        QRect textRect = field;
        // The icon is centred vertically at the field's left edge, and the text starts 4 pixels
        // after it: a field left of 4 and a 16-pixel icon start the text at 24.
        if (!combo->itemIcon(combo->currentIndex()).isNull()) {
            const QSize is = combo->iconSize();
            dc.painter().drawPixmap(textRect.left(), textRect.center().y() - is.height() / 2,
                                    combo->itemIcon(combo->currentIndex()).pixmap(is));
            textRect.setLeft(textRect.left() + is.width() + 4);
        }
        drawText(dc, textRect, Qt::AlignLeft | Qt::AlignVCenter, combo->currentText(), colour, combo->font());
    }
}

void TSkinDateTime::AfterMessage(QEvent* message)
{
    // A resize repaints as well, because ArrowRect is worked out from the widget's current size.
    if (message->type() == QEvent::MouseMove || message->type() == QEvent::Resize)
        Repaint();
    else
        TSkinPainted::AfterMessage(message);
}

// Not stored: on each call it is worked out from the widget's size, and placed like the combo
// button, scroll-bar extent wide, inset 2 pixels, at the left edge in right-to-left layouts. With
// no handle it is an empty rect. Example: width 100 and extent 17 give x 81.
QRect TSkinDateTime::ArrowRect() const
{
    const QWidget* w = Handle;
    if (!w)
        return {};
    const int aw = w->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, w);
    const bool left = w->layoutDirection() == Qt::RightToLeft;
    return QRect(left ? 2 : w->width() - aw - 2, 2, aw, w->height() - 4);
}

// Draws a framed date picker in one of two ways: without a calendar popup, the edit border and the
// shared up-down arrows; with one, a thinner border and a single drop-down arrow that lights up
// under the cursor.
void TSkinDateTime::DrawSkin(Canvas& dc, const Rect& rect)
{
    auto* picker = qobject_cast<QDateTimeEdit*>(Handle.data());
    if (!picker || !picker->hasFrame())
        return;
    // Only a picker with a drop-down gets the arrow; the others keep their
    // up-down buttons.
    if (!picker->calendarPopup()) {
        drawEditBorder(this, dc, rect, 2);
        TSkinUpDown::DrawArrows(this, dc, rect, picker);
        return;
    }
    drawEditBorder(this, dc, rect, 1);
    const QRect arrow = ArrowRect();
    dc.painter().fillRect(arrow, FaceColor());
    // Only enabled and hovering count; this arrow has no pressed look.
    const bool hot =
        picker->isEnabled() && picker->underMouse() && arrow.contains(picker->mapFromGlobal(QCursor::pos()));
    const TSkinItemObject* e = Data->model().ComboxArrow.get();
    // Frame 4 for hot and 1 otherwise, passed through ClampStateFrame with the image's frame
    // count.
    if (hasImage(e))
        DrawSkinFrame(dc, Rect::fromQRect(arrow), e->Bitmap, ClampStateFrame(hot ? 4 : 1, framesOf(*e)),
                      framesOf(*e), true);
    else
        drawArrow(dc, arrow, Qt::DownArrow, Qt::black);
}

} // namespace skin
