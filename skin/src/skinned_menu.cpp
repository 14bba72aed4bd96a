/*
 * Draws a form's menu bar in the skin and runs its drop-downs. TSkinnedMenu reads the actions of a
 * QMenuBar into TMenuBtn items, hides the real bar, places the items along a strip under the
 * frame's top border, and paints them into the frame. OpenMenuItem runs a blocking exec for one
 * drop-down at a time. While a drop-down is open, a TMenuTracker watches its events; on Left,
 * Right or a hover over another bar item it records that item in switchTo_ and closes the menu, so
 * the loop in OpenMenuItem opens that item next. RestoreMenu shows the real bar again if it
 * counted as shown.
 */
#include "skin/skinned_menu.h"

#include "skin/skin_control.h"
#include "skin/skin_draw.h"
#include "skin/skin_set.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStyleOptionMenuItem>
#include <QTimer>

#include <algorithm>

namespace skin
{

namespace gdi = platform::gdi;

namespace
{

constexpr int kBarItemPadding = 10;

} // namespace

// For pop-ups the margin gets 12 more, plus 23 when no item has an image; for the bar it gets 10,
// plus 25. Example: margin 4, pop-up without images gives 4+12+23=39; bar with images gives 14.
int MenuItemExtraWidth(int itemLeftMargin, bool images, bool popupMenu)
{
    if (popupMenu)
        return itemLeftMargin + 12 + (images ? 0 : 23);
    return itemLeftMargin + 10 + (images ? 0 : 25);
}

// A separator is always 8 high, whatever its text. Otherwise a 50x13 text with margin 2 gives
// 78x17.
QSize SystemMenuItemSize(QSize text, int itemLeftMargin, bool separator)
{
    return {text.width() + 26 + itemLeftMargin, separator ? 8 : text.height() + 4};
}

// With no element the offset is 6. The sum is taken in qint64 so a large border width cannot
// overflow. Example: LeftWidth 20, left to right, gives 24; on a bar only 18 wide it falls back to
// 12.
int FirstBarItemOffset(const TSkinItemObject* menuBar, int barWidth, bool rightToLeft)
{
    if (!menuBar)
        return 6;
    // Wide enough not to overflow, whatever margin the element was given.
    const qint64 offset = rightToLeft ? qint64(menuBar->RightWidth) + 8 : qint64(menuBar->LeftWidth) + 4;
    return barWidth < offset ? 12 : static_cast<int>(offset);
}

// Returns one rectangle per caption width, at the same index, so the result lines up with items_.
// Each item is its caption width plus 10; a zero-width caption gets a zero-width rectangle.
// Example: bar left 4, offset 6, widths {30, 40} gives x ranges 10..50 and 50..100. In
// right-to-left layout the items run leftward from the right edge.
QList<Rect> LayoutBarItems(const Rect& bar, const QList<int>& captionWidths, const QList<bool>& visible,
                           int firstOffset, bool rightToLeft)
{
    QList<Rect> rects;
    int x = rightToLeft ? bar.right - firstOffset : bar.left + firstOffset;
    const int h = bar.height() - 1;
    for (qsizetype i = 0; i < captionWidths.size(); ++i) {
        // A missing visible flag counts as visible; a hidden item keeps its slot as an empty Rect.
        if (i < visible.size() && !visible[i]) {
            rects.append(Rect{});
            continue;
        }
        const int w = captionWidths[i] > 0 ? captionWidths[i] + kBarItemPadding : 0;
        if (rightToLeft) {
            rects.append(Rect{x - w, bar.top, x, bar.top + h});
            x -= w;
        } else {
            rects.append(Rect{x, bar.top, x + w, bar.top + h});
            x += w;
        }
    }
    return rects;
}

// Steps cyclically from current to the next usable index, at most n times, so current itself comes
// back last. Returns -1 when the list is empty or nothing is usable. With no current item, +1
// starts at index 0 and -1 starts at the last index.
int NextBarItem(const QList<bool>& usable, int current, int step)
{
    const int n = static_cast<int>(usable.size());
    if (n == 0)
        return -1;
    int i = current < 0 ? (step > 0 ? -1 : 0) : current;
    for (int k = 0; k < n; ++k) {
        // The double modulo keeps negative steps in range: n=4, i=0, step -1 gives (-1%4+4)%4 = 3.
        i = ((i + step) % n + n) % n;
        if (usable[i])
            return i;
    }
    return -1;
}

// "&&" is a literal ampersand and is skipped. The first lone '&' gives the following character in
// lower case, so "Save && &Quit" gives 'q'. With no mark, or a trailing '&', the result is a null
// QChar.
QChar AcceleratorOf(const QString& caption)
{
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != QLatin1Char('&'))
            continue;
        if (caption[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return caption[i + 1].toLower();
    }
    return {};
}

// Each '&' is dropped and the character after it kept, so "&&" becomes "&" and "&File" becomes
// "File". A trailing lone '&' is dropped.
QString StripAccelerator(const QString& caption)
{
    QString out;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&') && i + 1 < caption.size())
            ++i;
        else if (caption[i] == QLatin1Char('&'))
            continue;
        out += caption[i];
    }
    return out;
}

