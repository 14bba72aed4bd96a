// Check groups: Value as a bit mask, item-by-item get and set with their
// events, the item count limit, the layout of items in columns and focus.
#include "controls/ctl_check_group.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

// A group of n items ("0", "1", ...) that records its events in order.
struct Recorded {
    TCTLCheckGroup group;
    std::vector<std::string> events;

    // The handlers check that the sender is the group and not one of its buttons. They log a
    // change together with its item index.
    explicit Recorded(int n, int columns = 1)
    {
        QStringList items;
        for (int i = 0; i < n; ++i)
            items << QString::number(i);
        group.SetColumns(columns);
        group.SetItems(items);
        group.OnClick = [this](QObject* sender) {
            EXPECT_EQ(sender, &group);
            events.push_back("click");
        };
        group.OnChange = [this](QObject* sender, int index) {
            EXPECT_EQ(sender, &group);
            events.push_back("change " + std::to_string(index));
        };
    }

    // The states of all buttons in index order, for comparison with the expected vectors.
    [[nodiscard]] std::vector<bool> checks() const
    {
        std::vector<bool> out;
        for (int i = 0; i < group.ButtonCount(); ++i)
            out.push_back(group.GetItemChecked(i));
        return out;
    }
};

} // namespace

TEST(CheckGroup, ValueWritesTheButtonsWithoutEvents)
{
    const struct {
        int value;
        std::vector<bool> checks;
        int stored;
    } cases[] = {
        {6, {false, true, true, false}, 6},
        {-1, {false, false, false, false}, -1},
        {15, {true, true, true, true}, 15},
        {16, {false, false, false, false}, 16}, // a bit past the items
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        Recorded r(4);
        // Each case starts with all four boxes checked, so clearing is tested as well as setting.
        r.group.SetValue(15);
        r.group.SetValue(c.value);
        EXPECT_EQ(r.checks(), c.checks);
        EXPECT_EQ(r.group.Value(), c.stored);
        EXPECT_TRUE(r.events.empty());
    }
}

TEST(CheckGroup, SettingItemsFiresClickThenChangeForEach)
{
    Recorded r(4);
    r.group.SetItemChecked(0, true);
    r.group.SetItemChecked(2, true);
    // Bits 0 and 2 make 1 + 4 = 5.
    EXPECT_EQ(r.group.Value(), 5);
    // Each item set fires a click, then a change that carries the item's index.
    EXPECT_EQ(r.events, (std::vector<std::string>{"click", "change 0", "click", "change 2"}));

    // The same state again changes nothing and fires nothing.
    r.events.clear();
    r.group.SetItemChecked(2, true);
    EXPECT_TRUE(r.events.empty());
    r.group.SetItemChecked(0, false);
    EXPECT_EQ(r.group.Value(), 4);
    EXPECT_EQ(r.events, (std::vector<std::string>{"click", "change 0"}));
}

TEST(CheckGroup, QtSignalsFollowTheEvents)
{
    Recorded r(3);
    std::vector<std::string> signals_;
    // The clicked and changed(int) signals come in the same order as the callbacks.
    QObject::connect(&r.group, &TCTLCheckGroup::clicked, [&] { signals_.push_back("clicked"); });
    QObject::connect(&r.group, &TCTLCheckGroup::changed,
                     [&](int i) { signals_.push_back("changed " + std::to_string(i)); });
    r.group.SetItemChecked(1, true);
    EXPECT_EQ(signals_, (std::vector<std::string>{"clicked", "changed 1"}));
}

TEST(CheckGroup, IndexesOutsideTheButtonsAreIgnored)
{
    Recorded r(4);
    r.group.SetValue(15);
    // 4 is one past the last button, and -1 and 15 are also outside. A set does nothing and a get
    // returns false.
    for (const int index : {15, 4, -1}) {
        SCOPED_TRACE(index);
        r.group.SetItemChecked(index, false);
        EXPECT_FALSE(r.group.GetItemChecked(index));
        EXPECT_EQ(r.group.Value(), 15);
    }
    EXPECT_TRUE(r.events.empty());
}

TEST(CheckGroup, ChangesInsideAnUpdateFireOneChangeAtTheEnd)
{
    Recorded r(3);
    r.group.BeginUpdate();
    r.group.SetItemChecked(0, true);
    r.group.SetItemChecked(1, true);
    // Inside an update, clicks still fire item by item, but the changes are held back.
    EXPECT_EQ(r.events, (std::vector<std::string>{"click", "click"}));
    r.group.EndUpdate(true);
    // EndUpdate(true) fires a single change with index -1 instead of one per item. The Value of 3
    // is bits 0 and 1.
    EXPECT_EQ(r.events.back(), "change -1");
    EXPECT_EQ(r.group.Value(), 3);
}

