/*
 * Tests the skinned menu code in two layers. Pure layout and key rules are checked against tables
 * of expected numbers. A fixture then skins a real main window whose menu bar holds four drop-down
 * menus and one plain command. Its tests open bar items through the skinned bar, drive the
 * drop-downs with keys sent from a timer, and check that popups take the skin's menu style and
 * give it back when hidden or unskinned.
 */
#include "skin/skin_draw.h"
#include "skin/skin_manager.h"
#include "skin/skin_set.h"
#include "skin/skinned_form.h"
#include "skin/skinned_menu.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <limits>

using namespace skin;

// MenuItemExtraWidth is expected to add 35 to the margin without images and 10 with images, plus 2
// more for a popup: margin 3 with images in a popup gives 3 + 10 + 2 = 15.
TEST(MenuRules, ItemWidthsOverTheirOwnMeasure)
{
    struct Case {
        int margin;
        bool images;
        bool popup;
        int extra;
    };
    const Case cases[] = {
        {0, false, false, 35}, {0, true, false, 10}, {3, false, false, 38}, {3, true, false, 13},
        {0, false, true, 35},  {0, true, true, 12},  {3, false, true, 38},  {3, true, true, 15},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MenuItemExtraWidth(c.margin, c.images, c.popup), c.extra)
            << c.margin << " images " << c.images << " popup " << c.popup;
    // SystemMenuItemSize is pinned at two fixed points only, one of them with a zero content
    // width.
    EXPECT_EQ(SystemMenuItemSize({50, 14}, 3, false), QSize(79, 18));
    EXPECT_EQ(SystemMenuItemSize({0, 14}, 0, true), QSize(26, 8));
}

TEST(MenuRules, FirstBarItemOffset)
{
    // LeftWidth 8 and RightWidth 5 are expected to give an offset of 12 left to right and 13 right
    // to left on a wide bar.
    TSkinItemObject element;
    element.LeftWidth = 8;
    element.RightWidth = 5;
    // Widths at int max must not overflow into a wild offset. The table expects 12 for them, as it
    // does for bars 10 or 12 wide, which are too narrow to hold the element.
    TSkinItemObject huge;
    huge.LeftWidth = std::numeric_limits<int>::max();
    huge.RightWidth = std::numeric_limits<int>::max();
    struct Case {
        const TSkinItemObject* e;
        int barWidth;
        bool rtl;
        int offset;
    };
    // With no element the offset is 6 in both directions.
    const Case cases[] = {
        {nullptr, 300, false, 6},  {nullptr, 300, true, 6},   {&element, 300, false, 12},
        {&element, 300, true, 13}, {&element, 10, false, 12}, {&element, 12, true, 12},
        {&huge, 300, false, 12},   {&huge, 300, true, 12},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FirstBarItemOffset(c.e, c.barWidth, c.rtl), c.offset)
            << (c.e ? "element" : "none") << " bar " << c.barWidth << " rtl " << c.rtl;
}

TEST(MenuRules, BarItemsAreTheirCaptionPlusTenSideBySide)
{
    // Left to right, the first item starts at the bar's left plus the offset, 4 + 6 = 10, and each
    // usable item is its caption width plus 10 wide: 40 gives 10..60 and 30 gives 60..100. A zero
    // caption gives a zero-width rect at 60, and an unusable item gives an empty Rect. Every
    // bottom is the bar's bottom minus one, 47.
    const Rect bar{4, 28, 396, 48};
    const QList<Rect> ltr = LayoutBarItems(bar, {40, 0, 30, 20}, {true, true, true, false}, 6, false);
    const QList<Rect> expected = {{10, 28, 60, 47}, {60, 28, 60, 47}, {60, 28, 100, 47}, {}};
    EXPECT_EQ(ltr, expected);
    // Right to left, the first item ends at 396 - 6 = 390 and runs back 40 + 10 = 50 to 340. The
    // next item ends there and spans 30 + 10 = 40, down to 300.
    const QList<Rect> rtl = LayoutBarItems(bar, {40, 30}, {true, true}, 6, true);
    const QList<Rect> mirrored = {{340, 28, 390, 47}, {300, 28, 340, 47}};
    EXPECT_EQ(rtl, mirrored);
}

