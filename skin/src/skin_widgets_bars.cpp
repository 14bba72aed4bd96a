// Skinned scroll bars, check-list boxes and tabs.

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
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <array>

namespace skin
{

namespace gdi = platform::gdi;
using namespace widget_paint;

// --- scroll bars ------------------------------------------------------------

QScrollBar* TSkinScControl::bar() const
{
    // Null when the handle is gone or is not a QScrollBar, so every method below checks the result
    // before using it.
    return qobject_cast<QScrollBar*>(Handle.data());
}

namespace
{

// The scroll code of a slider action, as the hot part it marks (-1 none):
// line up/down 0/1, page up/down 2/3, thumb track 5, top 6, bottom 7.
int scrollCodeOf(int action)
{
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        return spFirstArrow;
    case QAbstractSlider::SliderSingleStepAdd:
        return spSecondArrow;
    case QAbstractSlider::SliderPageStepSub:
        return spPageBefore;
    case QAbstractSlider::SliderPageStepAdd:
        return spPageAfter;
    case QAbstractSlider::SliderMove:
        return spThumb;
    case QAbstractSlider::SliderToMinimum:
        return 6;
    case QAbstractSlider::SliderToMaximum:
        return 7;
    default:
        return spNone;
    }
}

// Indexed by the hot part codes 0 to 3, so the order must follow spFirstArrow, spSecondArrow,
// spPageBefore and spPageAfter as listed above scrollCodeOf.
constexpr std::array<QAbstractSlider::SliderAction, 4> kPartActions = {
    QAbstractSlider::SliderSingleStepSub, QAbstractSlider::SliderSingleStepAdd,
    QAbstractSlider::SliderPageStepSub, QAbstractSlider::SliderPageStepAdd};

} // namespace

void TSkinScControl::AttachControl(TSkinnedForm* form, TSkinSet* data, bool useSkinColor, Canvas* c)
{
    // Mouse tracking makes MouseMove arrive with no button held, which the hover hit testing in
    // BeforeMessage depends on.
    TSkinControl::AttachControl(form, data, useSkinColor, c);
    if (Control)
        Control->setMouseTracking(true);
    QScrollBar* b = bar();
    // With no scroll bar behind the handle, repeat_ is never created, so code that reaches the
    // timer checks it or runs only from its signal.
    if (!b)
        return;
    // Scrolling from elsewhere (keys, wheel, the program) marks its part hot.
    connect(b, &QAbstractSlider::actionTriggered, this, [this](int action) {
        // During a press the hit test already set HotPart, and the press's own triggerAction would
        // otherwise overwrite it through this signal.
        if (!Attached || pressed_)
            return;
        HotPart = scrollCodeOf(action);
        Repaint();
    });
    // Parented to the skinner, so it is deleted with it.
    repeat_ = new QTimer(this);
    connect(repeat_, &QTimer::timeout, this, &TSkinScControl::repeatAction);
}

void TSkinScControl::repeatAction()
{
    // Every early return below therefore leaves the timer stopped, which ends the repeat when the
    // button is released or the part is no longer an arrow or page area.
    repeat_->stop(); // restarted below while the part is held
    RunGuarded([this] {
        QScrollBar* b = bar();
        if (!b || !pressed_ || HotPart < spFirstArrow || HotPart > spPageAfter)
            return;
        // The first step waits kRepeatDelayMs from the press; each later tick is rescheduled here
        // before the hit test, so a paused repeat keeps polling and resumes when the cursor comes
        // back.
        repeat_->start(kRepeatIntervalMs);
        // Paused while the cursor is off the part; a page area ends under the thumb.
        if (HitTest(cursor_) != HotPart)
            return;
        // The bar's handlers may pump events that unskin the window.
        b->triggerAction(kPartActions[static_cast<size_t>(HotPart)]);
        // Attached and Active are read again after triggerAction because the skinner may have been
        // detached while it ran.
        if (Attached && Active)
            Repaint();
    });
}

