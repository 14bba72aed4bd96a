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
constexpr int kPopupFrame = 3;
constexpr int kGlyph = 16;
constexpr int kShortcutGap = 20;

// Magenta pixels become fully transparent.
QImage MagentaToAlpha(const QImage& source)
{
    QImage image = source.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] & 0xFFFFFF) == 0xFF00FF)
                line[x] = 0;
    }
    return image;
}

bool hasImages(const QWidget* menu)
{
    if (const auto* m = qobject_cast<const QMenu*>(menu)) {
        const QList<QAction*> actions = m->actions();
        return std::any_of(actions.begin(), actions.end(),
                           [](const QAction* a) { return !a->icon().isNull(); });
    }
    return false;
}

QColor skinColour(const TSkinSet* data, int index)
{
    return gdi::toQColor(gdi::ColorToRGB(data->model().Colors[index]));
}

} // namespace

int MenuItemExtraWidth(int itemLeftMargin, bool images, bool popupMenu)
{
    if (popupMenu)
        return itemLeftMargin + 12 + (images ? 0 : 23);
    return itemLeftMargin + 10 + (images ? 0 : 25);
}

QSize SystemMenuItemSize(QSize text, int itemLeftMargin, bool separator)
{
    return {text.width() + 26 + itemLeftMargin, separator ? 8 : text.height() + 4};
}

int FirstBarItemOffset(const TSkinItemObject* menuBar, int barWidth, bool rightToLeft)
{
    if (!menuBar)
        return 6;
    const int offset = rightToLeft ? menuBar->RightWidth + 8 : menuBar->LeftWidth + 4;
    return barWidth < offset ? 12 : offset;
}

QList<Rect> LayoutBarItems(const Rect& bar, const QList<int>& captionWidths, const QList<bool>& visible,
                           int firstOffset, bool rightToLeft)
{
    QList<Rect> rects;
    int x = rightToLeft ? bar.right - firstOffset : bar.left + firstOffset;
    const int h = bar.height() - 1;
    for (qsizetype i = 0; i < captionWidths.size(); ++i) {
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

int NextBarItem(const QList<bool>& usable, int current, int step)
{
    const int n = static_cast<int>(usable.size());
    if (n == 0)
        return -1;
    int i = current < 0 ? (step > 0 ? -1 : 0) : current;
    for (int k = 0; k < n; ++k) {
        i = ((i + step) % n + n) % n;
        if (usable[i])
            return i;
    }
    return -1;
}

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
    TMenuTracker(TSkinnedMenu* bar, QMenu* menu) : bar_(bar), menu_(menu) { menu->installEventFilter(this); }
    ~TMenuTracker() override
    {
        if (menu_)
            menu_->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != menu_)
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
            if (bar_->rightToLeft() && (key == Qt::Key_Left || key == Qt::Key_Right))
                key = key == Qt::Key_Left ? Qt::Key_Right : Qt::Key_Left;
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
                bar_->switchTo_ = -1;
                return false;
            }
            if (key == Qt::Key_Alt) {
                form->setMenuTracking(false);
                return false;
            }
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
            if (global == last_)
                return false;
            last_ = global;
            if (!form->window())
                return false;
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
    [[nodiscard]] QList<bool> usable() const
    {
        QList<bool> list;
        for (const auto& i : bar_->items_)
            list.append(i->visible && !i->caption.isEmpty());
        return list;
    }

    bool switchTo(int index)
    {
        if (index < 0 || index == bar_->openIndex_)
            return false;
        bar_->switchTo_ = index;
        menu_->close();
        return true;
    }

    TSkinnedMenu* bar_;
    QPointer<QMenu> menu_;
    QPoint last_{-1, -1};
};

// --- the bar -----------------------------------------------------------------

TSkinnedMenu::TSkinnedMenu(TSkinnedForm* form, QMenuBar* menu) : form_(form), menu_(menu) {}

TSkinnedMenu::~TSkinnedMenu() = default;

bool TSkinnedMenu::rightToLeft() const
{
    return form_->window() && form_->window()->layoutDirection() == Qt::RightToLeft;
}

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
    wasVisible_ = wasVisible_ || !menu_->isHidden();
    menu_->hide();
}

void TSkinnedMenu::ReloadItems()
{
    BuildItems();
    LayoutItems();
}