TEST(MenuRules, ArrowKeysWrapRoundTheBar)
{
    const QList<bool> all = {true, true, true, true, true};
    // Only indexes 1 and 3 can be chosen. From 3 a step of +1 skips 4 and 0 to reach 1, and from 1
    // a step of -1 skips 0 and 4 to reach 3.
    const QList<bool> gaps = {false, true, false, true, false};
    struct Case {
        const QList<bool>* usable;
        int current;
        int step;
        int next;
    };
    const QList<bool> none = {false, false};
    const QList<bool> empty;
    // A current of -1 stands before the first item, so +1 gives 0 and -1 gives the last. A list
    // with nothing usable, or with no items, gives -1.
    const Case cases[] = {
        {&all, 1, +1, 2},  {&all, 4, +1, 0},   {&all, 0, -1, 4},    {&all, 3, -1, 2},
        {&gaps, 3, +1, 1}, {&gaps, 1, -1, 3},  {&gaps, 1, +1, 3},   {&all, -1, +1, 0},
        {&all, -1, -1, 4}, {&none, 0, +1, -1}, {&empty, 0, -1, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NextBarItem(*c.usable, c.current, c.step), c.next) << c.current << " step " << c.step;
}

TEST(MenuRules, Accelerators)
{
    // A doubled ampersand is a literal one and marks nothing. A trailing ampersand marks nothing
    // and is dropped. The accelerator comes back in lower case.
    const std::tuple<const char*, char, const char*> cases[] = {
        {"&Fichier", 'f', "Fichier"},      {"Ou&tils", 't', "Outils"}, {"R&&D", '\0', "R&D"},
        {"A&&B &Carte", 'c', "A&B Carte"}, {"Aide", '\0', "Aide"},     {"Fin&", '\0', "Fin"},
    };
    for (const auto& [caption, accel, shown] : cases) {
        EXPECT_EQ(AcceleratorOf(QString::fromLatin1(caption)), QChar::fromLatin1(accel)) << caption;
        EXPECT_EQ(StripAccelerator(QString::fromLatin1(caption)), QString::fromLatin1(shown)) << caption;
    }
}

namespace
{

// Builds a skinned window for each test. SetUp fails the test at once if the stored skin is empty
// or the window gets no skinned form or bar.
class SkinnedMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The set is created with owner_ passed as its owner.
        set_ = CreateSkinSet1(&owner_, StoredSkinFile());
        ASSERT_FALSE(set_->NoSkin());
        manager_ = SkinManager();
        manager_->setActive(true);
        window_ = std::make_unique<QMainWindow>();
        window_->setWindowTitle(QStringLiteral("Menus"));
        QMenuBar* bar = window_->menuBar();
        // Bar order is Fichier, Lecteur, Commande, Outils, Aide, so index 2 is the plain command
        // and index 4 the last item.
        for (const char* name : {"&Fichier", "&Lecteur"})
            bar->addMenu(QString::fromLatin1(name))->addAction(QStringLiteral("Un"));
        command_ = bar->addAction(QStringLiteral("&Commande")); // no drop-down
        for (const char* name : {"&Outils", "A&ide"})
            bar->addMenu(QString::fromLatin1(name))->addAction(QStringLiteral("Un"));
        window_->setCentralWidget(new QLabel(QStringLiteral("client")));
        window_->resize(400, 200);
        window_->show();
        QApplication::setActiveWindow(window_.get());
        QApplication::processEvents();
        QApplication::processEvents();
        // The form is looked up only after the window has shown and pending events have run. The
        // cast yields null, and fails the ASSERT, if the manager returned another kind of form.
        form_ = dynamic_cast<TSkinnedForm*>(manager_->FindSkinForm(window_.get()));
        ASSERT_NE(form_, nullptr);
        ASSERT_NE(form_->menuBar(), nullptr);
        window_->grab(); // lays the bar out
    }
    void TearDown() override
    {
        // Unskinning and deactivating here lets the next test's SetUp start from a plain window.
        manager_->UnskinAll();
        manager_->setActive(false);
    }

    QObject owner_;
    TSkinSet* set_ = nullptr;
    TSkinManager* manager_ = nullptr;
    std::unique_ptr<QMainWindow> window_;
    TSkinnedForm* form_ = nullptr;
    QAction* command_ = nullptr;
};