TEST(CheckGroup, IgnoreValueKeepsZeroAndFiresChangeWithoutClick)
{
    Recorded r(3);
    r.group.SetValue(3);
    r.group.SetIgnoreValue(true);
    // With IgnoreValue, Value reads 0 whatever was set before or after.
    EXPECT_EQ(r.group.Value(), 0);
    // Item 2 was unchecked under the earlier value 3 (bits 0 and 1), so this click checks it. Only
    // a change is logged, with no click event.
    r.group.Button(2)->Click();
    EXPECT_TRUE(r.group.GetItemChecked(2));
    EXPECT_EQ(r.group.Value(), 0);
    EXPECT_EQ(r.events, (std::vector<std::string>{"change 2"}));
    r.group.SetValue(7);
    EXPECT_EQ(r.group.Value(), 0);
}

TEST(CheckGroup, ReadOnlyGroupRefusesClicksOnItsButtons)
{
    Recorded r(2);
    r.group.SetReadOnly(true);
    // Read-only refuses clicks on the buttons and fires nothing. SetItemChecked still works, as
    // the next lines show.
    r.group.Button(0)->Click();
    EXPECT_FALSE(r.group.GetItemChecked(0));
    EXPECT_TRUE(r.events.empty());
    // Code still sets the items.
    r.group.SetItemChecked(0, true);
    EXPECT_EQ(r.group.Value(), 1);
}

TEST(CheckGroup, ThirtyTwoItemsAreRefusedAndIndexesStayWithinTheButtons)
{
    QStringList items;
    for (int i = 0; i < 31; ++i)
        items << QStringLiteral("item %1").arg(i);
    Recorded r(0);
    r.group.SetItems(items);
    EXPECT_EQ(r.group.ButtonCount(), 31);
    r.group.SetItemChecked(30, true);
    // Item 30 is the highest bit an int mask can hold with 31 items.
    EXPECT_EQ(r.group.Value(), 1 << 30);

    items << QStringLiteral("item 31");
    try {
        // A 32nd item throws ECTLListError. The string list keeps all 32 lines, but the buttons
        // stay at 31, so index 31 is out of range below.
        r.group.SetItems(items);
        FAIL() << "no exception for a 32nd item";
    } catch (const ECTLListError& e) {
        EXPECT_STREQ(e.what(), "Compte de liste hors limites (32)");
    }
    // The list keeps its new line; the buttons stay as they were.
    EXPECT_EQ(r.group.Items().size(), 32);
    EXPECT_EQ(r.group.ButtonCount(), 31);
    r.events.clear();
    r.group.SetItemChecked(31, true);
    EXPECT_FALSE(r.group.GetItemChecked(31));
    EXPECT_EQ(r.group.Value(), 1 << 30);
    EXPECT_TRUE(r.events.empty());
    // -1 clears every box, as in the Value table.
    r.group.SetValue(-1);
    EXPECT_FALSE(r.group.GetItemChecked(30));

    // With IgnoreValue the group holds any number of items.
    r.group.SetIgnoreValue(true);
    // IgnoreValue lifts the 31-item limit, because no mask has to hold the items.
    r.group.SetItems(items);
    EXPECT_EQ(r.group.ButtonCount(), 32);
}

TEST(CheckGroup, ColumnsStayWithinOneToThirtyTwo)
{
    // Counts below 1 become 1 and counts above 32 become 32.
    const std::pair<int, int> cases[] = {{0, 1}, {-5, 1}, {1, 1}, {2, 2}, {32, 32}, {40, 32}};
    for (const auto& [given, kept] : cases) {
        TCTLCheckGroup g;
        g.SetColumns(given);
        EXPECT_EQ(g.Columns(), kept) << given;
    }
}