// Carries the keys and the mouse between bar items while a drop-down is open.
class TMenuTracker : public QObject
{
public:
    // Filters the menu's events for as long as it lives; OpenMenuItem creates it on the stack
    // around exec.
    TMenuTracker(TSkinnedMenu* bar, QMenu* menu) : bar_(bar), menu_(menu) { menu->installEventFilter(this); }
    ~TMenuTracker() override
    {
        // Removes the filter only if the guarded menu still gives an object.
        if (QObject* menu = const_cast<QObject*>(menu_.object()))
            menu->removeEventFilter(this);
    }

protected:
    // Returns true only when it switches to another bar item; every other event reaches the menu
    // as usual.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The menu may be going with a menu bar replaced under it.
        if (watched != menu_.object() || !menu_)
            return false;
        TSkinnedForm* form = bar_->form_;
        switch (event->type()) {
        case QEvent::Show:
            // The first item is selected, as when the Down key is pressed.
            for (QAction* a : menu_->actions())
                if (a->isVisible() && a->isEnabled() && !a->isSeparator()) {
                    menu_->setActiveAction(a);
                    break;
                }
            return false;
        case QEvent::KeyPress: {
            auto* k = static_cast<QKeyEvent*>(event);
            int key = k->key();
            // In right-to-left layout the arrows are swapped, so the arrow toward the next item in
            // layout order always means +1.
            if (bar_->rightToLeft() && (key == Qt::Key_Left || key == Qt::Key_Right))
                key = key == Qt::Key_Left ? Qt::Key_Right : Qt::Key_Left;
            // Clearing switchTo_ ends the loop in OpenMenuItem after this menu; the menu itself
            // still handles the key.
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
                bar_->switchTo_ = -1;
                return false;
            }
            if (key == Qt::Key_Alt) {
                form->setMenuTracking(false);
                return false;
            }
            // On an item with a submenu, Right is left to the menu. Otherwise it moves to the next
            // usable bar item, wrapping around.
            if (key == Qt::Key_Right) {
                QAction* a = menu_->activeAction();
                if (a && a->menu())
                    return false; // the submenu opens
                return switchTo(NextBarItem(usable(), bar_->openIndex_, +1));
            }
            if (key == Qt::Key_Left)
                return switchTo(NextBarItem(usable(), bar_->openIndex_, -1));
            return false;
        }
        case QEvent::MouseMove: {
            auto* m = static_cast<QMouseEvent*>(event);
            const QPoint global = m->globalPosition().toPoint();
            // A move event that reports the same point as the last one does not switch items.
            if (global == last_)
                return false;
            last_ = global;
            if (!form->window())
                return false;
            // Bar item rectangles are in window coordinates, so the global point is mapped into
            // the form's window first.
            TMenuBtn* item = bar_->ItemAtPoint(form->window()->mapFromGlobal(global));
            if (item && item->index != bar_->openIndex_)
                return switchTo(item->index);
            return false;
        }
        default:
            return false;
        }
    }

private:
    // Uses the same test as ItemAtPoint, visible with a caption, indexed in step with items_.
    [[nodiscard]] QList<bool> usable() const
    {
        QList<bool> list;
        for (const auto& i : bar_->items_)
            list.append(i->visible && !i->caption.isEmpty());
        return list;
    }

    // Nothing usable (-1) or the open item itself does nothing. Otherwise it records the target
    // and closes the menu, so exec returns in OpenMenuItem, which opens the target.
    bool switchTo(int index)
    {
        if (index < 0 || index == bar_->openIndex_)
            return false;
        bar_->switchTo_ = index;
        menu_->close();
        return true;
    }

    TSkinnedMenu* bar_;
    TGuarded<QMenu> menu_;
    QPoint last_{-1, -1};
};

// --- the bar -----------------------------------------------------------------

TSkinnedMenu::TSkinnedMenu(TSkinnedForm* form, QMenuBar* menu) : form_(form), menu_(menu) {}

TSkinnedMenu::~TSkinnedMenu() = default;