// Opens a bar item and, each time a new drop-down shows, presses the next
// key in it; the indexes of the drop-downs that showed, in order.
QList<int> pressInDropDowns(TSkinnedForm* form, int first, const QList<Qt::Key>& keys, bool* opened = nullptr)
{
    TSkinnedMenu* bar = form->menuBar();
    QList<int> shown;
    // A 10 ms timer polls for the open drop-down. Its presses can only land while OpenMenuItem
    // below runs events, since nothing else runs them before the result is returned.
    QTimer driver;
    driver.setInterval(10);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        QMenu* menu = bar->openMenu();
        // Nothing is recorded until a drop-down is visible, and the drop-down recorded last is not
        // pressed twice.
        if (!menu || !menu->isVisible() || (!shown.isEmpty() && shown.last() == bar->openIndex()))
            return;
        shown.append(bar->openIndex());
        EXPECT_TRUE(form->menuTracking());
        EXPECT_EQ(menu->style()->metaObject()->className(), QByteArray("skin::TSkinMenuStyle"));
        // The n-th drop-down to show gets keys[n-1], and Escape once the keys run out. For
        // example, keys {Left, Right} from item 0 record 0, then 4, then 0 again, whose Escape
        // ends tracking.
        const qsizetype step = shown.size() - 1;
        QTest::keyClick(menu, step < keys.size() ? keys[step] : Qt::Key_Escape);
    });
    driver.start();
    // A ceiling against a hang; it goes with the driver when this returns.
    QTimer::singleShot(5000, &driver, [&] {
        if (QMenu* menu = bar->openMenu())
            menu->close();
    });
    // OpenMenuItem's result goes to opened; the command test shows it is false for an item without
    // a drop-down.
    const bool result = bar->OpenMenuItem(bar->items()[static_cast<size_t>(first)].get());
    if (opened)
        *opened = result;
    return shown;
}

} // namespace

TEST_F(SkinnedMenuTest, TheBarTakesTheMenuBarsPlace)
{
    // Once skinned, the QMenuBar is hidden and the form draws the bar inside its frame, so the
    // client area starts below the top border plus the bar height.
    EXPECT_TRUE(window_->menuBar()->isHidden());
    const TFrameBorders b = form_->borders();
    EXPECT_EQ(window_->contentsRect().top(), b.top + form_->menuBarHeight());
    const auto& items = form_->menuBar()->items();
    ASSERT_EQ(items.size(), 5u);
    const QFontMetrics fm(window_->menuBar()->font());
    // Items sit side by side from the left border plus 6. Each is its stripped caption's advance
    // plus 10 wide, as in LayoutBarItems.
    int x = b.left + 6;
    for (const auto& item : items) {
        const int w = fm.horizontalAdvance(StripAccelerator(item->caption)) + 10;
        EXPECT_EQ(item->rect, (Rect{x, b.top, x + w, b.top + form_->menuBarHeight() - 1}))
            << item->caption.toStdString();
        x += w;
    }
    EXPECT_EQ(form_->HitTest(items[1]->rect.toQRect().center()), HTMENU);
    EXPECT_EQ(form_->ObjectAt(items[1]->rect.toQRect().center()), items[1].get());
    // 'O' finds "&Outils" and 'i' finds "A&ide", so an upper-case key still matches a lower-case
    // accelerator.
    EXPECT_EQ(form_->menuBar()->FindAccelItem(QLatin1Char('O')), items[3].get());
    EXPECT_EQ(form_->menuBar()->FindAccelItem(QLatin1Char('i')), items[4].get());

    manager_->UnskinAll();
    EXPECT_FALSE(window_->menuBar()->isHidden()) << "the menu bar comes back";
}

TEST_F(SkinnedMenuTest, ItemWithoutSubmenuOnlySendsItsCommand)
{
    QSignalSpy triggered(command_, &QAction::triggered);
    // Index 2 is the "&Commande" action, which has no menu.
    TMenuBtn* command = form_->menuBar()->items()[2].get();
    EXPECT_FALSE(form_->menuBar()->OpenMenuItem(command));
    // The triggered signal is counted only after events have run.
    QApplication::processEvents();
    EXPECT_EQ(triggered.count(), 1);
    EXPECT_EQ(form_->menuBar()->openIndex(), -1);
}

TEST_F(SkinnedMenuTest, ArrowKeysMoveBetweenDropDownsAndWrapRound)
{
    // Left from the first goes round to the last, Right from there back to
    // the first.
    bool opened = false;
    EXPECT_EQ(pressInDropDowns(form_, 0, {Qt::Key_Left, Qt::Key_Right}, &opened), (QList<int>{0, 4, 0}));
    EXPECT_TRUE(opened);
    // After the last Escape, both menu tracking and the open index are cleared.
    EXPECT_FALSE(form_->menuTracking());
    EXPECT_EQ(form_->menuBar()->openIndex(), -1);
}

