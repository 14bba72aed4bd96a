// Skinned pop-up menus: the style that draws their items and the menus it is set on.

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

// Returned as PM_MenuPanelWidth.
constexpr int kPopupFrame = 3;
// The smallest side of the glyph box in an item.
constexpr int kGlyph = 16;
// Extra width for an item whose text carries a tab-separated shortcut.
constexpr int kShortcutGap = 20;

// Magenta pixels become fully transparent.
QImage MagentaToAlpha(const QImage& source)
{
    // Converted to ARGB32 so each pixel can be read as a QRgb and given zero alpha.
    QImage image = source.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] & 0xFFFFFF) == 0xFF00FF)
                line[x] = 0;
    }
    return image;
}

// True when any action has an icon. Anything that is not a QMenu gives false, which
// MenuItemExtraWidth treats as no images and so adds the wider margin.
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

// --- popup menus -------------------------------------------------------------

TSkinMenuStyle::TSkinMenuStyle(TSkinSet* data, bool mainMenu) : data_(data), mainMenu_(mainMenu) {}

// The frame is not drawn. The panel's background bitmap is drawn into an offscreen image of the
// widget's size, or of the option's rectangle when there is no widget, tiled when Tile is nonzero.
// Without a bitmap the panel is filled with the menu colour.
void TSkinMenuStyle::drawPrimitive(PrimitiveElement pe, const QStyleOption* opt, QPainter* p,
                                   const QWidget* w) const
{
    if (pe == PE_FrameMenu)
        return; // the background carries the frame
    if (pe != PE_PanelMenu || !data_) {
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
    // Frame 2 is clamped to the frame count. Only its lowest rows are used when the item is lower:
    // a 10-row frame in an 8-high item uses its bottom 8 rows.
    const Rect f = SkinFrameRect(e.Bitmap, ClampFrame(2, e.Frame), e.Frame, false);
    const int rows = std::min(f.height(), r.height());
    const Rect source{f.left, f.bottom - rows, f.right, f.bottom};
    QImage image = gdi::makeBitmap(r.width(), r.height());
    image.fill(gdi::toQColor(kSkinTransparent));
    {
        Canvas c(image);
        // The left cap shrinks to the item width and the right cap to what remains, so together
        // they never exceed it.
        const int left = std::min(e.LeftWidth, r.width());
        const int right = std::min(e.RightWidth, r.width() - left);
        // A taller item centres the strip: 12 high with 10 rows gives top 1.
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
    // The empty area is left unpainted, so the panel background shows through.
    if (ce == CE_MenuEmptyArea)
        return;
    const auto* mi = qstyleoption_cast<const QStyleOptionMenuItem*>(opt);
    if (ce != CE_MenuItem || !mi || !data_) {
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
            // Without a skin bitmap, a 2-pixel etched line is drawn 4 pixels below the top of the
            // 8-high separator.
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
            // Frame 4 of the five frames is used for a selected item, frame 1 otherwise.
            DrawSkinElement(c, {0, 0, r.width(), r.height()}, e->Bitmap, e->margins(), selected ? 4 : 1, 5,
                            false, e->Tile != 0, false);
        }
        // Only when Trans is 1 does magenta become transparent.
        p->drawImage(r.topLeft(), e->Trans == 1 ? MagentaToAlpha(image) : image);
    } else {
        p->fillRect(r, skinColour(data_, selected ? scHilight : scMenu));
    }
    // Content: glyph box, caption, shortcut.
    const int left = e ? e->LeftWidth : 0;
    const int glyph = std::max(kGlyph, mi->maxIconWidth);
    // The glyph box is at least 16 pixels square, centred vertically, and inset by 1 plus the
    // element's left width.
    const QRect box(r.left() + 1 + left, r.top() + (r.height() - glyph) / 2, glyph, glyph);
    QColor text = skinColour(data_, selected ? scHilightText : scMenuText);
    if (!enabled) {
        // A disabled item normally uses the skin's shadow colour. When that colour equals the menu
        // text colour, the system shadow colour is used instead, so disabled text still looks
        // different.
        text = m.Colors[scButtonShadow] == m.Colors[scMenuText] ? gdi::toQColor(gdi::clBtnShadow)
                                                                : skinColour(data_, scButtonShadow);
    }
    if (!mi->icon.isNull()) {
        // A checked item with an icon gets a sunken box behind the icon instead of a check mark.
        if (mi->checked) {
            QImage image = gdi::makeBitmap(box.width(), box.height());
            image.fill(gdi::toQColor(gdi::clBtnHighlight));
            Canvas c(image);
            Rect local{0, 0, box.width(), box.height()};
            gdi::DrawEdge(c, local, gdi::BDR_SUNKENOUTER, gdi::BF_RECT);
            p->drawImage(box.topLeft(), image);
        }
        // The pixmap is requested at 16 pixels even in a larger box, and is centred in it.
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
    // The text starts 3 pixels after the glyph box and ends 1 pixel before the item's right edge.
    const QRect textRect(box.right() + 1 + 3, r.top(), r.right() - 1 - (box.right() + 1 + 3), r.height());
    QString caption = mi->text;
    QString shortcut;
    // Text after the first tab is the shortcut, drawn right-aligned and ending 11 pixels before
    // the item's right edge.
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
        // The submenu arrow is a small triangle whose tip is 7 pixels from the right edge.
        p->drawPolygon(QPolygon({QPoint(cx - 3, cy - 4), QPoint(cx + 1, cy), QPoint(cx - 3, cy + 4)}));
    }
    p->restore();
}

// Example: glyph 16, content width 60 with a tab, margin 4, pop-up kind without images:
// 1+16+3+60+1=81, plus 20 gives 101, plus 4+12+23=39 gives 140. The height is the larger of
// glyph+2 and content height+6. Separators are 8 high.
QSize TSkinMenuStyle::sizeFromContents(ContentsType ct, const QStyleOption* opt, const QSize& size,
                                       const QWidget* w) const
{
    const auto* mi = qstyleoption_cast<const QStyleOptionMenuItem*>(opt);
    if (ct != CT_MenuItem || !mi || !data_)
        return QProxyStyle::sizeFromContents(ct, opt, size, w);
    const int left = data_->model().MenuItem ? data_->model().MenuItem->LeftWidth : 0;
    if (mi->menuItemType == QStyleOptionMenuItem::Separator)
        return {size.width(), 8};
    const int glyph = std::max(kGlyph, mi->maxIconWidth);
    int width = 1 + glyph + 3 + size.width() + 1;
    if (mi->text.contains(QLatin1Char('\t')))
        width += kShortcutGap;
    const int height = std::max(glyph + 2, size.height() + 6);
    // A style built for bar drop-downs uses the bar's extra width; any other uses the pop-up's.
    return {width + MenuItemExtraWidth(left, hasImages(w), !mainMenu_), height};
}

int TSkinMenuStyle::pixelMetric(PixelMetric pm, const QStyleOption* opt, const QWidget* w) const
{
    switch (pm) {
    case PM_MenuPanelWidth:
        // The menu frame is 3 pixels, and the margins and desktop frame width are 0.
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
    // Returning 0 gives no mask, so the menu is not clipped to a shape.
    if (sh == SH_Menu_Mask)
        return 0;
    return QProxyStyle::styleHint(sh, opt, w, ret);
}

TSkinnedPopMenu::TSkinnedPopMenu(QMenu* menu, TSkinSet* data, bool mainMenu)
    : menu_(menu), style_(std::make_unique<TSkinMenuStyle>(data, mainMenu))
{
    // Only a style the menu had of its own is remembered for Detach.
    if (menu->style() != QApplication::style())
        savedStyle_ = menu->style();
    menu->setStyle(style_.get());
    // A menu already on screen is resized, because the new style changes the sizes of its items.
    if (menu->isVisible())
        menu->resize(menu->sizeHint());
}

TSkinnedPopMenu::~TSkinnedPopMenu()
{
    Detach();
}

// The saved style is put back only if this style is still set, so a style set later is kept.
// Clearing menu_ makes a second call, such as from the destructor, do nothing.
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

// Non-menus and menus whose Tag equals the skin's disable tag get no skinner. A menu created while
// the popup kind is 1, as OpenMenuItem sets before opening a drop-down, gets the bar-style widths.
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
