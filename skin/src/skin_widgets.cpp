/*
 * Paints Qt widgets in the skin's look. Push and tool buttons, check boxes and radio buttons,
 * group boxes, status bars, size grips and item-view headers each draw from the skin model of
 * their TSkinSet, using the shared helpers. Events pass through BeforeMessage and AfterMessage:
 * TSkinPainted takes over paint events when PaintsItself says the skin can draw the control, and
 * it repaints on hover changes. Widget state such as down, checked, focus and enabled is read from
 * the Qt widget at each paint; the header alone tracks a hot section between events.
 */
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
#include <QCommandLinkButton>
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
#include <QSizeGrip>
#include <QSlider>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QStyleOptionSizeGrip>
#include <QStyleOptionSlider>
#include <QStyleOptionSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

#include <algorithm>

namespace skin
{

namespace gdi = platform::gdi;
using namespace widget_paint;

bool TSkinPainted::BeforeMessage(QEvent* message)
{
    // A paint event for a control the skin can draw goes to PaintMessage and returns false without
    // reaching the base class; every other event is left to TSkinControl.
    if (isPaint(message) && PaintsItself()) {
        PaintMessage(this);
        return false;
    }
    return TSkinControl::BeforeMessage(message);
}

void TSkinPainted::AfterMessage(QEvent* message)
{
    // Hover, leave, press and release events trigger a repaint instead of the base handling.
    if (isHoverChange(message))
        Repaint();
    else
        TSkinControl::AfterMessage(message);
}

// --- push buttons -----------------------------------------------------------

bool TSkinButton::PaintsItself() const
{
    // The skin draws push buttons only when its button image is loaded; otherwise painting stays
    // with the base.
    return hasImage(&Data->model().Buttons);
}

void TSkinButton::AttachControl(TSkinnedForm* form, TSkinSet* data, bool useSkinColor, Canvas* c)
{
    TSkinControl::AttachControl(form, data, useSkinColor, c);
    Transparent = transparentFor(this);
    // The hover attribute makes Qt send HoverEnter and HoverLeave, which
    // TSkinPainted::AfterMessage turns into repaints.
    if (Control)
        Control->setAttribute(Qt::WA_Hover);
}

void TSkinButton::AfterMessage(QEvent* message)
{
    // Key presses and releases repaint too, since a key such as space can push the button down.
    if (message->type() == QEvent::KeyPress || message->type() == QEvent::KeyRelease)
        Repaint();
    else
        TSkinPainted::AfterMessage(message);
}

namespace
{

// A button that drops a menu down: a push button with a menu, a tool button
// with one or a menu arrow.
bool dropsMenu(const QAbstractButton* b)
{
    if (const auto* push = qobject_cast<const QPushButton*>(b))
        return push->menu() != nullptr;
    // A tool button in MenuButtonPopup mode counts even without a menu.
    if (const auto* tool = qobject_cast<const QToolButton*>(b))
        return tool->menu() != nullptr || tool->popupMode() == QToolButton::MenuButtonPopup;
    return false;
}

// A tool button shows its text unless its style asks for the picture alone
// and it has one (an icon or an arrow).
bool showsText(const QAbstractButton* b)
{
    const auto* tool = qobject_cast<const QToolButton*>(b);
    if (!tool)
        return true;
    Qt::ToolButtonStyle style = tool->toolButtonStyle();
    // Follow-style is resolved through the style's hint. Example: icon-only with an icon gives no
    // text, while icon-only with neither an icon nor an arrow still shows its text.
    if (style == Qt::ToolButtonFollowStyle)
        style = static_cast<Qt::ToolButtonStyle>(
            tool->style()->styleHint(QStyle::SH_ToolButtonStyle, nullptr, tool));
    const bool hasPicture = !tool->icon().isNull() || tool->arrowType() != Qt::NoArrow;
    return style != Qt::ToolButtonIconOnly || !hasPicture;
}

// A command link: its icon at the left, the title in bold at the top and
// the description under it.
void drawCommandLink(Canvas& dc, const QRect& r, const QCommandLinkButton* link, const QColor& colour)
{
    QRect area = r.adjusted(6, 6, -6, -6);
    if (!link->icon().isNull()) {
        const QSize is = link->iconSize();
        dc.painter().drawPixmap(QRect(area.topLeft(), is),
                                link->icon().pixmap(is, link->isEnabled() ? QIcon::Normal : QIcon::Disabled));
        area.setLeft(area.left() + is.width() + 6);
    }
    QFont title = link->font();
    title.setBold(true);
    const QString caption = CaptionLines(link->text());
    // The title's bounding height places the description 2 pixels under it.
    const QRect used =
        QFontMetrics(title).boundingRect(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, caption);
    drawText(dc, area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, caption, colour, title);
    if (!link->description().isEmpty())
        drawText(dc, area.adjusted(0, used.height() + 2, 0, 0),
                 Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, link->description(), colour, link->font());
}

} // namespace

int TSkinButton::StateCode() const
{
    const auto* b = qobject_cast<const QAbstractButton*>(Handle.data());
    if (!b)
        return bsNormal;
    // A tool button is a speed button: held down (checked) it shows pressed.
    if (const auto* tool = qobject_cast<const QToolButton*>(b); tool && tool->isChecked())
        return b->isEnabled() ? bsPressed : bsDisabled;
    if (dropsMenu(b))
        return ButtonStateCode(b->isEnabled(), b->isDown(), b->underMouse() || b->hasFocus(), false);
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
    const auto* tool = qobject_cast<const QToolButton*>(b);
    // Transparent buttons and auto-raise tool buttons show the parent behind them; other buttons
    // get the face colour.
    if (Transparent || (tool && tool->autoRaise()))
        fillParentBackground(this, dc, rect);
    else
        fillFace(this, dc, rect);
    // A flat speed button shows its frame only pressed or hot.
    if (!(tool && tool->autoRaise()) || state == bsPressed || state == bsHot)
        drawFrame(dc, rect, &e, state);
    const QColor markColour =
        gdi::toQColor(gdi::ColorToRGB(b->isEnabled() ? gdi::clWindowText : gdi::clBtnShadow));
    const QString text = showsText(b) ? CaptionLines(b->text()) : QString();
    // A command link uses its own layout and skips the arrow, icon, caption and focus drawing
    // below.
    if (const auto* link = qobject_cast<const QCommandLinkButton*>(b)) {
        drawCommandLink(dc, rect.toQRect(), link, textColor(this, e, state));
        return;
    }
    QRect area = rect.toQRect().adjusted(2, 2, -2, -3); // one pixel above the centre
    if (dropsMenu(b)) {
        // The drop-down triangle after the caption.
        const QRect mark(area.right() - 10, area.top(), 8, area.height());
        drawArrow(dc, mark, Qt::DownArrow, markColour);
        area.setRight(mark.left() - 2);
    }
    // A tool button that shows only its arrow draws that arrow centred and stops.
    if (tool && tool->arrowType() != Qt::NoArrow && text.isEmpty()) {
        drawArrow(dc, area, tool->arrowType(), markColour);
        return;
    }
    QRect icon;
    // Text-only tool buttons skip the icon. Otherwise the icon and caption are centred as one
    // group, 4 pixels apart, with the icon one pixel below the vertical centre. Example: centre x
    // 50, a 16-pixel icon and 40-pixel text give a group 60 wide, so the icon spans x 20 to 35.
    if (!b->icon().isNull() && !(tool && tool->toolButtonStyle() == Qt::ToolButtonTextOnly)) {
        const QSize is = b->iconSize();
        const int textWidth = b->fontMetrics().boundingRect(area, Qt::AlignCenter, text).width();
        const int x = area.center().x() - (is.width() + (text.isEmpty() ? 0 : 4 + textWidth)) / 2;
        icon = QRect(QPoint(x, area.center().y() - is.height() / 2 + 1), is);
        dc.painter().drawPixmap(icon, b->icon().pixmap(is, b->isEnabled() ? QIcon::Normal : QIcon::Disabled));
    }
    QRect textArea = area;
    // With an icon, the text starts halfway into the spare room right of it. Continuing the
    // example with area.right() = 97: (97 - 35 - 4 - 40) / 2 = 9, so the left edge is 48.
    if (!icon.isNull())
        textArea.setLeft(icon.right() + 4 +
                         (textArea.right() - icon.right() - 4 -
                          b->fontMetrics().boundingRect(area, Qt::AlignCenter, text).width()) /
                             2);
    const int align = icon.isNull() ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter;
    drawText(dc, textArea, align | Qt::TextWordWrap, text, textColor(this, e, state), b->font());
    // The dotted focus rectangle hugs the drawn text, grown by 2 pixels sideways and 1 pixel up
    // and down, and is clipped to the caption area. xoNoFocusRect turns it off.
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
    // Variant is 1 when the skin has a strip for this kind (radio or check) and 0 when it has
    // none.
    Variant = (radio_ ? b.RadioBitmap : b.CheckBitmap).isNull() ? 0 : 1;
    Transparent = transparentFor(this);
}

int TSkinCheckBox::FrameIndex() const
{
    const TSkinItemButton& b = Data->model().Buttons;
    const auto* button = qobject_cast<const QAbstractButton*>(Handle.data());
    // Returns frame 1 when the handle isn't a button. A partly checked QCheckBox maps to
    // cmIndeterminate; radio buttons only know checked and unchecked.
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
    // The strip holds its frames side by side. A 78-pixel strip of 6 frames gives a 13-pixel box,
    // centred vertically and set at the left, or at the right for right-to-left.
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
    // The focus rectangle needs non-empty text and the shared flag from SkinFocusRectEnabled; the
    // set's xoNoFocusRect option isn't consulted here.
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
    // The frame starts half a line down so the caption straddles its top edge; the half-pixel
    // offsets keep the antialiased 1-pixel line sharp.
    const int top = fm.height() / 2;
    QPainter& p = dc.painter();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(gdi::toQColor(colorOf(this, scButtonShadow)));
    p.drawRoundedRect(
        QRectF(rect.left + 0.5, rect.top + top + 0.5, rect.width() - 1, rect.height() - top - 1), 5, 5);
    p.restore();
    // Every ampersand is removed from the title before it is measured and drawn.
    const QString title = g->title().remove(QLatin1Char('&'));
    const bool rtl = g->layoutDirection() == Qt::RightToLeft;
    // A checkable box keeps its check where the box takes the clicks for it,
    // drawn from the check strip, the caption after it.
    QRect check;
    const TSkinItemButton& b = Data->model().Buttons;
    if (g->isCheckable() && !b.CheckBitmap.isNull()) {
        QStyleOptionGroupBox opt;
        opt.initFrom(g);
        opt.text = g->title();
        opt.textAlignment = g->alignment();
        opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxCheckBox | QStyle::SC_GroupBoxLabel;
        // The check is centred on the rectangle the style reports for the group box's check, so it
        // lands where Qt takes clicks for it. A face-coloured strip, 2 pixels wider on each side,
        // cuts the frame line beneath it.
        const QRect hit =
            g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxCheckBox, g);
        const int frames = std::max(1, b.CheckButtonFrame);
        const QSize size(b.CheckBitmap.width() / frames, b.CheckBitmap.height());
        check = QRect(QPoint(0, 0), size);
        check.moveCenter(hit.center());
        const QRect caption(check.adjusted(-2, 0, 2, 0));
        p.fillRect(caption, FaceColor());
        DrawSkinFrame(dc, Rect::fromQRect(check), b.CheckBitmap,
                      CheckBoxFrame(g->isChecked() ? cmChecked : cmUnchecked, g->isEnabled(), frames), frames,
                      true);
    }
    if (title.isEmpty())
        return;
    // The caption is the text width plus 6. It sits 8 pixels in from the edge, or 3 pixels after
    // the check (2 before it for right-to-left), and its face fill blanks the frame line behind
    // the text.
    const int w = fm.horizontalAdvance(title) + 6;
    int left = rtl ? rect.right - 8 - w : rect.left + 8;
    if (!check.isNull())
        left = rtl ? check.left() - 2 - w : check.right() + 3;
    const QRect caption(left, rect.top, w, fm.height());
    p.fillRect(caption, FaceColor());
    const QColor colour = g->isEnabled() ? g->palette().color(QPalette::WindowText)
                                         : gdi::toQColor(gdi::ColorToRGB(gdi::clBtnShadow));
    drawText(dc, caption, Qt::AlignCenter, title, colour, g->font());
}