// Length of the bar along its scrolling axis; 0 without a bar.
int TSkinScControl::BarLength() const
{
    const QScrollBar* b = bar();
    return b ? (b->orientation() == Qt::Vertical ? b->height() : b->width()) : 0;
}

// Thickness across the axis, the input from which ScrollArrowLength sizes each arrow.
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
    // QScrollBar's maximum is the value at the top of the last page, so the window end is maximum
    // plus page minus 1; e.g. min 0, max 90, page 10 gives a 0..99 range showing 10. The qint64
    // keeps a maximum near INT_MAX from overflowing, and std::max keeps a zero page from lowering
    // the end.
    return ControlThumb(BarLength(), ArrowSize(), b->minimum(), qint64(b->maximum()) + std::max(page - 1, 0),
                        page, b->value());
}

int TSkinScControl::along(QPoint p) const
{
    const QScrollBar* b = bar();
    // Without a bar this falls back to the x coordinate.
    return b && b->orientation() == Qt::Vertical ? p.y() : p.x();
}

int TSkinScControl::HitTest(QPoint p) const
{
    const TThumbSpan t = Thumb();
    // The part code comes from the position along the bar, the arrow length, the current thumb
    // span and the bar length.
    return ScrollHitPart(along(p), ScrollArrowLength(BarLength(), ArrowSize()), t.start, t.end, BarLength());
}

bool TSkinScControl::BeforeMessage(QEvent* message)
{
    QScrollBar* b = bar();
    // With no scroll bar image in the skin, all events go to the base handler.
    if (!b || !hasImage(Data->model().Scrollbar.get()))
        return TSkinControl::BeforeMessage(message);
    switch (message->type()) {
    case QEvent::Paint:
        PaintMessage(this);
        return false;
    case QEvent::MouseButtonPress:
    // A double click is treated as a press so fast clicks on an arrow still step each time.
    case QEvent::MouseButtonDblClick: {
        auto* m = static_cast<QMouseEvent*>(message);
        if (m->button() != Qt::LeftButton)
            return false;
        HotPart = HitTest(m->position().toPoint());
        pressed_ = true;
        cursor_ = m->position().toPoint();
        // The cursor and thumb start saved here are the origins every later thumb drag move is
        // measured from.
        dragCursor_ = along(cursor_);
        dragThumb_ = Thumb().start;
        if (HotPart >= spFirstArrow && HotPart <= spPageAfter) {
            // Arrows and page areas step once at once; repeatAction takes over after the initial
            // delay.
            b->triggerAction(kPartActions[static_cast<size_t>(HotPart)]);
            if (repeat_)
                repeat_->start(kRepeatDelayMs);
        } else if (HotPart == spThumb)
            b->setSliderDown(true);
        Repaint();
        return false;
    }
    case QEvent::MouseMove: {
        auto* m = static_cast<QMouseEvent*>(message);
        if (pressed_)
            cursor_ = m->position().toPoint();
        // The new thumb start is the saved thumb start moved by the cursor's offset from the press
        // point, passed through DragThumbStart.
        if (pressed_ && HotPart == spThumb) {
            const TThumbSpan t = Thumb();
            const int arrow = ScrollArrowLength(BarLength(), ArrowSize());
            const int length = t.end - t.start;
            const int start = DragThumbStart(dragThumb_, along(m->position().toPoint()) - dragCursor_, arrow,
                                             BarLength(), length);
            // Travel left for the thumb between the arrows: e.g. bar 200, arrow 16 and thumb 40
            // leave 128 pixels, and start - arrow, the offset into that travel, is mapped onto
            // minimum..maximum by ScrollDragValue.
            const int free = BarLength() - 2 * arrow - length;
            b->setSliderPosition(ScrollDragValue(start - arrow, free, b->minimum(), b->maximum()));
        } else if (!pressed_) {
            const int hot = HitTest(m->position().toPoint());
            // Repainting only when the hot part changes avoids a repaint on every mouse move.
            if (hot != HotPart) {
                HotPart = hot;
                Repaint();
            }
        }
        return false;
    }
    case QEvent::MouseButtonRelease:
        // Slider-down is cleared only when the press set it, on the thumb.
        if (pressed_ && HotPart == spThumb)
            b->setSliderDown(false);
        pressed_ = false;
        if (repeat_)
            repeat_->stop();
        Repaint();
        return false;
    case QEvent::Leave:
        // During a press the hot part is kept so the held part still draws pressed after the
        // cursor leaves.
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
    // A bar whose range is empty draws as disabled and without a thumb.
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
        // HotPart 0 and 1 are the first and second arrow, matching the loop counter.
        const bool hot = HotPart == second;
        const Rect r = second ? span(length - arrow, length) : span(0, arrow);
        DrawStretchedFrame(dc, r, arrows.Bitmap, framesOf(arrows),
                           ScrollArrowFrame(vertical, second != 0, enabled, hot, hot && pressed_));
    }
    if (!enabled)
        return;
    const TThumbSpan t = Thumb();
    // The thumb is skipped when it falls outside the track, as on a bar too short for both arrows;
    // its end may lie one pixel past the track.
    if (t.start < arrow || t.end > length - arrow + 1)
        return;
    const bool onThumb = HotPart == spThumb;
    const TSkinItemObject* thumb = (vertical ? m.VertScrollThumb : m.HorzScrollThumb).get();
    const Rect tr = span(t.start, t.end);
    drawFrame(dc, tr, thumb, onThumb ? (pressed_ ? 2 : 3) : 1);
    const int gripSize = arrows.Bitmap.height();
    // The grip is drawn only on a thumb longer than the arrow bitmap's height minus 2; it is one
    // frame wide and centred, e.g. thumb 100..160 with frames 16 wide puts it at 122..138.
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
    // Only a QFrame with a border flag and a visible frame shape is painted by the skin.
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
    // The clip is the ring between rect and rect inset by the frame width (at least 1), so the
    // face fill covers only the border and never the contents; rect 100x50 with fw 2 gives a 2
    // pixel ring.
    p.setClipRegion(QRegion(rect.toQRect()).subtracted(QRegion(rect.toQRect().adjusted(fw, fw, -fw, -fw))));
    fillFace(this, dc, rect);
    p.restore();
    // A one pixel line in the skin's button shadow colour is then drawn on the outer edge, outside
    // the clip.
    dc.frameRect(rect, colorOf(this, scButtonShadow));
}

