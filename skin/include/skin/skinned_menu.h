#pragma once
// Menu bar and popup-menu skinning. A skinned window's menu bar is hidden
// and drawn by TSkinnedMenu in the frame below the caption; its items open
// their drop-downs, and the arrow keys and the mouse move between bar items
// while one is open (wrapping round at the ends). Every popup menu of a
// skinned window is drawn from the skin's MenuBackground and MenuItem
// elements by TSkinnedPopMenu, through a style of its own on the menu.
#include "skin/guarded.h"
#include "skin/skin_set.h"
#include "skin/skinned_form.h"

#include <QAction>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QProxyStyle>

#include <memory>

namespace skin
{

class TSkinnedMenu;

// The extra width of a menu item over its own measure: the MenuItem
// element's left margin + 10 (+25 without images) for the main menu's
// drop-downs, + 12 (+23 without images) for popup menus.
[[nodiscard]] int MenuItemExtraWidth(int itemLeftMargin, bool hasImages, bool popupMenu);
// A system-menu item: text + 26 + the left margin wide; the text height + 4,
// or 8 for a separator.
[[nodiscard]] QSize SystemMenuItemSize(QSize text, int itemLeftMargin, bool separator);
// The x where the first bar item starts within the bar: 6 in, or after the
// menu-bar element's margin (left + 4, right-to-left: right + 8), or 12 when
// the bar is narrower than that.
[[nodiscard]] int FirstBarItemOffset(const TSkinItemObject* menuBar, int barWidth, bool rightToLeft);
// The items' rectangles: each caption's width + 10 (0 for an empty caption),
// the bar's height - 1, one after the other from the first offset (from the
// right end for right-to-left bars); invisible items get an empty rectangle.
[[nodiscard]] QList<Rect> LayoutBarItems(const Rect& bar, const QList<int>& captionWidths,
                                         const QList<bool>& visible, int firstOffset, bool rightToLeft);
// The bar item the Left (step -1) or Right (step +1) key moves to, wrapping
// round at the ends and passing over unusable items; -1 when none is usable.
[[nodiscard]] int NextBarItem(const QList<bool>& usable, int current, int step);
// The accelerator of a caption ("&Fichier": 'f'), or a null character.
[[nodiscard]] QChar AcceleratorOf(const QString& caption);
// The caption as shown: single ampersands dropped, doubled ones kept once.
[[nodiscard]] QString StripAccelerator(const QString& caption);

class TMenuBtn : public TNCObject
{
public:
    TMenuBtn(TSkinnedForm* form, TSkinnedMenu* bar, int index) : TNCObject(form), bar(bar), index(index) {}

    TSkinnedMenu* bar;
    int index;
    QString caption;
    int command = 0;
    TGuarded<QMenu> submenu;
    QPointer<QAction> action;
};

class TSkinnedMenu
{
public:
    TSkinnedMenu(TSkinnedForm* form, QMenuBar* menu);
    ~TSkinnedMenu();

    // Items from the window's menu bar, which is hidden meanwhile.
    void BuildItems();
    void ReloadItems();
    // The window's menu bar was replaced: the items of the new one.
    void SetMenu(QMenuBar* menu);
    void LayoutItems();
    // Lays out and paints the bar into the canvas at the bar rectangle.
    void Paint(platform::gdi::Canvas& c, const Rect& bar);
    [[nodiscard]] TMenuBtn* ItemAtPoint(QPoint p) const;
    [[nodiscard]] TMenuBtn* FindAccelItem(QChar c) const;
    // Opens an item's drop-down below it; returns when it has closed
    // (false for an item without one, which only sends its command).
    bool OpenMenuItem(TMenuBtn* item);
    // Gives the window its menu bar back.
    void RestoreMenu();

    [[nodiscard]] const std::vector<std::unique_ptr<TMenuBtn>>& items() const { return items_; }
    [[nodiscard]] Rect barRect() const { return bar_; }
    [[nodiscard]] QMenuBar* menu() const { return menu_; }
    [[nodiscard]] int openIndex() const { return openIndex_; }
    [[nodiscard]] QMenu* openMenu() const { return openMenu_; }
    [[nodiscard]] bool rightToLeft() const;

private:
    friend class TMenuTracker;
    TSkinnedForm* form_;
    TGuarded<QMenuBar> menu_;
    bool wasVisible_ = false;
    std::vector<std::unique_ptr<TMenuBtn>> items_;
    Rect bar_;
    int openIndex_ = -1;
    TGuarded<QMenu> openMenu_;
    int switchTo_ = -1;
};

// Draws menus from the skin: the panel from MenuBackground, items from
// MenuItem (frame 1 normal, 4 selected, separators from frame 2).
class TSkinMenuStyle : public QProxyStyle
{
    Q_OBJECT
public:
    TSkinMenuStyle(TSkinSet* data, bool mainMenu);

    void drawPrimitive(PrimitiveElement pe, const QStyleOption* opt, QPainter* p,
                       const QWidget* w = nullptr) const override;
    void drawControl(ControlElement ce, const QStyleOption* opt, QPainter* p,
                     const QWidget* w = nullptr) const override;
    QSize sizeFromContents(ContentsType ct, const QStyleOption* opt, const QSize& size,
                           const QWidget* w = nullptr) const override;
    int pixelMetric(PixelMetric pm, const QStyleOption* opt = nullptr,
                    const QWidget* w = nullptr) const override;
    int styleHint(StyleHint sh, const QStyleOption* opt = nullptr, const QWidget* w = nullptr,
                  QStyleHintReturn* ret = nullptr) const override;

private:
    QPointer<TSkinSet> data_; // without it the menus are drawn plain
    bool mainMenu_;
};

// The skinner of one popup menu window.
class TSkinnedPopMenu : public TSkinner
{
public:
    TSkinnedPopMenu(QMenu* menu, TSkinSet* data, bool mainMenu);
    ~TSkinnedPopMenu() override;
    void Restore() override { Detach(); }
    void ApplySkinChange() override;
    [[nodiscard]] bool IsDead() const override { return !menu_; }
    void Detach();

    [[nodiscard]] QMenu* menu() const { return menu_; }

private:
    TGuarded<QMenu> menu_;
    std::unique_ptr<TSkinMenuStyle> style_;
    QStyle* savedStyle_ = nullptr;
};

// Creates the popup skinner the manager attaches (its default factory).
[[nodiscard]] std::unique_ptr<TSkinner> CreatePopupSkinner(QWidget* menu, TSkinSet* data);

} // namespace skin
