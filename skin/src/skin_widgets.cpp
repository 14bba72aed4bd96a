#include "skin/skin_widgets.h"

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

namespace
{

const TSkinModel* modelOf(const TSkinControl* s)
{
    return s->Data ? &s->Data->model() : nullptr;
}

ColorRef colorOf(const TSkinControl* s, int index)
{
    const TSkinModel* m = modelOf(s);
    return m ? m->Colors[index] : gdi::ColorToRGB(gdi::clBtnShadow);
}

bool hasImage(const TSkinItemObject* e)
{
    return e && !e->Bitmap.isNull();
}

int framesOf(const TSkinItemObject& e)
{
    return std::max(e.Frame, 1);
}

// One state frame of an element over the rectangle; false without an image.
bool drawFrame(Canvas& c, const Rect& r, const TSkinItemObject* e, int frame)
{
    if (!hasImage(e))
        return false;
    DrawElementFrame(c, r, framesOf(*e), ClampStateFrame(frame, framesOf(*e)), *e);
    return true;
}

void fillFace(const TSkinControl* s, Canvas& c, const Rect& r)
{
    c.painter().fillRect(r.toQRect(), s->FaceColor());
}

void fillParentBackground(const TSkinControl* s, Canvas& c, const Rect& r)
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
void drawEditBorder(const TSkinControl* s, Canvas& c, const Rect& r, int rings)
{
    c.frameRect(r, colorOf(s, scButtonShadow));
    for (int i = 1; i <= rings; ++i)
        c.frameRect(r.inflated(-i, -i), gdi::clWhite);
}

QColor textColor(const TSkinControl* s, const TSkinItemButton& b, int state)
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

void drawText(Canvas& c, const QRect& r, int flags, const QString& text, const QColor& colour,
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
void drawArrow(Canvas& c, const QRect& r, Qt::ArrowType type, const QColor& colour)
{
    const QPoint m = r.center();
    QPolygon tri;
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

bool isPaint(const QEvent* e)
{
    return e->type() == QEvent::Paint;
}

bool isHoverChange(const QEvent* e)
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

int tagOf(const QWidget* w)
{
    const QVariant t = w ? w->property("Tag") : QVariant();
    return t.isValid() ? t.toInt() : 0;
}

bool transparentFor(const TSkinControl* s)
{
    return tagOf(s->Control) == kTransparentButtonTag || (s->Data && s->Data->hasOption(xoTransparent));
}

} // namespace

bool TSkinPainted::BeforeMessage(QEvent* message)
{
    if (isPaint(message) && PaintsItself()) {
        PaintMessage(this);
        return false;
    }
    return TSkinControl::BeforeMessage(message);
}

void TSkinPainted::AfterMessage(QEvent* message)
{
    if (isHoverChange(message))
        Repaint();
    else
        TSkinControl::AfterMessage(message);
}

// --- push buttons -----------------------------------------------------------

bool TSkinButton::PaintsItself() const
{
    return hasImage(&Data->model().Buttons);
}

void TSkinButton::AttachControl(TSkinnedForm* form, TSkinSet* data, bool useSkinColor, Canvas* c)
{
    TSkinControl::AttachControl(form, data, useSkinColor, c);
    Transparent = transparentFor(this);
    if (Control)
        Control->setAttribute(Qt::WA_Hover);
}

void TSkinButton::AfterMessage(QEvent* message)
{
    if (message->type() == QEvent::KeyPress || message->type() == QEvent::KeyRelease)
        Repaint();
    else
        TSkinPainted::AfterMessage(message);
}

int TSkinButton::StateCode() const
{
    const auto* b = qobject_cast<const QAbstractButton*>(Handle.data());
    if (!b)
        return bsNormal;
    const auto* push = qobject_cast<const QPushButton*>(b);
    const bool isDefault = push && push->isDefault();
    return ButtonStateCode(b->isEnabled(), b->isDown(), b->underMouse(), b->hasFocus() || isDefault);
}

void TSkinButton::DrawSkin(Canvas& dc, const Rect& rect)
{
    const auto* b = qobject_cast<const QAbstractButton*>(Handle.data());
    const TSkinItemButton& e = Data->model().Buttons;
    if (!b || !hasImage(&e))
        return;
    const int state = StateCode();
    if (Transparent)
        fillParentBackground(this, dc, rect);
    else
        fillFace(this, dc, rect);
    drawFrame(dc, rect, &e, state);
    const QString text = CaptionLines(b->text());
    const QRect area = rect.toQRect().adjusted(2, 2, -2, -3); // one pixel above the centre
    QRect icon;
    if (!b->icon().isNull()) {
        const QSize is = b->iconSize();
        const int textWidth = b->fontMetrics().boundingRect(area, Qt::AlignCenter, text).width();
        const int x = area.center().x() - (is.width() + (text.isEmpty() ? 0 : 4 + textWidth)) / 2;
        icon = QRect(QPoint(x, area.center().y() - is.height() / 2 + 1), is);
        dc.painter().drawPixmap(icon, b->icon().pixmap(is, b->isEnabled() ? QIcon::Normal : QIcon::Disabled));
    }
    QRect textArea = area;
    if (!icon.isNull())
        textArea.setLeft(icon.right() + 4 +
                         (textArea.right() - icon.right() - 4 -
                          b->fontMetrics().boundingRect(area, Qt::AlignCenter, text).width()) /
                             2);
    const int align = icon.isNull() ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter;
    drawText(dc, textArea, align | Qt::TextWordWrap, text, textColor(this, e, state), b->font());
    if (b->hasFocus() && !Data->hasOption(xoNoFocusRect)) {
        const QRect t =
            b->fontMetrics().boundingRect(textArea, align | Qt::TextWordWrap, text).adjusted(-2, -1, 2, 1);
        QPainter& p = dc.painter();
        p.save();
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        p.drawRect(t.intersected(area));
        p.restore();
    }
}

// --- check boxes and radio buttons -----------------------------------------

void TSkinCheckBox::AttachControl(TSkinnedForm* form, TSkinSet* data, bool useSkinColor, Canvas* c)
{
    TSkinControl::AttachControl(form, data, useSkinColor, c);
    const TSkinItemButton& b = Data->model().Buttons;
    Variant = (radio_ ? b.RadioBitmap : b.CheckBitmap).isNull() ? 0 : 1;
    Transparent = transparentFor(this);
}

int TSkinCheckBox::FrameIndex() const
{
    const TSkinItemButton& b = Data->model().Buttons;
    const auto* button = qobject_cast<const QAbstractButton*>(Handle.data());
    if (!button)
        return 1;
    if (radio_)
        return RadioButtonFrame(button->isChecked(), button->isEnabled(), b.RadioButtonFrame);
    TCheckMark mark = button->isChecked() ? cmChecked : cmUnchecked;
    if (const auto* check = qobject_cast<const QCheckBox*>(button);
        check && check->checkState() == Qt::PartiallyChecked)
        mark = cmIndeterminate;
    return CheckBoxFrame(mark, button->isEnabled(), b.CheckButtonFrame);
}

void TSkinCheckBox::DrawSkin(Canvas& dc, const Rect& rect)
{
    const auto* button = qobject_cast<const QAbstractButton*>(Handle.data());
    const TSkinItemButton& b = Data->model().Buttons;
    const QImage& strip = radio_ ? b.RadioBitmap : b.CheckBitmap;
    if (!button || strip.isNull())
        return;
    if (Transparent)
        fillParentBackground(this, dc, rect);
    else
        fillFace(this, dc, rect);
    const int frames = std::max(1, radio_ ? b.RadioButtonFrame : b.CheckButtonFrame);
    const int fw = strip.width() / frames;
    const int fh = strip.height();
    const bool rtl = button->layoutDirection() == Qt::RightToLeft;
    const int x = rtl ? rect.right - fw : rect.left;
    const Rect box{x, rect.top + (rect.height() - fh) / 2, x + fw, rect.top + (rect.height() - fh) / 2 + fh};
    DrawSkinFrame(dc, box, strip, FrameIndex(), frames, true);
    const QRect textArea = rtl ? QRect(rect.left, rect.top, rect.width() - fw - 4, rect.height())
                               : QRect(x + fw + 4, rect.top, rect.width() - fw - 4, rect.height());
    const int align = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    const QColor colour = button->isEnabled() ? button->palette().color(QPalette::WindowText)
                                              : gdi::toQColor(gdi::ColorToRGB(gdi::clBtnShadow));
    drawText(dc, textArea, align, button->text(), colour, button->font());
    if (button->hasFocus() && !button->text().isEmpty() && SkinFocusRectEnabled()) {
        QPainter& p = dc.painter();
        p.save();
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        p.drawRect(
            button->fontMetrics().boundingRect(textArea, align, button->text()).adjusted(-2, -1, 1, 0));
        p.restore();
    }
}

// --- group boxes, status bars, headers --------------------------------------

void TSkinGroupBox::DrawSkin(Canvas& dc, const Rect& rect)
{
    const auto* g = qobject_cast<const QGroupBox*>(Handle.data());
    if (!g)
        return;
    fillFace(this, dc, rect);
    const QFontMetrics fm(g->font());
    const int top = fm.height() / 2;
    QPainter& p = dc.painter();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(gdi::toQColor(colorOf(this, scButtonShadow)));
    p.drawRoundedRect(
        QRectF(rect.left + 0.5, rect.top + top + 0.5, rect.width() - 1, rect.height() - top - 1), 5, 5);
    p.restore();
    const QString title = g->title().remove(QLatin1Char('&'));
    if (title.isEmpty())
        return;
    const int w = fm.horizontalAdvance(title) + 6;
    const bool rtl = g->layoutDirection() == Qt::RightToLeft;
    const QRect caption(rtl ? rect.right - 8 - w : rect.left + 8, rect.top, w, fm.height());
    p.fillRect(caption, FaceColor());
    drawText(dc, caption, Qt::AlignCenter, title, g->palette().color(QPalette::WindowText), g->font());
}

void TSkinStatusBar::DrawSkin(Canvas& dc, const Rect& rect)
{
    const auto* bar = qobject_cast<const QStatusBar*>(Handle.data());
    if (!bar)
        return;
    const TSkinModel& m = Data->model();
    fillFace(this, dc, rect);
    if (!drawFrame(dc, rect, m.StatusBarEdges.get(), 1))
        dc.frameRect(rect, colorOf(this, scButtonShadow));
    const QString text = bar->currentMessage().isEmpty() ? QStringLiteral(" ") : bar->currentMessage();
    const QColor colour = m.StatusBarEdges ? gdi::toQColor(m.StatusBarEdges->NormalColour2)
                                           : bar->palette().color(QPalette::WindowText);
    const int align =
        (bar->layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    drawText(dc, rect.toQRect().adjusted(6, 0, -6, 0), align, text, colour, bar->font());
    if (bar->isSizeGripEnabled() && hasImage(m.ExtraImages.get())) {
        const QImage& grip = m.ExtraImages->Bitmap;
        const int frames = framesOf(*m.ExtraImages);
        const int gw = grip.width() / frames;
        const Rect r{rect.right - gw, rect.bottom - grip.height(), rect.right, rect.bottom};
        DrawSkinFrame(dc, r, grip, ClampStateFrame(5, frames), frames, true);
    }
}

void TSkinHeader::AttachHeader(QHeaderView* header, TSkinnedForm* form, TSkinSet* data)
{
    header_ = header;
    AttachWindow(header->viewport(), data, form, nullptr);
    header->viewport()->setMouseTracking(true);
}

bool TSkinHeader::PaintsItself() const
{
    return hasImage(Data->model().Headerbar.get());
}

void TSkinHeader::AfterMessage(QEvent* message)
{
    int hot = HotItem;
    if (message->type() == QEvent::MouseMove && header_) {
        const QPoint p = static_cast<QMouseEvent*>(message)->position().toPoint();
        hot = header_->logicalIndexAt(p);
    } else if (message->type() == QEvent::Leave) {
        hot = -1;
    }
    if (hot != HotItem) {
        HotItem = hot;
        Repaint();
    }
}

void TSkinHeader::DrawSkin(Canvas& dc, const Rect& rect)
{
    if (!header_ || !header_->model())
        return;
    const TSkinItemObject* e = Data->model().Headerbar.get();
    const bool horizontal = header_->orientation() == Qt::Horizontal;
    fillFace(this, dc, rect);
    int end = 0;
    const QColor normal = gdi::toQColor(e->NormalColour2);
    const QColor hotColour = gdi::toQColor(e->MouseOverColour2);
    for (int v = 0; v < header_->count(); ++v) {
        const int logical = header_->logicalIndex(v);
        if (header_->isSectionHidden(logical))
            continue;
        const int pos = header_->sectionViewportPosition(logical);
        const int size = header_->sectionSize(logical);
        const QRect r = horizontal ? QRect(pos, 0, size, rect.height()) : QRect(0, pos, rect.width(), size);
        end = std::max(end, pos + size);
        drawFrame(dc, Rect::fromQRect(r), e, logical == HotItem ? 2 : 1);
        const QString text = header_->model()->headerData(logical, header_->orientation()).toString();
        drawText(dc, r.adjusted(4, 0, -4, 0), Qt::AlignCenter, text, logical == HotItem ? hotColour : normal,
                 header_->font());
    }
    const Rect rest =
        horizontal ? Rect{end, 0, rect.right, rect.bottom} : Rect{0, end, rect.right, rect.bottom};
    if (!rest.isEmpty())
        drawFrame(dc, rest, e, 1);
}

// --- scroll bars ------------------------------------------------------------

QScrollBar* TSkinScControl::bar() const
{
    return qobject_cast<QScrollBar*>(Handle.data());
}

void TSkinScControl::AttachControl(TSkinnedForm* form, TSkinSet* data, bool useSkinColor, Canvas* c)
{
    TSkinControl::AttachControl(form, data, useSkinColor, c);
    if (Control)
        Control->setMouseTracking(true);
}

int TSkinScControl::BarLength() const
{
    const QScrollBar* b = bar();
    return b ? (b->orientation() == Qt::Vertical ? b->height() : b->width()) : 0;
}

int TSkinScControl::ArrowSize() const
{
    const QScrollBar* b = bar();
    return b ? (b->orientation() == Qt::Vertical ? b->width() : b->height()) : 0;
}

TThumbSpan TSkinScControl::Thumb() const
{
    const QScrollBar* b = bar();
    if (!b)
        return {};
    // The control's range ends a page before the window's.
    const int page = b->pageStep();
    return ControlThumb(BarLength(), ArrowSize(), b->minimum(), b->maximum() + std::max(page - 1, 0), page,
                        b->value());
}

int TSkinScControl::along(QPoint p) const
{
    const QScrollBar* b = bar();
    return b && b->orientation() == Qt::Vertical ? p.y() : p.x();
}

int TSkinScControl::HitTest(QPoint p) const
{
    const TThumbSpan t = Thumb();
    return ScrollHitPart(along(p), ScrollArrowLength(BarLength(), ArrowSize()), t.start, t.end, BarLength());
}

bool TSkinScControl::BeforeMessage(QEvent* message)
{
    QScrollBar* b = bar();
    if (!b || !hasImage(Data->model().Scrollbar.get()))
        return TSkinControl::BeforeMessage(message);
    switch (message->type()) {
    case QEvent::Paint:
        PaintMessage(this);
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* m = static_cast<QMouseEvent*>(message);
        if (m->button() != Qt::LeftButton)
            return false;
        HotPart = HitTest(m->position().toPoint());
        pressed_ = true;
        dragCursor_ = along(m->position().toPoint());
        dragThumb_ = Thumb().start;
        static constexpr QAbstractSlider::SliderAction kActions[] = {
            QAbstractSlider::SliderSingleStepSub, QAbstractSlider::SliderSingleStepAdd,
            QAbstractSlider::SliderPageStepSub, QAbstractSlider::SliderPageStepAdd};
        if (HotPart >= spFirstArrow && HotPart <= spPageAfter)
            b->triggerAction(kActions[HotPart]);
        else if (HotPart == spThumb)
            b->setSliderDown(true);
        Repaint();
        return false;
    }
    case QEvent::MouseMove: {
        auto* m = static_cast<QMouseEvent*>(message);
        if (pressed_ && HotPart == spThumb) {
            const TThumbSpan t = Thumb();
            const int arrow = ScrollArrowLength(BarLength(), ArrowSize());
            const int length = t.end - t.start;
            const int start = DragThumbStart(dragThumb_, along(m->position().toPoint()) - dragCursor_, arrow,
                                             BarLength(), length);
            const int free = BarLength() - 2 * arrow - length;
            const int value =
                free > 0 ? b->minimum() + gdi::MulDiv(start - arrow, b->maximum() - b->minimum(), free)
                         : b->minimum();
            b->setSliderPosition(value);
        } else if (!pressed_) {
            const int hot = HitTest(m->position().toPoint());
            if (hot != HotPart) {
                HotPart = hot;
                Repaint();
            }
        }
        return false;
    }
    case QEvent::MouseButtonRelease:
        if (pressed_ && HotPart == spThumb)
            b->setSliderDown(false);
        pressed_ = false;
        Repaint();
        return false;
    case QEvent::Leave:
        if (!pressed_) {
            HotPart = spNone;
            Repaint();
        }
        return false;
    default:
        return TSkinControl::BeforeMessage(message);
    }
}

void TSkinScControl::DrawSkin(Canvas& dc, const Rect& rect)
{
    const QScrollBar* b = bar();
    const TSkinModel& m = Data->model();
    if (!b || !hasImage(m.Scrollbar.get()))
        return;
    const bool vertical = b->orientation() == Qt::Vertical;
    const bool enabled = b->isEnabled() && b->maximum() > b->minimum();
    const int length = BarLength();
    const int arrow = ScrollArrowLength(length, ArrowSize());
    const auto span = [&](int from, int to) {
        return vertical ? Rect{rect.left, from, rect.right, to} : Rect{from, rect.top, to, rect.bottom};
    };
    fillFace(this, dc, rect);
    drawFrame(dc, span(arrow, length - arrow), (vertical ? m.VertScroll : m.HorzScroll).get(),
              enabled ? 1 : 3);
    const TSkinItemObject& arrows = *m.Scrollbar;
    for (int second = 0; second < 2; ++second) {
        const bool hot = HotPart == second;
        const Rect r = second ? span(length - arrow, length) : span(0, arrow);
        DrawStretchedFrame(dc, r, arrows.Bitmap, framesOf(arrows),
                           ScrollArrowFrame(vertical, second != 0, enabled, hot, hot && pressed_));
    }
    if (!enabled)
        return;
    const TThumbSpan t = Thumb();
    if (t.start < arrow || t.end > length - arrow + 1)
        return;
    const bool onThumb = HotPart == spThumb;
    const TSkinItemObject* thumb = (vertical ? m.VertScrollThumb : m.HorzScrollThumb).get();
    const Rect tr = span(t.start, t.end);
    drawFrame(dc, tr, thumb, onThumb ? (pressed_ ? 2 : 3) : 1);
    const int gripSize = arrows.Bitmap.height();
    if (t.end - t.start > gripSize - 2) {
        const int gw = arrows.Bitmap.width() / framesOf(arrows);
        const int mid = (t.start + t.end) / 2;
        const Rect g = vertical ? Rect{rect.left, mid - gw / 2, rect.right, mid - gw / 2 + gw}
                                : Rect{mid - gw / 2, rect.top, mid - gw / 2 + gw, rect.bottom};
        DrawStretchedFrame(dc, g, arrows.Bitmap, framesOf(arrows),
                           ScrollGripFrame(vertical, onThumb, onThumb && pressed_));
    }
}

bool TSkinScrollbar::PaintsItself() const
{
    const auto* area = qobject_cast<const QFrame*>(Handle.data());
    return HasBorder && area && area->frameShape() != QFrame::NoFrame;
}

void TSkinScrollbar::DrawSkin(Canvas& dc, const Rect& rect)
{
    auto* area = qobject_cast<QFrame*>(Handle.data());
    if (!area)
        return;
    const int fw = std::max(area->frameWidth(), 1);
    QPainter& p = dc.painter();
    p.save();
    p.setClipRegion(QRegion(rect.toQRect()).subtracted(QRegion(rect.toQRect().adjusted(fw, fw, -fw, -fw))));
    fillFace(this, dc, rect);
    p.restore();
    dc.frameRect(rect, colorOf(this, scButtonShadow));
}

// --- tabs -------------------------------------------------------------------

void TSkinTab::AttachControl(TSkinnedForm* form, TSkinSet* data, bool useSkinColor, Canvas* c)
{
    TSkinControl::AttachControl(form, data, useSkinColor, c);
    auto* tabs = qobject_cast<QTabWidget*>(Control.data());
    if (!tabs)
        return;
    const QTabWidget::TabPosition pos = tabs->tabPosition();
    Orientation = TabOrientation(pos == QTabWidget::South || pos == QTabWidget::East,
                                 pos == QTabWidget::West || pos == QTabWidget::East);
    CloseCrosses = tagOf(tabs) == kCloseCrossTag && pos == QTabWidget::North;
    if (QTabBar* bar = tabs->tabBar(); bar && !(Form && Form->FindSkinControl(bar))) {
        auto* s = new TSkinTabBar(bar);
        s->CloseCrosses = CloseCrosses;
        s->AttachControl(form, data, false, c);
    }
}

bool TSkinTab::PaintsItself() const
{
    return hasImage(Data->model().Tabs.get());
}

void TSkinTab::DrawSkin(Canvas& dc, const Rect& rect)
{
    auto* tabs = qobject_cast<QTabWidget*>(Handle.data());
    const TSkinModel& m = Data->model();
    if (!tabs || !m.Tabs)
        return;
    fillParentBackground(this, dc, rect);
    QWidget* stack = tabs->currentWidget() ? tabs->currentWidget()->parentWidget() : nullptr;
    QRect pane = stack ? stack->geometry() : rect.toQRect();
    pane = pane.adjusted(-2, -2, 2, 2).intersected(rect.toQRect());
    const bool usePane = m.Tabs->Style != 0 && m.TabPane;
    const QImage& image = usePane ? m.TabPane->Bitmap : m.Tabs->ExtraBitmap;
    if (image.isNull())
        return;
    const Rect margins = usePane ? m.TabPane->margins() : Rect{4, 5, 4, 4};
    // The pane image is drawn for tabs on top, then turned to the tabs' side.
    const bool turned = Orientation >= 2;
    const Rect upright{0, 0, turned ? pane.height() : pane.width(), turned ? pane.width() : pane.height()};
    QImage composed = ComposeSkinElement(upright, image, margins, 1, 1, false, false);
    if (Orientation == 1)
        composed = composed.mirrored(false, true);
    else if (turned)
        composed = composed.transformed(QTransform().rotate(Orientation == 2 ? -90 : 90));
    dc.painter().drawImage(pane.topLeft(), composed);
}

bool TSkinTabBar::PaintsItself() const
{
    return hasImage(Data->model().Tabs.get());
}

bool TSkinTabBar::BeforeMessage(QEvent* message)
{
    auto* bar = qobject_cast<QTabBar*>(Handle.data());
    if (bar && PaintsItself() && message->type() == QEvent::MouseButtonPress && CloseCrosses) {
        const QPoint p = static_cast<QMouseEvent*>(message)->position().toPoint();
        for (int i = 0; i < TabRects.size(); ++i) {
            if (!TabRects[i].contains(p))
                continue;
            auto* tabs = qobject_cast<QTabWidget*>(bar->parentWidget());
            QObject* window = Form ? static_cast<QObject*>(Form->window()) : bar->window();
            if (SendSkinMessage(window, SKINMSG_TABCLOSE, reinterpret_cast<qintptr>(bar), i) == 0 && tabs) {
                QWidget* page = tabs->widget(i);
                tabs->removeTab(i);
                delete page;
            }
            return false; // the tab is not selected
        }
    }
    return TSkinPainted::BeforeMessage(message);
}

void TSkinTabBar::DrawSkin(Canvas& dc, const Rect& rect)
{
    auto* bar = qobject_cast<QTabBar*>(Handle.data());
    const TSkinItemBorder* e = Data->model().Tabs.get();
    if (!bar || !hasImage(e))
        return;
    fillParentBackground(this, dc, rect);
    const QTabBar::Shape shape = bar->shape();
    const bool south = shape == QTabBar::RoundedSouth || shape == QTabBar::TriangularSouth;
    const bool west = shape == QTabBar::RoundedWest || shape == QTabBar::TriangularWest;
    const bool east = shape == QTabBar::RoundedEast || shape == QTabBar::TriangularEast;
    TabRects.clear();
    for (int i = 0; i < bar->count(); ++i) {
        const QRect r = bar->tabRect(i);
        const bool current = i == bar->currentIndex();
        const int frame = current ? 2 : 1;
        const bool turned = west || east;
        const Rect upright{0, 0, turned ? r.height() : r.width(), turned ? r.width() : r.height()};
        QImage tab =
            ComposeSkinElement(upright, e->Bitmap, e->margins(), frame, framesOf(*e), e->Tile != 0, false);
        if (south)
            tab = tab.mirrored(false, true);
        else if (turned)
            tab = tab.transformed(QTransform().rotate(west ? -90 : 90));
        DrawTransparent(dc, Rect::fromQRect(r), tab, e->Trans == 1 ? kSkinTransparent : gdi::clNone);
        const QColor colour = gdi::toQColor(current ? e->MouseOverColour2 : e->NormalColour2);
        QPainter& p = dc.painter();
        p.save();
        p.translate(r.center());
        if (turned)
            p.rotate(west ? -90 : 90);
        const QSize ts = turned ? r.size().transposed() : r.size();
        const QRect local(-ts.width() / 2, -ts.height() / 2, ts.width(), ts.height());
        QRect textRect = local.adjusted(4, south ? 0 : 1, CloseCrosses ? -10 : -4, 0);
        if (!bar->tabIcon(i).isNull()) {
            const QSize is = bar->iconSize();
            p.drawPixmap(textRect.left(), -is.height() / 2, bar->tabIcon(i).pixmap(is));
            textRect.setLeft(textRect.left() + is.width() + 4);
        }
        p.setFont(bar->font());
        p.setPen(bar->isTabEnabled(i) ? colour : gdi::toQColor(gdi::ColorToRGB(gdi::clBtnShadow)));
        p.drawText(textRect, Qt::AlignCenter, bar->tabText(i).remove(QLatin1Char('&')));
        p.restore();
        if (CloseCrosses) {
            const QRect cross = CloseCrossRect(r);
            p.save();
            p.setPen(colour);
            p.drawRect(cross.adjusted(0, 0, -1, -1));
            p.drawLine(cross.topLeft(), cross.bottomRight());
            p.drawLine(cross.topRight(), cross.bottomLeft());
            p.restore();
            TabRects.append(cross);
        }
    }
}

// --- progress bars and sliders ----------------------------------------------

bool TSkinProgress::PaintsItself() const
{
    return hasImage(Data->model().Progress.get());
}

void TSkinProgress::DrawSkin(Canvas& dc, const Rect& rect)
{
    const auto* bar = qobject_cast<const QProgressBar*>(Handle.data());
    const TSkinModel& m = Data->model();
    if (!bar || !hasImage(m.Progress.get()))
        return;
    const bool vertical = bar->orientation() == Qt::Vertical;
    // Composed lying down, turned for a vertical bar.
    const int w = vertical ? rect.height() : rect.width();
    const int h = vertical ? rect.width() : rect.height();
    QImage work = gdi::makeBitmap(w, h, 24);
    {
        Canvas c(work);
        c.painter().fillRect(0, 0, w, h, FaceColor());
        const int fill = RangeFill(w, bar->minimum(), bar->maximum(), bar->value());
        if (m.Progress->Style == 1 && hasImage(m.ProgressChunk.get())) {
            drawFrame(c, {0, 0, w, h}, m.Progress.get(), 1);
            if (fill > 0)
                StretchSkinBar(c, {2, 2, std::min(2 + fill, w - 2), h - 2}, m.ProgressChunk->Bitmap,
                               m.ProgressChunk->margins(), 1, 1, false);
        } else {
            DrawElementFrame(c, {0, 0, w, h}, 2, 1, *m.Progress);
            if (fill > 0)
                DrawElementFrame(c, {0, 0, fill, h}, 2, 2, *m.Progress);
        }
    }
    if (vertical)
        work = work.transformed(QTransform().rotate(-90));
    dc.painter().drawImage(rect.left, rect.top, work);
    if (bar->isTextVisible())
        drawText(dc, rect.toQRect(), Qt::AlignCenter, bar->text(), gdi::toQColor(colorOf(this, scButtonText)),
                 bar->font());
}

void TSkinTrackBar::DrawSkin(Canvas& dc, const Rect& rect)
{
    auto* slider = qobject_cast<QSlider*>(Handle.data());
    if (!slider)
        return;
    const TSkinModel& m = Data->model();
    const bool vertical = slider->orientation() == Qt::Vertical;
    fillParentBackground(this, dc, rect);
    QStyleOptionSlider opt;
    opt.initFrom(slider);
    opt.orientation = slider->orientation();
    opt.minimum = slider->minimum();
    opt.maximum = slider->maximum();
    opt.sliderPosition = slider->sliderPosition();
    opt.sliderValue = slider->value();
    opt.tickPosition = slider->tickPosition();
    opt.tickInterval = slider->tickInterval();
    opt.upsideDown = vertical ? !slider->invertedAppearance() : slider->invertedAppearance();
    opt.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
    QStyle* style = slider->style();
    const QRect groove = style->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, slider);
    const QRect handle = style->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, slider);
    const TSkinItemObject* channel = (vertical ? m.TrackVert : m.Track).get();
    if (hasImage(channel)) {
        const QImage& img = channel->Bitmap;
        Rect r;
        if (vertical) {
            const int w = img.width();
            r = {groove.center().x() - w / 2, groove.top(), groove.center().x() - w / 2 + w,
                 groove.bottom() + 1};
        } else {
            const int h = std::min(img.height(), groove.height());
            r = {groove.left(), groove.center().y() - h / 2, groove.right() + 1,
                 groove.center().y() - h / 2 + h};
        }
        StretchSkinBar(dc, r, img, channel->margins(), 1, 1, vertical);
    } else {
        // A sunken channel of two lines.
        const QPoint c = groove.center();
        QPainter& p = dc.painter();
        p.save();
        p.setPen(gdi::toQColor(colorOf(this, scButtonShadow)));
        if (vertical)
            p.drawLine(c.x() - 1, groove.top(), c.x() - 1, groove.bottom());
        else
            p.drawLine(groove.left(), c.y() - 1, groove.right(), c.y() - 1);
        p.setPen(Qt::white);
        if (vertical)
            p.drawLine(c.x(), groove.top(), c.x(), groove.bottom());
        else
            p.drawLine(groove.left(), c.y(), groove.right(), c.y());
        p.restore();
    }
    const TSkinItemObject* thumb = m.TrackThumbs[vertical ? 1 : 0].get();
    if (hasImage(thumb)) {
        DrawSkinFrame(dc, Rect::fromQRect(handle), thumb->Bitmap, 2, framesOf(*thumb), true);
    } else {
        dc.painter().fillRect(handle.adjusted(1, 1, -1, -1), FaceColor());
        dc.frameRect(Rect::fromQRect(handle), colorOf(this, scButtonShadow));
    }
}