void TSkinnedMenu::LayoutItems()
{
    QWidget* w = form_->window();
    if (!w)
        return;
    const TFrameBorders& b = form_->borders();
    bar_ = {b.left, b.top, w->width() - b.right, b.top + form_->menuBarHeight()};
    const QFontMetrics fm(menu_ ? menu_->font() : QApplication::font("QMenuBar"));
    QList<int> widths;
    QList<bool> visible;
    for (const auto& i : items_) {
        const QString text = StripAccelerator(i->caption);
        widths.append(text.isEmpty() ? 0 : fm.horizontalAdvance(text));
        visible.append(i->visible);
    }
    const TSkinItemObject* element = form_->data()->model().MenuBar.get();
    const QList<Rect> rects = LayoutBarItems(
        bar_, widths, visible, FirstBarItemOffset(element, bar_.width(), rightToLeft()), rightToLeft());
    for (size_t i = 0; i < items_.size(); ++i)
        items_[i]->rect = rects[static_cast<qsizetype>(i)];
}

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
        if (i->state != 1 && form_->hotObject() == i.get())
            work.frameRect(r, m.Colors[scButtonHilight]);
        work.setTextColor(m.Colors[scMenuBarText]);
        DrawCenteredText(work, r, StripAccelerator(i->caption), 2, i->enabled);
    }
    // The MDI buttons of a maximized child sit at the bar's end.
    const TCaptionState s = form_->captionState();
    if (s.mdiChildMaximized) {
        for (const auto& b : form_->captionButtons())
            if (b->element->Visibility == 100 && b->visible && !b->bitmap.isNull())
                DrawSkinFrame(work, b->rect.offset(-bar.left, -bar.top), b->bitmap, 1, b->frames, true);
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

void skinMenus(QMenu* menu, TSkinSet* data, std::vector<std::unique_ptr<TSkinnedPopMenu>>& out)
{
    out.push_back(std::make_unique<TSkinnedPopMenu>(menu, data, true));
    for (QAction* a : menu->actions())
        if (a->menu())
            skinMenus(a->menu(), data, out);
}

} // namespace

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
        if (TSkinManager* manager = SkinManager())
            manager->setPopupKind(1);
        const QPoint corner = rightToLeft() ? QPoint(item->rect.right, item->rect.bottom)
                                            : QPoint(item->rect.left, item->rect.bottom);
        {
            item->state = 2;
            form_->setHotObject(item);
            form_->updateFrame(item->rect);
            TMenuTracker tracker(this, item->submenu);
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

// --- popup menus -------------------------------------------------------------

TSkinMenuStyle::TSkinMenuStyle(TSkinSet* data, bool mainMenu) : data_(data), mainMenu_(mainMenu) {}

void TSkinMenuStyle::drawPrimitive(PrimitiveElement pe, const QStyleOption* opt, QPainter* p,
                                   const QWidget* w) const
{
    if (pe == PE_FrameMenu)
        return; // the background carries the frame
    if (pe != PE_PanelMenu) {
        QProxyStyle::drawPrimitive(pe, opt, p, w);
        return;
    }
    const QRect r = w ? w->rect() : opt->rect;
    const TSkinItemObject* e = data_->model().MenuBackground.get();
    if (!e || e->Bitmap.isNull()) {
        p->fillRect(r, skinColour(data_, scMenu));
        return;
    }
    QImage image = gdi::makeBitmap(r.width(), r.height());
    {
        Canvas c(image);
        DrawSkinElement(c, {0, 0, r.width(), r.height()}, e->Bitmap, e->margins(), 1, 1, false, e->Tile != 0,
                        false);
    }
    p->drawImage(r.topLeft(), image);
}

namespace
{

// The separator: frame 2 of the MenuItem bitmap, its lowest rows when the
// item is lower than the bitmap, caps kept and the middle stretched.
void drawSeparator(QPainter* p, const QRect& r, const TSkinItemObject& e)
{
    const Rect f = SkinFrameRect(e.Bitmap, ClampFrame(2, e.Frame), e.Frame, false);
    const int rows = std::min(f.height(), r.height());
    const Rect source{f.left, f.bottom - rows, f.right, f.bottom};
    QImage image = gdi::makeBitmap(r.width(), r.height());
    image.fill(gdi::toQColor(kSkinTransparent));
    {
        Canvas c(image);
        const int left = std::min(e.LeftWidth, r.width());
        const int right = std::min(e.RightWidth, r.width() - left);
        const int top = (r.height() - rows) / 2;
        c.stretchBlt({0, top, left, top + rows}, e.Bitmap,
                     {source.left, source.top, source.left + left, source.bottom});
        c.stretchBlt({left, top, r.width() - right, top + rows}, e.Bitmap,
                     {source.left + e.LeftWidth, source.top, source.right - e.RightWidth, source.bottom});
        c.stretchBlt({r.width() - right, top, r.width(), top + rows}, e.Bitmap,
                     {source.right - right, source.top, source.right, source.bottom});
    }
    p->drawImage(r.topLeft(), MagentaToAlpha(image));
}

void drawCheck(QPainter* p, const QRect& box, const QColor& c)
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(QPen(c, 2));
    const QPoint o = box.center() - QPoint(4, 1);
    p->drawPolyline(QPolygon({o + QPoint(0, 0), o + QPoint(3, 3), o + QPoint(8, -3)}));
    p->restore();
}

} // namespace