void TSkinStatusBar::DrawSkin(Canvas& dc, const Rect& rect)
{
    const auto* bar = qobject_cast<const QStatusBar*>(Handle.data());
    if (!bar)
        return;
    const TSkinModel& m = Data->model();
    fillFace(this, dc, rect);
    // The status edges are drawn as frame 1; without them, a plain shadow frame is drawn.
    if (!drawFrame(dc, rect, m.StatusBarEdges.get(), 1))
        dc.frameRect(rect, colorOf(this, scButtonShadow));
    const QString text = bar->currentMessage().isEmpty() ? QStringLiteral(" ") : bar->currentMessage();
    const QColor colour = m.StatusBarEdges ? gdi::toQColor(m.StatusBarEdges->NormalColour2)
                                           : bar->palette().color(QPalette::WindowText);
    const int align =
        (bar->layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    drawText(dc, rect.toQRect().adjusted(6, 0, -6, 0), align, text, colour, bar->font());
    // The grip image sits in the bottom-right corner, using frame 5 clamped to its frame count.
    // This is why TSkinSizer leaves grips inside a status bar alone.
    if (bar->isSizeGripEnabled() && hasImage(m.ExtraImages.get())) {
        const QImage& grip = m.ExtraImages->Bitmap;
        const int frames = framesOf(*m.ExtraImages);
        const int gw = grip.width() / frames;
        const Rect r{rect.right - gw, rect.bottom - grip.height(), rect.right, rect.bottom};
        DrawSkinFrame(dc, r, grip, ClampStateFrame(5, frames), frames, true);
    }
}

namespace
{

// The edges of the window a grip stands nearest.
Qt::Edges gripEdges(const QWidget* grip, const QWidget* window)
{
    // Compares the grip's centre, in window coordinates, with half the window size. Example: a
    // 400x300 window and a centre at (390, 290) give the right and bottom edges.
    const QPoint middle = grip->mapTo(window, grip->rect().center());
    return (middle.x() >= window->width() / 2 ? Qt::RightEdge : Qt::LeftEdge) |
           (middle.y() >= window->height() / 2 ? Qt::BottomEdge : Qt::TopEdge);
}

} // namespace

bool TSkinSizer::BeforeMessage(QEvent* message)
{
    // An MDI child's grip sizes it as its frame does.
    QWidget* child = Form && Form->mdiRole() == mdChild ? Form->window() : nullptr;
    // Only a grip inside an MDI child form is taken over; other grips keep the base handling.
    if (!child || !Handle || !child->isAncestorOf(Handle))
        return TSkinPainted::BeforeMessage(message);
    const auto* mouse = dynamic_cast<const QMouseEvent*>(message);
    // The mouse cast is null for other events, but only the mouse cases below use it.
    const QPoint global = mouse ? mouse->globalPosition().toPoint() : QPoint();
    // A left press starts a manual size from the grip's corner, moves resize while sizing is under
    // way, and a left release applies the last position and ends it. Each handled event returns
    // false without reaching the base. Other buttons, and moves outside a size, fall through.
    switch (message->type()) {
    case QEvent::MouseButtonPress:
        if (mouse->button() != Qt::LeftButton)
            break;
        Form->BeginSizeByHand(gripEdges(Handle, child), global);
        return false;
    case QEvent::MouseMove:
        if (!Form->sizingByHand())
            break;
        Form->resizeByHand(global);
        return false;
    case QEvent::MouseButtonRelease:
        if (!Form->sizingByHand() || mouse->button() != Qt::LeftButton)
            break;
        Form->resizeByHand(global);
        Form->EndSizeByHand();
        return false;
    default:
        break;
    }
    return TSkinPainted::BeforeMessage(message);
}

bool TSkinSizer::PaintsItself() const
{
    // Grips inside a status bar are painted by the status bar, which draws its own grip image.
    return !Handle || !qobject_cast<const QStatusBar*>(Handle->parentWidget());
}

void TSkinSizer::DrawSkin(Canvas& dc, const Rect& rect)
{
    auto* grip = qobject_cast<QSizeGrip*>(Handle.data());
    if (!grip)
        return;
    fillFace(this, dc, rect);
    QStyleOptionSizeGrip opt;
    opt.initFrom(grip);
    opt.rect = rect.toQRect();
    // The grip points to the corner it stands in.
    const Qt::Edges edges = gripEdges(grip, grip->window());
    const bool right = edges.testFlag(Qt::RightEdge);
    opt.corner = edges.testFlag(Qt::BottomEdge) ? (right ? Qt::BottomRightCorner : Qt::BottomLeftCorner)
                                                : (right ? Qt::TopRightCorner : Qt::TopLeftCorner);
    // The style draws the grip itself; only the face fill and the corner come from here.
    grip->style()->drawControl(QStyle::CE_SizeGrip, &opt, &dc.painter(), grip);
}

void TSkinHeader::AttachHeader(QHeaderView* header, TSkinnedForm* form, TSkinSet* data)
{
    header_ = header;
    AttachWindow(header->viewport(), data, form, nullptr);
    // Mouse tracking makes moves arrive without a held button, so AfterMessage can follow the hot
    // section.
    header->viewport()->setMouseTracking(true);
}

bool TSkinHeader::PaintsItself() const
{
    return hasImage(Data->model().Headerbar.get());
}

void TSkinHeader::AfterMessage(QEvent* message)
{
    // A move sets the hot section from logicalIndexAt, which gives -1 where no section lies, and
    // leaving sets -1. A repaint follows only when the value changed, and the base AfterMessage is
    // not called.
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
    // Sections go in visual order and hidden ones are skipped. end keeps the furthest section end,
    // so the leftover strip can be drawn after the loop.
    for (int v = 0; v < header_->count(); ++v) {
        const int logical = header_->logicalIndex(v);
        if (header_->isSectionHidden(logical))
            continue;
        const int pos = header_->sectionViewportPosition(logical);
        const int size = header_->sectionSize(logical);
        const QRect r = horizontal ? QRect(pos, 0, size, rect.height()) : QRect(0, pos, rect.width(), size);
        end = std::max(end, pos + size);
        // The hot section uses frame 2 and the mouse-over text colour; the others use frame 1.
        drawFrame(dc, Rect::fromQRect(r), e, logical == HotItem ? 2 : 1);
        const QColor colour = logical == HotItem ? hotColour : normal;
        QRect textArea = r.adjusted(4, 0, -4, 0);
        // The sort mark at the far end, the icon before the text.
        if (header_->isSortIndicatorShown() && header_->sortIndicatorSection() == logical) {
            // The sort arrow takes 8 pixels at the far end, the text stops 2 pixels before it, and
            // the arrow points up for ascending order.
            const QRect mark(textArea.right() - 8, textArea.top(), 8, textArea.height());
            drawArrow(dc, mark,
                      header_->sortIndicatorOrder() == Qt::AscendingOrder ? Qt::UpArrow : Qt::DownArrow,
                      colour);
            textArea.setRight(mark.left() - 2);
        }
        const QVariant decoration =
            header_->model()->headerData(logical, header_->orientation(), Qt::DecorationRole);
        QPixmap icon;
        const int side = header_->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, header_);
        // The decoration may be an icon, scaled to the style's small icon size, or a pixmap used
        // as it is.
        if (decoration.canConvert<QIcon>())
            icon = qvariant_cast<QIcon>(decoration).pixmap(side, side);
        else if (decoration.canConvert<QPixmap>())
            icon = qvariant_cast<QPixmap>(decoration);
        const QString text = header_->model()->headerData(logical, header_->orientation()).toString();
        if (!icon.isNull()) {
            const QSize is = icon.deviceIndependentSize().toSize();
            const int textWidth = header_->fontMetrics().horizontalAdvance(text);
            // The icon and text are centred as a group but never start left of the text area; the
            // text then follows 4 pixels after the icon.
            const int x =
                std::max(textArea.left(),
                         textArea.center().x() - (is.width() + (text.isEmpty() ? 0 : 4 + textWidth)) / 2);
            dc.painter().drawPixmap(x, textArea.center().y() - is.height() / 2, icon);
            textArea.setLeft(x + is.width() + 4);
            drawText(dc, textArea, Qt::AlignLeft | Qt::AlignVCenter, text, colour, header_->font());
        } else {
            drawText(dc, textArea, Qt::AlignCenter, text, colour, header_->font());
        }
    }
    const Rect rest =
        horizontal ? Rect{end, 0, rect.right, rect.bottom} : Rect{0, end, rect.right, rect.bottom};
    // Space past the last section is drawn as frame 1; it is empty when end reaches the right
    // edge.
    if (!rest.isEmpty())
        drawFrame(dc, rest, e, 1);
}

} // namespace skin