TEST_F(SkinnedMenuTest, PopupIsDrawnFromTheMenuItemElement)
{
    QMenu menu;
    menu.addAction(QStringLiteral("Un"));
    QAction* separator = menu.addSeparator();
    QAction* two = menu.addAction(QStringLiteral("Deux"));
    manager_->setPopupKind(0);
    menu.popup(window_->mapToGlobal(QPoint(50, 50)));
    QApplication::processEvents();
    ASSERT_TRUE(manager_->IsPopupListed(&menu)) << "the manager skins shown popups";
    EXPECT_EQ(menu.style()->metaObject()->className(), QByteArray("skin::TSkinMenuStyle"));
    menu.setActiveAction(two);
    menu.resize(menu.sizeHint());
    const QImage grab = menu.grab().toImage();
    const TSkinItemObject& item = *set_->model().MenuItem;

    const QRect sep = menu.actionGeometry(separator);
    EXPECT_EQ(sep.height(), 8);
    // The separator is 8 rows high, but only as many rows as the second of the five frames has are
    // compared.
    const int rows = std::min(8, SkinFrameRect(item.Bitmap, 2, 5, false).height());
    const Rect frame2 = SkinFrameRect(item.Bitmap, 2, 5, false);
    // The separator's rows are the lowest of the second frame.
    for (int y = 0; y < rows; ++y) {
        const QColor source = item.Bitmap.pixelColor(frame2.left + 10, frame2.bottom - rows + y);
        // Pure magenta source pixels are skipped and not compared with the grab.
        if (source == QColor(255, 0, 255))
            continue;
        EXPECT_EQ(grab.pixelColor(sep.center().x(), sep.top() + y), source) << "separator row " << y;
    }
    const QRect selected = menu.actionGeometry(two);
    // The selected row is sampled 8 pixels in and 3 above its bottom, against a point 8 in and 10
    // down in the fourth of the five frames.
    const Rect frame4 = SkinFrameRect(item.Bitmap, 4, 5, false);
    EXPECT_EQ(grab.pixelColor(selected.left() + 8, selected.bottom() - 3),
              item.Bitmap.pixelColor(frame4.left + 8, frame4.top + 10))
        << "the selected item shows the fourth frame";

    menu.hide();
    QApplication::processEvents();
    EXPECT_FALSE(manager_->IsPopupListed(&menu));
    EXPECT_EQ(menu.style(), QApplication::style()) << "the menu's own style comes back";
}

TEST_F(SkinnedMenuTest, PopupTaggedWithTheDisableTagIsLeftAlone)
{
    QMenu menu;
    // Setting the Tag property to the set's DisableTag keeps the manager from listing or restyling
    // this popup.
    menu.setProperty("Tag", set_->DisableTag());
    menu.addAction(QStringLiteral("Un"));
    manager_->setPopupKind(0);
    menu.popup(window_->mapToGlobal(QPoint(50, 50)));
    QApplication::processEvents();
    EXPECT_FALSE(manager_->IsPopupListed(&menu));
    EXPECT_EQ(menu.style(), QApplication::style());
    menu.hide();
}

TEST_F(SkinnedMenuTest, RightToLeftBarSwapsTheArrowKeys)
{
    // The skinned form goes with the unskin. The window is therefore shown again right to left,
    // and its new form is looked up afresh.
    manager_->UnskinAll();
    manager_->setActive(true);
    window_->hide();
    // The QMenuBar that skinning hid is shown again before the window is skinned anew.
    window_->menuBar()->show();
    window_->setLayoutDirection(Qt::RightToLeft);
    window_->show();
    QApplication::setActiveWindow(window_.get());
    QApplication::processEvents();
    QApplication::processEvents();
    form_ = dynamic_cast<TSkinnedForm*>(manager_->FindSkinForm(window_.get()));
    ASSERT_NE(form_, nullptr);
    window_->grab();
    ASSERT_NE(form_->menuBar(), nullptr);
    const auto& items = form_->menuBar()->items();
    EXPECT_GT(items[0]->rect.left, items[1]->rect.left) << "items run from the right end";
    // Left on a right-to-left bar is the next item.
    EXPECT_EQ(pressInDropDowns(form_, 0, {Qt::Key_Left}), (QList<int>{0, 1}));
}
