// The skinned form: its frame region, caption buttons and painting.

#include "skin/skinned_form.h"

#include "skin/skin_control.h"
#include "skin/skin_draw.h"
#include "skin/skin_message.h"
#include "skin/skin_set.h"
#include "skin/skin_widgets.h"
#include "skin/skinned_menu.h"

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QLayout>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>
#include <QWhatsThis>
#include <QWindow>

#include <algorithm>

namespace skin
{

namespace gdi = platform::gdi;

namespace
{

// Callback handed to CaptionButtonVisible, with the window as context: the window itself is asked
// through SKINMSG_BUTTONVISIBLE, given the button's visibility and action, and its reply is
// returned as an int.
int askButtonVisible(int visibility, int action, void* context)
{
    return static_cast<int>(
        SendSkinMessage(static_cast<QWidget*>(context), SKINMSG_BUTTONVISIBLE, visibility, action));
}

} // namespace

// Shapes the window from the skin: the client rectangle plus each border piece, with shaped pieces
// adding only the pixels of their composed bitmap that differ from kSkinTransparent.
void TSkinnedForm::SetFrameRegion()
{
    if (!window_ || !data_ || state_ == fsDead || !frameSkinning_)
        return;
    // An MDI child has a region only while normal and no child is maximized.
    const TSkinManager* manager = SkinManager();
    // While a child is maximized, minimized or unframed, the area draws it, so no mask is set and
    // any earlier one is left as it stands.
    if (mdiRole_ == mdChild &&
        (!mdiFramed_ || showState_ != ssNormal || (manager && manager->mdiMaximized())))
        return;
    const QSize size = window_->size();
    // The sub-window drops its mask whenever it lays itself out, at the
    // same size too.
    if (size == regionSize_ && state_ != fsChangingSkin && mdiRole_ != mdChild)
        return;
    // The size is recorded before the transparency test, so a window with no transparent parts is
    // not cleared again until its size changes.
    regionSize_ = size;
    const TSkinModel& m = data_->model();
    // With no transparency on the left, right or top borders, the mask is cleared and regionSet_
    // records that no shape is in force.
    if (m.Left.Trans == 0 && m.Right.Trans == 0 && m.Top.Trans == 0) {
        // The whole window: no shape needed.
        window_->clearMask();
        regionSet_ = false;
        return;
    }
    const int w = size.width();
    const int h = size.height();
    const TFrameBorders& b = borders_;
    // The client part is always kept whole. For example, a 400x300 window with borders 4, 30, 4, 4
    // starts from QRect(4, 30, 392, 266).
    QRegion region(b.left, b.top, w - b.left - b.right, h - b.top - b.bottom);
    if (borderKind_ != bkNone) {
        // A piece that is not shaped adds its whole rectangle. A shaped piece is composed at the
        // same frame index as when it is painted, so the mask matches what is drawn.
        const auto part = [&](const TSkinItemBorder& e, const Rect& r, bool shaped, bool vertical) {
            if (r.isEmpty())
                return;
            if (!shaped) {
                region += r.toQRect();
                return;
            }
            const QImage img =
                ComposeSkinElement(r, e.Bitmap, e.margins(), frameIndex(e), e.Frame, e.Tile == 0, vertical);
            region += RegionFromBitmap(img, r.left, r.top, kSkinTransparent, 1, 1, 1);
        };
        // A piece is shaped only when its Trans is 1 and it is at least 2 pixels along its
        // stretched side: the window height for the left and right pieces, the thickness for the
        // top and bottom.
        part(m.Left, {0, 0, b.left, h}, m.Left.Trans == 1 && h >= 2, false);
        part(m.Right, {w - b.right, 0, w, h}, m.Right.Trans == 1 && h >= 2, false);
        part(m.Bottom, {b.left, h - b.bottom, w - b.right, h}, m.Bottom.Trans == 1 && b.bottom >= 2, true);
        part(m.Top, {b.left, 0, w - b.right, b.top}, m.Top.Trans == 1 && b.top >= 2, true);
    }
    window_->setMask(region);
    regionSet_ = true;
}

// Picks the bitmap frame for a caption button. Frame 1 is normal; frame 4 is used while the form
// is inactive or the button is disabled, if the strip has four or more frames. A hot, enabled
// button that is not in state 1 shows its state. For example, with 4 frames, an inactive form and
// no hover, the result is 4; hovered in state 2, it is 2.
int TWinSysButton::paintedFrame(bool active) const
{
    const bool inBar = element->Visibility == 100;
    int frame = inBar || frames < 4 || (active && enabled) ? 1 : 4;
    if (enabled && state != 1 && form_->hotObject() == this)
        frame = inBar && state == 3 ? 4 : state;
    if (!enabled && !inBar)
        frame = frames > 3 ? 4 : 1;
    return ClampFrame(frame, frames);
}

int TSkinnedForm::frameIndex(const TSkinItemObject& e) const
{
    // Frame 1 when the form is active or the element has a single frame, otherwise 2, clamped to
    // the element's frame count.
    return ClampFrame(active_ || e.Frame <= 1 ? 1 : 2, e.Frame);
}

TCaptionState TSkinnedForm::captionState() const
{
    TCaptionState s;
    s.flags = captionFlags_;
    s.borderKind = borderKind_;
    s.maximized = showState_ == ssMaximized;
    s.active = active_;
    s.dialogClass = dialogClass_;
    s.hasMenuBar = menu_ != nullptr;
    // Searches the window for an area and asks only whether its active child is maximized, which
    // lets the caption buttons follow a maximized child.
    if (auto* area = window_ ? window_->findChild<QMdiArea*>() : nullptr)
        s.mdiChildMaximized = area->activeSubWindow() && area->activeSubWindow()->isMaximized();
    return s;
}

QString TSkinnedForm::captionText() const
{
    if (!window_)
        return {};
    QString title = window_->windowTitle();
    // A frame whose current child is maximized shows both titles. "Editor" with child "doc1"
    // becomes "Editor - [doc1]", unless the title already ends in "[doc1]".
    const QMdiArea* area = mdiRole_ == mdFrame ? mdiClient() : nullptr;
    const QMdiSubWindow* child = area ? area->currentSubWindow() : nullptr;
    if (!child || !child->isMaximized() || child->windowTitle().isEmpty())
        return title;
    // The area adds it itself to a child that keeps its own frame.
    const QString merged = QStringLiteral("%1 - [%2]").arg(title, child->windowTitle());
    return title.endsWith(QStringLiteral("[%1]").arg(child->windowTitle())) ? title : merged;
}

// The largest Xcoord among visible, right-aligned buttons that have a bitmap; 0 when there are
// none. The text measure and captionRoom use it as the room kept for those buttons.
int TSkinnedForm::rightButtonsWidth() const
{
    int width = 0;
    for (const auto& b : buttons_)
        if (b->visible && b->element->Align == 1 && !b->bitmap.isNull())
            width = std::max(width, b->element->Xcoord);
    return width;
}

void TSkinnedForm::layoutButtons(int w)
{
    const TCaptionState s = captionState();
    const int menuBarLeft = data_->model().MenuBar ? data_->model().MenuBar->LeftWidth : 0;
    for (auto& b : buttons_) {
        b->visible = CaptionButtonVisible(*b->element, s, askButtonVisible, window_.data());
        b->enabled = CaptionButtonEnabled(*b->element, s);
        // The button bitmap holds its frames side by side. An 80-pixel strip with 4 frames gives
        // 20-pixel buttons.
        const QSize size(b->bitmap.width() / b->frames, b->bitmap.height());
        b->rect = CaptionButtonRect(*b->element, size, w, textRect_, borders_, menuHeight_, menuBarLeft);
    }
}

void TSkinnedForm::paintCaption(Canvas& c, int w)
{
    const TSkinModel& m = data_->model();
    const int top = borders_.top;
    // The strip starts as painted so far: the left and right borders run up
    // to the top corners.
    if (showState_ != ssMinimized)
        c.fillRect({borders_.left, 0, w - borders_.right, top}, gdi::fromQColor(data_->FaceColor()));
    if (!m.Top.Bitmap.isNull()) {
        const Rect dst{borders_.left, 0, w - borders_.right, top};
        const QImage img = ComposeSkinElement(dst, m.Top.Bitmap, m.Top.margins(), frameIndex(m.Top),
                                              m.Top.Frame, m.Top.Tile == 0, true);
        if (!img.isNull())
            c.painter().drawImage(dst.left, dst.top, img);
    }
    // Visibility first: the text stops before the right-hand buttons.
    layoutButtons(w);
    const TSkinItemTitle& t = m.Title;
    const QString text = QStringLiteral("  ") + captionText() + QStringLiteral(" ");
    c.setFont(data_->CaptionFont());
    Rect measured{0, 0, 0, 0};
    // DT_CALCRECT only measures the text into measured; nothing is drawn.
    c.drawText(text, measured, gdi::DT_CALCRECT | gdi::DT_NOPREFIX | gdi::DT_NOCLIP);
    TCaptionTextInput in;
    in.captionWidth = w;
    in.captionHeight = top;
    in.text = QSize(measured.width(), measured.height());
    in.rightButtons = rightButtonsWidth();
    in.rightToLeft = rightToLeft_;
    in.popup = popup_;
    in.dialogFrame = borderKind_ == bkDialog;
    // textRect_ is kept on the form. The second layoutButtons pass and the next paint place their
    // buttons from it.
    textRect_ = CaptionTextRect(t, in);
    layoutButtons(w); // buttons placed beside the text follow it
    if (!t.Bitmap.isNull())
        DrawSkinBar(c, textRect_, t.Bitmap, {t.TXTBackleft, 0, t.TXTBackRight, 0}, active_ ? 1 : 2, 2, true,
                    true);
    c.setTextColor(m.Colors[active_ ? scTitleTextActive : scTitleTextNoActive]);
    // The text runs between the title bar's left and right caps, not over them.
    const Rect inner{textRect_.left + t.TXTBackleft, textRect_.top, textRect_.right - t.TXTBackRight,
                     textRect_.bottom};
    if (inner.width() > 0) {
        // Elided to the inner width with the caption font, so a long title ends in an ellipsis
        // instead of running under the buttons.
        const QString shown = QFontMetrics(c.effectiveFont()).elidedText(text, Qt::ElideRight, inner.width());
        Rect r = inner;
        unsigned format = gdi::DT_NOPREFIX | gdi::DT_SINGLELINE;
        if (rightToLeft_)
            format |= gdi::DT_RIGHT;
        c.drawText(shown, r, format);
    }
    for (const auto& b : buttons_) {
        // Buttons with Visibility 100 are the in-bar kind that paintedFrame treats apart, and they
        // are not drawn on the caption here.
        if (!b->visible || b->bitmap.isNull() || b->element->Visibility == 100)
            continue;
        if (b->isIcon()) {
            DrawTransparent(c, b->rect, b->bitmap, kSkinTransparent);
            continue;
        }
        DrawSkinFrame(c, b->rect, b->bitmap, b->paintedFrame(active_), b->frames, true);
    }
}

// Paints the whole frame into an image the size of the window. A minimized form gets only the face
// colour and its caption; any other state gets the side and bottom borders, the caption, then the
// menu bar strip, which is left as face colour when there is no menu.
void TSkinnedForm::composeFrame(QImage& image)
{
    const int w = image.width();
    const int h = image.height();
    const TSkinModel& m = data_->model();
    Canvas c(image);
    if (showState_ == ssMinimized) {
        c.fillRect({0, 0, w, h}, gdi::fromQColor(data_->FaceColor()));
        paintCaption(c, w);
        return;
    }
    const auto border = [&](const TSkinItemBorder& e, const Rect& r, bool vertical) {
        if (r.isEmpty() || e.Bitmap.isNull())
            return;
        const QImage img =
            ComposeSkinElement(r, e.Bitmap, e.margins(), frameIndex(e), e.Frame, e.Tile == 0, vertical);
        if (!img.isNull())
            c.painter().drawImage(r.left, r.top, img);
    };
    border(m.Left, {0, 0, borders_.left, h}, false);
    border(m.Right, {w - borders_.right, 0, w, h}, false);
    border(m.Bottom, {borders_.left, h - borders_.bottom, w - borders_.right, h}, true);
    paintCaption(c, w);
    const Rect bar{borders_.left, borders_.top, w - borders_.right, borders_.top + menuHeight_};
    if (menu_)
        menu_->Paint(c, bar);
    else if (menuHeight_ > 0)
        c.fillRect(bar, gdi::fromQColor(data_->FaceColor()));
}

// Without a device, a repaint is only scheduled. Otherwise the frame is composed off-screen and
// drawn clipped away from the client rectangle, so the contents are never painted over. A throw
// during composing leaves the old frame in place.
void TSkinnedForm::PaintFrame(QPaintDevice* dc)
{
    if ((state_ != fsSkinned && state_ != fsChangingSkin) || borderKind_ == bkNone || !window_ || !data_)
        return;
    if (!dc) {
        window_->update();
        return;
    }
    try {
        QImage image = gdi::makeBitmap(window_->width(), window_->height());
        composeFrame(image);
        QPainter p(dc);
        QRegion frame(0, 0, image.width(), image.height());
        if (showState_ != ssMinimized)
            frame -=
                ClientRectFor({0, 0, image.width(), image.height()}, borders_, menuHeight_, false).toQRect();
        p.setClipRegion(frame);
        p.drawImage(0, 0, image);
    } catch (...) {
        // The window keeps its previous frame.
    }
}

// Schedules a repaint of only the given rectangle of the frame.
void TSkinnedForm::updateFrame(const Rect& r)
{
    if (window_)
        window_->update(r.toQRect());
}

} // namespace skin