// --- check-list boxes -------------------------------------------------------

// Draws a check-list's items while its skinner lives, is active and has skin
// data; the view's own look otherwise.
class CheckListItemDelegate : public QStyledItemDelegate
{
public:
    // skinner_ is a QPointer, so once the skinner is deleted skinned() turns false and the view's
    // own drawing returns.
    CheckListItemDelegate(TSkinCheckList* skinner, QObject* parent)
        : QStyledItemDelegate(parent), skinner_(skinner)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (!skinned()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const bool selected = (option.state & QStyle::State_Selected) != 0;
        // Selected rows use the system highlight colour, others the palette's base colour.
        const QColor back = selected ? gdi::toQColor(gdi::ColorToRGB(gdi::clHighlight))
                                     : option.palette.color(QPalette::Base);
        painter->fillRect(option.rect, back);
        if (!index.isValid())
            return;
        const TSkinItemButton& b = skinner_->Data->model().Buttons;
        const QRect box = skinner_->CheckRect(option.rect);
        // Items with no check-state data draw as unchecked.
        TCheckMark mark = cmUnchecked;
        const QVariant state = index.data(Qt::CheckStateRole);
        if (state.isValid())
            mark = state.toInt() == Qt::Checked            ? cmChecked
                   : state.toInt() == Qt::PartiallyChecked ? cmIndeterminate
                                                           : cmUnchecked;
        // At least one frame, so the frame width division in CheckRect and the frame choice never
        // divide by zero.
        const int frames = std::max(1, b.CheckButtonFrame);
        QImage work(box.size(), QImage::Format_RGB32);
        // Prefilled with the row's background so the transparent parts of the check frame show the
        // row colour; the canvas lives in its own block so it is gone before work is drawn.
        work.fill(back);
        {
            Canvas c(work);
            DrawSkinFrame(c, Rect{0, 0, box.width(), box.height()}, b.CheckBitmap,
                          CheckBoxFrame(mark, (option.state & QStyle::State_Enabled) != 0, frames), frames,
                          true);
        }
        painter->drawImage(box.topLeft(), work);
        const QColor text = selected ? gdi::toQColor(gdi::ColorToRGB(gdi::clHighlightText))
                                     : option.palette.color(QPalette::Text);
        // Text starts 5 pixels right of the box and stops 2 pixels short of the item's right edge;
        // item left 0 with a box 13 wide at x 2 puts the text at 19.
        const QRect textArea = option.rect.adjusted(box.right() + 5 - option.rect.left(), 0, -2, 0);
        painter->save();
        painter->setFont(option.font);
        painter->setPen(text);
        painter->drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          index.data(Qt::DisplayRole).toString());
        painter->restore();
    }

    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // A 1x1 item is passed only to learn the check height; the row is at least that plus 2.
        if (skinned())
            size.setHeight(std::max(size.height(), skinner_->CheckRect(QRect(0, 0, 1, 1)).height() + 2));
        return size;
    }

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        const QEvent::Type t = event->type();
        const bool mouse = t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease ||
                           t == QEvent::MouseButtonDblClick;
        // Keys and other events keep the base behaviour even while skinned.
        if (!skinned() || !mouse)
            return QStyledItemDelegate::editorEvent(event, model, option, index);
        const Qt::ItemFlags flags = model->flags(index);
        const auto* e = static_cast<QMouseEvent*>(event);
        if (!(flags & Qt::ItemIsUserCheckable) || !(flags & Qt::ItemIsEnabled) ||
            e->button() != Qt::LeftButton ||
            !skinner_->CheckRect(option.rect).contains(e->position().toPoint()))
            return false;
        if (t != QEvent::MouseButtonRelease)
            return true; // the press stays with the check, as the view's own check does
        const auto now = static_cast<Qt::CheckState>(index.data(Qt::CheckStateRole).toInt());
        // Checked goes to unchecked and any other state to checked; tristate items instead cycle
        // unchecked, partially checked, checked, unchecked.
        Qt::CheckState next = now == Qt::Checked ? Qt::Unchecked : Qt::Checked;
        if ((flags & Qt::ItemIsUserTristate) != 0)
            next = static_cast<Qt::CheckState>((now + 1) % 3);
        return model->setData(index, next, Qt::CheckStateRole);
    }