bool TSkinnedMenu::rightToLeft() const
{
    return form_->window() && form_->window()->layoutDirection() == Qt::RightToLeft;
}

// Rebuilds items_ from scratch, so pointers to earlier items are no longer valid. Separators stay
// as hidden, captionless items, so each index matches the action's position. command is index+1.
// submenu is set only for a menu that has actions, so an empty menu acts as a plain command in
// OpenMenuItem.
void TSkinnedMenu::BuildItems()
{
    if (!menu_)
        return;
    items_.clear();
    const QList<QAction*> actions = menu_->actions();
    int index = 0;
    for (QAction* a : actions) {
        auto item = std::make_unique<TMenuBtn>(form_, this, index);
        item->action = a;
        item->visible = a->isVisible() && !a->isSeparator();
        item->enabled = a->isEnabled();
        item->caption = a->isSeparator() ? QString() : a->text();
        item->command = index + 1;
        item->submenu = a->menu() && !a->menu()->actions().isEmpty() ? a->menu() : nullptr;
        items_.push_back(std::move(item));
        ++index;
    }
    // A bar not yet shown with its window counts as shown.
    wasVisible_ = wasVisible_ || !(menu_->isHidden() && menu_->testAttribute(Qt::WA_WState_ExplicitShowHide));
    menu_->hide();
}

void TSkinnedMenu::ReloadItems()
{
    BuildItems();
    LayoutItems();
}

void TSkinnedMenu::SetMenu(QMenuBar* menu)
{
    menu_ = menu;
    // Cleared so that only the new bar's own state decides what RestoreMenu does.
    wasVisible_ = false;
    ReloadItems();
}

void TSkinnedMenu::LayoutItems()
{
    QWidget* w = form_->window();
    if (!w)
        return;
    const TFrameBorders& b = form_->borders();
    // The strip runs between the left and right borders, from the top border down by the menu bar
    // height.
    bar_ = {b.left, b.top, w->width() - b.right, b.top + form_->menuBarHeight()};
    const QFontMetrics fm(menu_ ? menu_->font() : QApplication::font("QMenuBar"));
    QList<int> widths;
    QList<bool> visible;
    for (const auto& i : items_) {
        // Widths are measured without the '&' marks, in the bar's font, or the application's
        // QMenuBar font when there is no bar.
        const QString text = StripAccelerator(i->caption);
        widths.append(text.isEmpty() ? 0 : fm.horizontalAdvance(text));
        visible.append(i->visible);
    }
    const TSkinItemObject* element = form_->data() ? form_->data()->model().MenuBar.get() : nullptr;
    const QList<Rect> rects = LayoutBarItems(
        bar_, widths, visible, FirstBarItemOffset(element, bar_.width(), rightToLeft()), rightToLeft());
    for (size_t i = 0; i < items_.size(); ++i)
        items_[i]->rect = rects[static_cast<qsizetype>(i)];
}

// Re-lays the items, then takes the given rectangle as the bar. Painting goes into an offscreen
// image in local coordinates and is copied to the canvas once at the end.
void TSkinnedMenu::Paint(Canvas& c, const Rect& bar)
{
    LayoutItems();
    bar_ = bar;
    if (bar.isEmpty())
        return;
    const TSkinSet* data = form_->data();
    const TSkinModel& m = data->model();
    QImage image = gdi::makeBitmap(bar.width(), bar.height());
    Canvas work(image);
    const Rect local{0, 0, bar.width(), bar.height()};
    if (const TSkinItemObject* e = m.MenuBar.get(); e && !e->Bitmap.isNull()) {
        // Frame 1 of the element's two frames is used for an active form, frame 2 for an inactive
        // one.
        const int frame = ClampFrame(form_->active() ? 1 : 2, 2);
        if (e->Tile == 1)
            DrawSkinElement(work, local, e->Bitmap, e->margins(), frame, 2, false, false, true);
        else
            DrawSkinBar(work, local, e->Bitmap, e->margins(), frame, 2, false, true);
    } else {
        work.fillRect(local, m.Colors[scMenubar]);
    }
    work.setFont(menu_ ? menu_->font() : QApplication::font("QMenuBar"));
    for (const auto& i : items_) {
        if (!i->visible || i->rect.isEmpty())
            continue;
        const Rect r = i->rect.offset(-bar.left, -bar.top);
        // The hot item is outlined in the highlight colour, except in state 1, which OpenMenuItem
        // sets once its drop-down has closed.
        if (i->state != 1 && form_->hotObject() == i.get())
            work.frameRect(r, m.Colors[scButtonHilight]);
        work.setTextColor(m.Colors[scMenuBarText]);
        DrawCenteredText(work, r, StripAccelerator(i->caption), 2, i->enabled);
    }
    // The MDI buttons of a maximized child sit at the bar's end.
    const TCaptionState s = form_->captionState();
    if (s.mdiChildMaximized) {
        // Only caption buttons whose element has Visibility 100 are drawn on the bar.
        for (const auto& b : form_->captionButtons())
            if (b->element->Visibility == 100 && b->visible && !b->bitmap.isNull())
                DrawSkinFrame(work, b->rect.offset(-bar.left, -bar.top), b->bitmap, b->paintedFrame(s.active),
                              b->frames, true);
        // Also when the child itself is not framed by the skin.
        if (TSkinManager* manager = SkinManager())
            manager->SetMDIMaximized(true);
    }
    c.bitBlt(bar.left, bar.top, bar.width(), bar.height(), image, 0, 0);
}