// --- edits, spin boxes, combo boxes, date pickers ---------------------------

void TSkinEdit::DrawSkin(Canvas& dc, const Rect& rect)
{
    QWidget* w = Handle;
    if (const auto* edit = qobject_cast<const QLineEdit*>(w); edit && !edit->hasFrame())
        return;
    auto* spin = qobject_cast<QAbstractSpinBox*>(w);
    if (spin && !spin->hasFrame())
        return;
    drawEditBorder(this, dc, rect, 2);
    if (!spin || spin->buttonSymbols() == QAbstractSpinBox::NoButtons || !Data->hasControl(xcSpin))
        return;
    QStyleOptionSpinBox opt;
    opt.initFrom(spin);
    opt.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
    opt.frame = true;
    const QRect up = spin->style()->subControlRect(QStyle::CC_SpinBox, &opt, QStyle::SC_SpinBoxUp, spin);
    const QRect down = spin->style()->subControlRect(QStyle::CC_SpinBox, &opt, QStyle::SC_SpinBoxDown, spin);
    // The arrows stay 3 pixels inside the edit's top, bottom and right edges.
    const int left = std::min(up.left(), down.left());
    const QRect both(left, rect.top + 3, rect.right - 3 - left, rect.height() - 6);
    const QRect halves[2] = {
        QRect(both.left(), both.top(), both.width(), both.height() / 2),
        QRect(both.left(), both.top() + both.height() / 2, both.width(), both.height() - both.height() / 2)};
    dc.painter().fillRect(both.adjusted(-1, 0, 0, 0), Qt::white);
    const QPoint cursor = spin->mapFromGlobal(QCursor::pos());
    const TSkinItemBorder* e = Data->model().UpDownVert.get();
    for (int i = 0; i < 2; ++i) {
        const bool over = spin->underMouse() && halves[i].contains(cursor);
        const bool pressed = over && (QApplication::mouseButtons() & Qt::LeftButton);
        const int state = ButtonStateCode(spin->isEnabled(), pressed, over, false);
        const int frame = UpDownFrame(state == bsFocused ? bsNormal : state, i == 1);
        const Rect r = Rect::fromQRect(halves[i]);
        if (hasImage(e)) {
            DrawSkinFrame(dc, r, e->Bitmap, frame, framesOf(*e), true);
            if (!e->ExtraBitmap.isNull())
                DrawSkinFrameCentered(dc, r, e->ExtraBitmap, frame, framesOf(*e), true);
        } else {
            const bool sunk = state == bsPressed || state == bsHot;
            dc.painter().fillRect(halves[i],
                                  sunk ? gdi::toQColor(colorOf(this, scButtonShadow)) : FaceColor());
            dc.frameRect(r, colorOf(this, scButtonDkShadow));
            drawArrow(dc, halves[i], i == 0 ? Qt::UpArrow : Qt::DownArrow, Qt::black);
        }
    }
}