private:
    [[nodiscard]] bool skinned() const { return skinner_ && skinner_->DrawsItems(); }
    QPointer<TSkinCheckList> skinner_;
};

TSkinCheckList::~TSkinCheckList()
{
    // Puts the view's earlier delegate back if the skinner dies while the view lives.
    restoreDelegate();
}

void TSkinCheckList::AttachControl(TSkinnedForm* form, TSkinSet* data, bool useSkinColor, Canvas* c)
{
    TSkinScrollbar::AttachControl(form, data, useSkinColor, c);
    auto* view = qobject_cast<QAbstractItemView*>(Control.data());
    // The ownDelegate_ guard keeps a second attach from stacking delegates and from saving our own
    // delegate as the one to restore.
    if (!view || ownDelegate_)
        return;
    view_ = view;
    savedDelegate_ = view->itemDelegate();
    // Parented to the view so a view destroyed while skinned deletes it too.
    ownDelegate_ = new CheckListItemDelegate(this, view);
    view->setItemDelegate(ownDelegate_);
}

void TSkinCheckList::Unskin()
{
    restoreDelegate();
    TSkinScrollbar::Unskin();
}

void TSkinCheckList::restoreDelegate()
{
    // A view being destroyed is only a QWidget any more: left alone, it
    // deletes our delegate with itself.
    auto* view = State != 6 ? qobject_cast<QAbstractItemView*>(view_.data()) : nullptr;
    // The saved delegate is put back only while ours is still installed, so a delegate set on the
    // view later stays.
    if (view && ownDelegate_ && view->itemDelegate() == ownDelegate_)
        view->setItemDelegate(savedDelegate_);
    if (ownDelegate_ && view)
        ownDelegate_->deleteLater();
    ownDelegate_ = nullptr;
}