void TSkinMenuStyle::drawControl(ControlElement ce, const QStyleOption* opt, QPainter* p,
                                 const QWidget* w) const
{
    if (ce == CE_MenuEmptyArea)
        return;
    const auto* mi = qstyleoption_cast<const QStyleOptionMenuItem*>(opt);
    if (ce != CE_MenuItem || !mi) {
        QProxyStyle::drawControl(ce, opt, p, w);
        return;
    }
    const TSkinModel& m = data_->model();
    const TSkinItemObject* e = m.MenuItem.get();
    const QRect r = mi->rect;
    if (mi->menuItemType == QStyleOptionMenuItem::Separator) {
        if (e && !e->Bitmap.isNull()) {
            drawSeparator(p, r, *e);
        } else {
            QImage image = gdi::makeBitmap(r.width(), 2);
            Canvas c(image);
            Rect edge{0, 0, r.width(), 2};
            gdi::DrawEdge(c, edge, gdi::EDGE_ETCHED, gdi::BF_TOP);
            p->drawImage(r.left(), r.top() + 4, image);
        }
        return;
    }
    const bool selected = mi->state & State_Selected;
    const bool enabled = mi->state & State_Enabled;
    if (e && !e->Bitmap.isNull()) {
        QImage image = gdi::makeBitmap(r.width(), r.height());
        image.fill(gdi::toQColor(kSkinTransparent));
        {
            Canvas c(image);
            DrawSkinElement(c, {0, 0, r.width(), r.height()}, e->Bitmap, e->margins(), selected ? 4 : 1, 5,
                            false, e->Tile != 0, false);
        }
        p->drawImage(r.topLeft(), e->Trans == 1 ? MagentaToAlpha(image) : image);
    } else {
        p->fillRect(r, skinColour(data_, selected ? scHilight : scMenu));
    }
    // Content: glyph box, caption, shortcut.
    const int left = e ? e->LeftWidth : 0;
    const int glyph = std::max(kGlyph, mi->maxIconWidth);
    const QRect box(r.left() + 1 + left, r.top() + (r.height() - glyph) / 2, glyph, glyph);
    QColor text = skinColour(data_, selected ? scHilightText : scMenuText);
    if (!enabled) {
        text = m.Colors[scButtonShadow] == m.Colors[scMenuText] ? gdi::toQColor(gdi::clBtnShadow)
                                                                : skinColour(data_, scButtonShadow);
    }
    if (!mi->icon.isNull()) {
        if (mi->checked) {
            QImage image = gdi::makeBitmap(box.width(), box.height());
            image.fill(gdi::toQColor(gdi::clBtnHighlight));
            Canvas c(image);
            Rect local{0, 0, box.width(), box.height()};
            gdi::DrawEdge(c, local, gdi::BDR_SUNKENOUTER, gdi::BF_RECT);
            p->drawImage(box.topLeft(), image);
        }
        const QPixmap pm = mi->icon.pixmap(kGlyph, kGlyph, enabled ? QIcon::Normal : QIcon::Disabled);
        p->drawPixmap(box.left() + (box.width() - pm.width()) / 2,
                      box.top() + (box.height() - pm.height()) / 2, pm);
    } else if (mi->checked) {
        drawCheck(p, box, enabled ? text : gdi::toQColor(gdi::clBtnShadow));
    }
    QFont font = mi->font;
    font.setBold(mi->menuItemType == QStyleOptionMenuItem::DefaultItem);
    p->save();
    p->setFont(font);
    p->setPen(text);
    const QRect textRect(box.right() + 1 + 3, r.top(), r.right() - 1 - (box.right() + 1 + 3), r.height());
    QString caption = mi->text;
    QString shortcut;
    if (const qsizetype tab = caption.indexOf(QLatin1Char('\t')); tab >= 0) {
        shortcut = caption.mid(tab + 1);
        caption = caption.left(tab);
    }
    if (caption.isEmpty() || caption == QLatin1String("&"))
        caption += QLatin1Char(' ');
    p->drawText(textRect,
                Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic |
                    Qt::TextExpandTabs,
                caption);
    if (!shortcut.isEmpty())
        p->drawText(QRect(textRect.left(), r.top(), r.right() - 11 - textRect.left(), r.height()),
                    Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, shortcut);
    if (mi->menuItemType == QStyleOptionMenuItem::SubMenu) {
        const int cx = r.right() - 8;
        const int cy = r.center().y();
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(Qt::NoPen);
        p->setBrush(text);
        p->drawPolygon(QPolygon({QPoint(cx - 3, cy - 4), QPoint(cx + 1, cy), QPoint(cx - 3, cy + 4)}));
    }
    p->restore();
}