void TSkinComBox::AfterMessage(QEvent* message)
{
    if (message->type() == QEvent::MouseMove)
        Repaint();
    else
        TSkinPainted::AfterMessage(message);
}

void TSkinComBox::AttachControl(TSkinnedForm* form, TSkinSet* data, bool useSkinColor, Canvas* c)
{
    TSkinPainted::AttachControl(form, data, useSkinColor, c);
    auto* combo = qobject_cast<QComboBox*>(Control.data());
    QScrollBar* list = combo && combo->view() ? combo->view()->verticalScrollBar() : nullptr;
    if (list && !(Form && Form->FindSkinControl(list)))
        (new TSkinScControl(list))->AttachControl(form, data, false, c);
}

bool TSkinComBox::PaintsItself() const
{
    return hasImage(Data->model().ComboButton.get());
}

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
    const bool leftButton = combo->layoutDirection() == Qt::RightToLeft;
    const int aw = style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, combo);
    ButtonRect = leftButton ? QRect(rect.left + 2, rect.top + 2, aw, rect.height() - 4)
                            : QRect(rect.right - 2 - aw, rect.top + 2, aw, rect.height() - 4);
    const int state = StateCode();
    const TSkinItemBorder& button = *m.ComboButton;
    dc.painter().fillRect(rect.toQRect(), combo->isEnabled() ? QColor(Qt::white) : FaceColor());
    if (BorderOnly || m.ComboButton->Style == 0) {
        if (!drawFrame(dc, rect, m.SunkEdge.get(), state))
            drawEditBorder(this, dc, rect, 1);
    }
    if (m.ComboButton->Style == 2 && !BorderOnly) {
        DrawElementFrame(dc, rect, framesOf(button), ClampStateFrame(state, framesOf(button)), button);
    } else if (BorderOnly && hasImage(m.ComboxArrow.get())) {
        dc.painter().fillRect(ButtonRect, FaceColor());
        DrawSkinFrame(dc, Rect::fromQRect(ButtonRect), m.ComboxArrow->Bitmap, state, framesOf(*m.ComboxArrow),
                      true);
    } else {
        const QImage& image = leftButton ? button.ExtraBitmap : button.Bitmap;
        DrawSkinFrame(dc, Rect::fromQRect(ButtonRect), image, ClampStateFrame(state, framesOf(button)),
                      framesOf(button), true);
        if (hasImage(m.ExtraImages.get()))
            DrawSkinFrameCentered(dc, Rect::fromQRect(ButtonRect), m.ExtraImages->Bitmap,
                                  ClampStateFrame(state, framesOf(*m.ExtraImages)), framesOf(*m.ExtraImages),
                                  true);
    }
    if (!combo->isEditable()) {
        const QColor colour = combo->isEnabled() ? combo->palette().color(QPalette::Text)
                                                 : gdi::toQColor(gdi::ColorToRGB(gdi::clBtnShadow));
        QRect textRect = field;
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
    if (message->type() == QEvent::MouseMove || message->type() == QEvent::Resize)
        Repaint();
    else
        TSkinPainted::AfterMessage(message);
}

QRect TSkinDateTime::ArrowRect() const
{
    const QWidget* w = Handle;
    if (!w)
        return {};
    const int aw = w->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, w);
    const bool left = w->layoutDirection() == Qt::RightToLeft;
    return QRect(left ? 2 : w->width() - aw - 2, 2, aw, w->height() - 4);
}

void TSkinDateTime::DrawSkin(Canvas& dc, const Rect& rect)
{
    auto* picker = qobject_cast<QDateTimeEdit*>(Handle.data());
    if (!picker || !picker->hasFrame())
        return;
    drawEditBorder(this, dc, rect, 1);
    const QRect arrow = ArrowRect();
    dc.painter().fillRect(arrow, FaceColor());
    const bool hot =
        picker->isEnabled() && picker->underMouse() && arrow.contains(picker->mapFromGlobal(QCursor::pos()));
    const TSkinItemObject* e = Data->model().ComboxArrow.get();
    if (hasImage(e))
        DrawSkinFrame(dc, Rect::fromQRect(arrow), e->Bitmap, ClampStateFrame(hot ? 4 : 1, framesOf(*e)),
                      framesOf(*e), true);
    else
        drawArrow(dc, arrow, Qt::DownArrow, Qt::black);
}

} // namespace skin