bool TSkinCheckList::DrawsItems() const
{
    // Skinned item drawing needs an active skinner with a check bitmap.
    return Active && Data && !Data->model().Buttons.CheckBitmap.isNull();
}

QRect TSkinCheckList::CheckRect(const QRect& item) const
{
    if (!DrawsItems())
        return {};
    const TSkinItemButton& b = Data->model().Buttons;
    const int fw = b.CheckBitmap.width() / std::max(1, b.CheckButtonFrame);
    const int fh = b.CheckBitmap.height();
    // One frame of the check strip, 2 pixels in from the item's left and centred vertically; a
    // 64x16 bitmap with 4 frames in a 20 pixel row gives 16x16 at top + 2. Empty while items are
    // not skinned.
    return {item.left() + 2, item.top() + (item.height() - fh) / 2, fw, fh};
}

// --- tabs -------------------------------------------------------------------

void TSkinTab::AttachControl(TSkinnedForm* form, TSkinSet* data, bool useSkinColor, Canvas* c)
{
    TSkinControl::AttachControl(form, data, useSkinColor, c);
    auto* tabs = qobject_cast<QTabWidget*>(Control.data());
    if (!tabs)
        return;
    const QTabWidget::TabPosition pos = tabs->tabPosition();
    // The two flags are whether the tabs sit on the far side (south or east) and whether they run
    // vertically (west or east).
    Orientation = TabOrientation(pos == QTabWidget::South || pos == QTabWidget::East,
                                 pos == QTabWidget::West || pos == QTabWidget::East);
    // Close crosses need the widget's tag and tabs on top.
    CloseCrosses = tagOf(tabs) == kCloseCrossTag && pos == QTabWidget::North;
    // The tab bar gets its own skinner unless the form already has one for it, so it is never
    // skinned twice; it is attached without the skin colour.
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
    // The pane is the page stack's geometry grown by 2 pixels each side and kept inside rect;
    // without a current page it is the whole rect.
    pane = pane.adjusted(-2, -2, 2, 2).intersected(rect.toQRect());
    // A nonzero tab style with a pane element uses that element; otherwise the tabs' extra bitmap
    // with fixed margins 4, 5, 4, 4 is used.
    const bool usePane = m.Tabs->Style != 0 && m.TabPane;
    const QImage& image = usePane ? m.TabPane->Bitmap : m.Tabs->ExtraBitmap;
    if (image.isNull())
        return;
    const Rect margins = usePane ? m.TabPane->margins() : Rect{4, 5, 4, 4};
    // The pane image is drawn for tabs on top, then turned to the tabs' side.
    const bool turned = Orientation >= 2;
    // Width and height are swapped for side tabs so the image fits after turning: a 300x200 pane
    // is composed at 200x300 and turned to 300x200.
    const Rect upright{0, 0, turned ? pane.height() : pane.width(), turned ? pane.width() : pane.height()};
    QImage composed = ComposeSkinElement(upright, image, margins, 1, 1, false, false);
    // Orientation 1 mirrors top to bottom; 2 turns the image by -90 degrees and larger values by
    // 90.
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
    // Only skinned bars with close crosses hit-test them; TabRects holds one cross per tab from
    // the last paint, in tab order, so its index is the tab index.
    if (bar && PaintsItself() && message->type() == QEvent::MouseButtonPress && CloseCrosses) {
        const QPoint p = static_cast<QMouseEvent*>(message)->position().toPoint();
        for (int i = 0; i < TabRects.size(); ++i) {
            if (!TabRects[i].contains(p))
                continue;
            auto* tabs = qobject_cast<QTabWidget*>(bar->parentWidget());
            QObject* window = Form ? static_cast<QObject*>(Form->window()) : bar->window();
            // The window answers SKINMSG_TABCLOSE; a reply of 0 removes the tab and deletes its
            // page, any other reply keeps it.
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
    // Rebuilt on every paint, so hit testing always uses the geometry last drawn.
    TabRects.clear();
    for (int i = 0; i < bar->count(); ++i) {
        const QRect r = bar->tabRect(i);
        const bool current = i == bar->currentIndex();
        // The current tab uses frame 2, others frame 1.
        const int frame = current ? 2 : 1;
        const bool turned = west || east;
        const Rect upright{0, 0, turned ? r.height() : r.width(), turned ? r.width() : r.height()};
        // Each tab is composed upright, then mirrored for south tabs or turned for west and east
        // ones, as the pane is.
        QImage tab =
            ComposeSkinElement(upright, e->Bitmap, e->margins(), frame, framesOf(*e), e->Tile != 0, false);
        if (south)
            tab = tab.mirrored(false, true);
        else if (turned)
            tab = tab.transformed(QTransform().rotate(west ? -90 : 90));
        DrawTransparent(dc, Rect::fromQRect(r), tab, e->Trans == 1 ? kSkinTransparent : gdi::clNone);
        // The current tab's text uses the second mouse-over colour, others the second normal
        // colour; disabled tabs use the button shadow colour instead.
        const QColor colour = gdi::toQColor(current ? e->MouseOverColour2 : e->NormalColour2);
        QPainter& p = dc.painter();
        p.save();
        // The painter is moved to the tab centre and turned, so the label is laid out in upright
        // local coordinates centred on 0, 0.
        p.translate(r.center());
        if (turned)
            p.rotate(west ? -90 : 90);
        const QSize ts = turned ? r.size().transposed() : r.size();
        const QRect local(-ts.width() / 2, -ts.height() / 2, ts.width(), ts.height());
        // The label keeps clear of the widgets the bar puts on the tab (a
        // close button), measured along the tab from its start.
        int before = 4;
        int after = CloseCrosses ? 10 : 4;
        for (const QTabBar::ButtonPosition side : {QTabBar::LeftSide, QTabBar::RightSide}) {
            const QWidget* button = bar->tabButton(i, side);
            if (!button || button->isHidden())
                continue;
            const QRect g = button->geometry();
            const int length = turned ? r.height() : r.width();
            // Distance of the button from the tab's start along the label; west tabs read from
            // bottom to top, so it is measured from the bottom.
            const int from = !turned ? g.left() - r.left()
                             : east  ? g.top() - r.top()
                                     : r.bottom() - g.bottom();
            const int to = from + (turned ? g.height() : g.width());
            // This compares the button's midpoint with the tab's middle: with length 100 and a
            // button at 80..96, 176 is not below 100, so after becomes max(10, 22), which is 22.
            if (from + to < length)
                before = std::max(before, to + 2);
            else
                after = std::max(after, length - from + 2);
        }
        QRect textRect = local.adjusted(before, south ? 0 : 1, -after, 0);
        if (!bar->tabIcon(i).isNull()) {
            const QSize is = bar->iconSize();
            // The icon sits at the text start, centred vertically, and the text moves right by its
            // width plus 4.
            p.drawPixmap(textRect.left(), -is.height() / 2, bar->tabIcon(i).pixmap(is));
            textRect.setLeft(textRect.left() + is.width() + 4);
        }
        p.setFont(bar->font());
        p.setPen(bar->isTabEnabled(i) ? colour : gdi::toQColor(gdi::ColorToRGB(gdi::clBtnShadow)));
        // Every '&' is stripped from the label before drawing.
        p.drawText(textRect, Qt::AlignCenter, bar->tabText(i).remove(QLatin1Char('&')));
        p.restore();
        if (CloseCrosses) {
            // The cross is drawn after restore, in bar coordinates without rotation, and its rect
            // is kept for the press test in BeforeMessage.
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

} // namespace skin