TEST(CheckGroup, ItemsAreLaidOutColumnByColumn)
{
    const struct {
        const char* name;
        int items, columns, itemHeight;
        QString caption;
        // An item height of -1 makes the rows share the height. Items fill the left column first:
        // with 2 columns, items 0 and 1 sit at x 7 and items 2 and 3 at x 93 (7 + 86). Three items
        // still take 2 rows, so item 2 starts the second column. A fixed height of 20 stacks rows
        // at y 4 and 24.
        std::vector<QRect> bounds;
    } cases[] = {
        {"empty caption, 2 columns",
         4,
         2,
         -1,
         {},
         {{7, 4, 86, 48}, {7, 52, 86, 48}, {93, 4, 86, 48}, {93, 52, 86, 48}}},
        {"3 items in 2 columns", 3, 2, -1, {}, {{7, 4, 86, 48}, {7, 52, 86, 48}, {93, 4, 86, 48}}},
        {"fixed item height", 2, 1, 20, {}, {{7, 4, 174, 20}, {7, 24, 174, 20}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Recorded r(c.items, c.columns);
        r.group.SetCaption(c.caption);
        r.group.SetItemHeight(c.itemHeight);
        // The default group size is 185 x 105.
        ASSERT_EQ(r.group.size(), QSize(185, 105));
        for (int i = 0; i < c.items; ++i) {
            EXPECT_EQ(r.group.Button(i)->geometry(), c.bounds[static_cast<size_t>(i)]) << i;
            EXPECT_FALSE(r.group.Button(i)->isHidden());
        }
    }
}

TEST(CheckGroup, ACaptionPushesTheRowsBelowIt)
{
    Recorded r(4, 2);
    r.group.SetCaption(QStringLiteral("Configuration"));
    const int h = r.group.CaptionHeight();
    ASSERT_GT(h, 2);
    // The rows share the height under the caption band.
    const int inner = 105 - 2 - h - 2;
    const int rowHeight = (inner - 2) / 2;
    EXPECT_EQ(r.group.Button(0)->geometry(), QRect(7, h + 2 + (rowHeight % 2) / 2, 86, rowHeight));
    EXPECT_EQ(r.group.Button(1)->y() - r.group.Button(0)->y(), rowHeight);
}

TEST(CheckGroup, ItemChangesRecreateOrFreeButtonsFromTheEnd)
{
    Recorded r(4);
    TCTLCheckGroupButton* first = r.group.Button(0);
    r.group.SetValue(9);
    r.group.SetItems({QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_EQ(r.group.ButtonCount(), 2);
    // Shrinking the list keeps the first buttons and only renames them; buttons are freed from the
    // end.
    EXPECT_EQ(r.group.Button(0), first);
    EXPECT_EQ(r.group.Button(0)->Caption(), QStringLiteral("a"));
    // Value is applied again to what is left.
    EXPECT_TRUE(r.group.GetItemChecked(0));
    EXPECT_FALSE(r.group.GetItemChecked(1));
}

TEST(CheckGroup, AfterLoadingEveryBoxFollowsTheStoredValue)
{
    for (const int stored : {-1, 10}) {
        TCTLCheckGroup g;
        g.BeginRead();
        g.SetItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")});
        g.SetValue(stored);
        // While reading, the items and value are only stored; no buttons exist until EndRead.
        EXPECT_EQ(g.ButtonCount(), 0);
        g.EndRead();
        ASSERT_EQ(g.ButtonCount(), 4);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(g.GetItemChecked(i), stored > 0 && (stored >> i) & 1) << stored << " " << i;
    }
}

TEST(CheckGroup, DisablingTheGroupDisablesItsButtons)
{
    Recorded r(2);
    r.group.setEnabled(false);
    EXPECT_FALSE(r.group.Button(0)->isEnabled());
    // A disabled checked box shows the checked inactive glyph.
    r.group.SetItemChecked(1, true);
    // Index 3 is the checked, disabled cell of the check box glyph table.
    EXPECT_EQ(r.group.Button(1)->GlyphIndex(), 3);
    r.group.setEnabled(true);
    EXPECT_TRUE(r.group.Button(0)->isEnabled());
}

TEST(CheckGroup, FocusEntersTheFirstButtonExceptWhenTabbingBackwards)
{
    QWidget form;
    auto* before = new QWidget(&form);
    before->setFocusPolicy(Qt::StrongFocus);
    auto* group = new TCTLCheckGroup(&form);
    group->SetTabStop(true);
    group->SetItems({QStringLiteral("a"), QStringLiteral("b")});
    auto* after = new QWidget(&form);
    after->setFocusPolicy(Qt::StrongFocus);
    // The tab chain runs before, group, button 0, button 1, after, so the group sits between its
    // neighbour and its own buttons.
    QWidget::setTabOrder(before, group);
    QWidget::setTabOrder(group, group->Button(0));
    QWidget::setTabOrder(group->Button(0), group->Button(1));
    QWidget::setTabOrder(group->Button(1), after);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

    group->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), group->Button(0));

    after->setFocus();
    // When tabbing backwards, the group passes the focus on to the widget before it instead of to
    // its first button.
    group->setFocus(Qt::BacktabFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), before);
}

TEST(CheckGroup, AutoSizeFitsTheRowsOfAFixedHeight)
{
    Recorded r(3);
    r.group.SetAutoSize(true);
    // With shared rows there is nothing to fit, so the height stays at 105.
    EXPECT_EQ(r.group.height(), 105); // rows share the height: nothing to fit
    r.group.SetItemHeight(20);
    // Each fixed row takes 20 + 1 pixels, plus a 2-pixel border top and bottom: 4 + 63 = 67.
    EXPECT_EQ(r.group.height(), 2 * 2 + 3 * 21);
    r.group.SetCaption(QStringLiteral("Cartes"));
    // The caption height replaces the top border.
    EXPECT_EQ(r.group.height(), r.group.CaptionHeight() + 2 + 3 * 21);
}