QSize TSkinMenuStyle::sizeFromContents(ContentsType ct, const QStyleOption* opt, const QSize& size,
                                       const QWidget* w) const
{
    const auto* mi = qstyleoption_cast<const QStyleOptionMenuItem*>(opt);
    if (ct != CT_MenuItem || !mi)
        return QProxyStyle::sizeFromContents(ct, opt, size, w);
    const int left = data_->model().MenuItem ? data_->model().MenuItem->LeftWidth : 0;
    if (mi->menuItemType == QStyleOptionMenuItem::Separator)
        return {size.width(), 8};
    const int glyph = std::max(kGlyph, mi->maxIconWidth);
    int width = 1 + glyph + 3 + size.width() + 1;
    if (mi->text.contains(QLatin1Char('\t')))
        width += kShortcutGap;
    const int height = std::max(glyph + 2, size.height() + 6);
    return {width + MenuItemExtraWidth(left, hasImages(w), !mainMenu_), height};
}

int TSkinMenuStyle::pixelMetric(PixelMetric pm, const QStyleOption* opt, const QWidget* w) const
{
    switch (pm) {
    case PM_MenuPanelWidth:
        return kPopupFrame;
    case PM_MenuHMargin:
    case PM_MenuVMargin:
    case PM_MenuDesktopFrameWidth:
        return 0;
    default:
        return QProxyStyle::pixelMetric(pm, opt, w);
    }
}

int TSkinMenuStyle::styleHint(StyleHint sh, const QStyleOption* opt, const QWidget* w,
                              QStyleHintReturn* ret) const
{
    if (sh == SH_Menu_Mask)
        return 0;
    return QProxyStyle::styleHint(sh, opt, w, ret);
}

TSkinnedPopMenu::TSkinnedPopMenu(QMenu* menu, TSkinSet* data, bool mainMenu)
    : menu_(menu), style_(std::make_unique<TSkinMenuStyle>(data, mainMenu))
{
    if (menu->style() != QApplication::style())
        savedStyle_ = menu->style();
    menu->setStyle(style_.get());
    if (menu->isVisible())
        menu->resize(menu->sizeHint());
}

TSkinnedPopMenu::~TSkinnedPopMenu()
{
    Detach();
}

void TSkinnedPopMenu::Detach()
{
    if (menu_ && menu_->style() == style_.get())
        menu_->setStyle(savedStyle_);
    menu_ = nullptr;
}

void TSkinnedPopMenu::ApplySkinChange()
{
    if (menu_)
        menu_->update();
}

std::unique_ptr<TSkinner> CreatePopupSkinner(QWidget* menu, TSkinSet* data)
{
    auto* m = qobject_cast<QMenu*>(menu);
    const QVariant tag = menu ? menu->property("Tag") : QVariant();
    if (!m || (tag.isValid() && tag.toInt() == data->DisableTag()))
        return nullptr;
    const TSkinManager* manager = SkinManager();
    return std::make_unique<TSkinnedPopMenu>(m, data, manager && manager->popupKind() == 1);
}

} // namespace skin