TMenuBtn* TSkinnedMenu::ItemAtPoint(QPoint p) const
{
    for (const auto& i : items_)
        if (!i->caption.isEmpty() && i->visible && i->rect.toQRect().contains(p))
            return i.get();
    return nullptr;
}

// A null character matches the first enabled visible item. Otherwise both sides are compared in
// lower case.
TMenuBtn* TSkinnedMenu::FindAccelItem(QChar c) const
{
    for (const auto& i : items_) {
        if (!i->enabled || !i->visible)
            continue;
        if (c.isNull() || AcceleratorOf(i->caption) == c.toLower())
            return i.get();
    }
    return nullptr;
}

namespace
{

// Wraps the menu and every submenu below it, depth first. Clearing out destroys the wrappers, and
// each restores its menu's style.
void skinMenus(QMenu* menu, TSkinSet* data, std::vector<std::unique_ptr<TSkinnedPopMenu>>& out)
{
    out.push_back(std::make_unique<TSkinnedPopMenu>(menu, data, true));
    for (QAction* a : menu->actions())
        if (a->menu())
            skinMenus(a->menu(), data, out);
}

} // namespace

// Returns whether the first item had a submenu, not whether any later item opened. Each action is
// triggered through a queued call, so it runs after control returns to the event loop. An item
// without a submenu ends the loop.
bool TSkinnedMenu::OpenMenuItem(TMenuBtn* item)
{
    // The item asked for answers; the items the keys or the mouse move to
    // after it open in turn.
    const bool opens = item && item->submenu;
    while (item) {
        if (item->action)
            QMetaObject::invokeMethod(item->action.data(), &QAction::trigger, Qt::QueuedConnection);
        if (!item->submenu)
            break;
        QWidget* w = form_->window();
        openIndex_ = item->index;
        openMenu_ = item->submenu;
        switchTo_ = -1;
        std::vector<std::unique_ptr<TSkinnedPopMenu>> skinned;
        skinMenus(item->submenu, form_->data(), skinned);
        form_->setMenuTracking(true);
        // Popup kind 1 makes CreatePopupSkinner build bar-style menu styles for pop-ups created
        // while it is set.
        if (TSkinManager* manager = SkinManager())
            manager->setPopupKind(1);
        // The drop-down hangs from the item's bottom-left corner, or its bottom-right corner in
        // right-to-left layout.
        const QPoint corner = rightToLeft() ? QPoint(item->rect.right, item->rect.bottom)
                                            : QPoint(item->rect.left, item->rect.bottom);
        {
            item->state = 2;
            form_->setHotObject(item);
            form_->updateFrame(item->rect);
            // The inner scope removes the tracker's filter before the item's state is reset.
            TMenuTracker tracker(this, item->submenu);
            // A disabled item, or a form with no window, skips exec. switchTo_ is still -1, so the
            // loop ends.
            if (item->enabled && w)
                item->submenu->exec(w->mapToGlobal(corner));
        }
        skinned.clear();
        openIndex_ = -1;
        openMenu_ = nullptr;
        form_->setMenuTracking(false);
        item->state = 1;
        if (form_->hotObject() == item)
            form_->setHotObject(nullptr);
        form_->updateFrame(item->rect);
        // Read and cleared together, so a stale value cannot open a menu on a later call.
        const int next = switchTo_;
        switchTo_ = -1;
        item = next >= 0 && next < static_cast<int>(items_.size()) ? items_[static_cast<size_t>(next)].get()
                                                                   : nullptr;
    }
    return opens;
}

void TSkinnedMenu::RestoreMenu()
{
    if (menu_ && wasVisible_)
        menu_->show();
}

} // namespace skin
