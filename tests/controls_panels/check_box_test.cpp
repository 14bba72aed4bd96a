// The check box: click order, read-only, the three-state cycle, keys, the
// glyph index and the built-in glyph strip.
#include "controls/ctl_button.h"

#include "../controls_gfx/pixel_probe.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace platform::gdi;
using pixel_probe::at;

namespace
{

// Holds one check box and logs its OnChange and OnClick calls in firing order, so a test can
// compare the whole sequence at once. The handlers capture this and write into this instance's
// events.
struct Recorded {
    TCTLCheckBox box;
    std::vector<std::string> events;

    Recorded()
    {
        box.OnChange = [this](QObject*) { events.push_back("change"); };
        box.OnClick = [this](QObject*) { events.push_back("click"); };
    }
};

// Distinct system colours, so every look can be told apart.
struct Colours {
    // Each role gets its own system colour, so a sampled pixel tells apart the window fill (255),
    // button face (212,208,200), ink (0), grey text (128), shadow (96) and the highlight (250).
    Colours()
    {
        setSysColorOverride(COLOR_WINDOW, RGB(255, 255, 255));
        setSysColorOverride(COLOR_BTNFACE, RGB(212, 208, 200));
        setSysColorOverride(COLOR_WINDOWTEXT, RGB(0, 0, 0));
        setSysColorOverride(COLOR_GRAYTEXT, RGB(128, 128, 128));
        setSysColorOverride(COLOR_BTNSHADOW, RGB(96, 96, 96));
        setSysColorOverride(COLOR_BTNHIGHLIGHT, RGB(250, 250, 250));
        setSysColorOverride(COLOR_3DDKSHADOW, RGB(40, 40, 40));
        setSysColorOverride(COLOR_3DLIGHT, RGB(230, 230, 230));
    }
    // Runs even when an ASSERT returns early, so the overrides never reach later tests. In each
    // test, Colours is declared before the box, so it outlives the box.
    ~Colours() { resetSysColors(); }
};

// Cell i covers columns i*size to (i+1)*size-1 and rows 0 to size-1 of the strip. For example,
// cell 2 of a 13-pixel strip scans x 26..38. It stops at the first exact match.
bool cellHas(const QImage& strip, int cell, int size, ColorRef c)
{
    for (int y = 0; y < size; ++y)
        for (int x = cell * size; x < (cell + 1) * size; ++x)
            if (at(strip, x, y) == c)
                return true;
    return false;
}

} // namespace

TEST(CheckBox, ClickChangesThenFiresOnClick)
{
    Recorded r;
    // The state changes before OnClick runs, so a click handler already sees the new state.
    r.box.Click();
    EXPECT_TRUE(r.box.Checked());
    EXPECT_EQ(r.events, (std::vector<std::string>{"change", "click"}));
}

TEST(CheckBox, ReadOnlyKeepsTheStateButStillClicks)
{
    Recorded r;
    // Read-only blocks the state change and so OnChange, but OnClick still fires.
    r.box.SetReadOnly(true);
    r.box.Click();
    EXPECT_EQ(r.box.State(), cbUnchecked);
    EXPECT_EQ(r.events, (std::vector<std::string>{"click"}));
}

TEST(CheckBox, ClicksCycleThroughTheStates)
{
    // Both modes start unchecked. Without AllowGrayed, clicks alternate checked and unchecked.
    // With it, the cycle is grayed, checked, unchecked.
    for (const bool grayed : {false, true}) {
        SCOPED_TRACE(grayed);
        Recorded r;
        r.box.SetAllowGrayed(grayed);
        std::vector<TCTLCheckBoxState> seen;
        for (int i = 0; i < 3; ++i) {
            r.box.Click();
            seen.push_back(r.box.State());
        }
        const std::vector<TCTLCheckBoxState> expected = grayed
                                                            ? std::vector{cbGrayed, cbChecked, cbUnchecked}
                                                            : std::vector{cbChecked, cbUnchecked, cbChecked};
        EXPECT_EQ(seen, expected);
    }
}

TEST(CheckBox, CheckedAndStateSettersFireOnlyOnChange)
{
    Recorded r;
    r.box.SetChecked(true);
    // A repeated value is ignored, so only one change is logged for the two SetChecked(true)
    // calls.
    r.box.SetChecked(true);
    r.box.SetState(cbGrayed);
    // Grayed counts as not checked.
    EXPECT_FALSE(r.box.Checked());
    EXPECT_EQ(r.events, (std::vector<std::string>{"change", "change"}));
    // Between BeginLoad and EndLoad, a state change fires nothing, and EndLoad does not fire it
    // afterwards either; the count stays at 2.
    r.box.BeginLoad();
    r.box.SetState(cbChecked);
    r.box.EndLoad();
    EXPECT_EQ(r.events.size(), 2u);
}

TEST(CheckBox, SpaceTogglesOnlyWhileFocused)
{
    QWidget form;
    auto* other = new QWidget(&form);
    other->setFocusPolicy(Qt::StrongFocus);
    auto* box = new TCTLCheckBox(&form);
    box->move(0, 30);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

    other->setFocus();
    // sendEvent delivers straight to the box and skips Qt's focus routing. The test therefore
    // checks that the box itself refuses Space while another widget holds the focus.
    QKeyEvent unfocused(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(box, &unfocused);
    EXPECT_FALSE(box->Checked());

    box->setFocus();
    ASSERT_TRUE(box->hasFocus());
    QTest::keyClick(box, Qt::Key_Space);
    EXPECT_TRUE(box->Checked());
    box->SetReadOnly(true);
    // Read-only also blocks the key toggle.
    QTest::keyClick(box, Qt::Key_Space);
    EXPECT_TRUE(box->Checked());
}

TEST(CheckBox, MouseClickTogglesAndTakesTheFocus)
{
    QWidget form;
    auto* box = new TCTLCheckBox(&form);
    box->SetCaption(QStringLiteral("SLE"));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    // (5,8) lies inside the box. The click both toggles the box and moves the focus to it.
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(5, 8));
    EXPECT_TRUE(box->Checked());
    EXPECT_TRUE(box->hasFocus());
    // Released outside: no click.
    QTest::mousePress(box, Qt::LeftButton, Qt::NoModifier, QPoint(5, 8));
    // The release at x 500 falls outside the widget, so the press ends without a click and the
    // state stays checked.
    QTest::mouseRelease(box, Qt::LeftButton, Qt::NoModifier, QPoint(500, 8));
    EXPECT_TRUE(box->Checked());
}

TEST(CheckBox, APressThatCannotTakeTheFocusIsDropped)
{
    // The field keeps the focus on leaving while it holds "bad".
    QWidget form;
    auto* field = new QLineEdit(&form);
    auto* box = new TCTLCheckBox(&form);
    box->setGeometry(0, 40, 80, 20);
    box->SetCaption(QStringLiteral("SLE"));
    // While the field holds "bad", the field takes the focus back on each FocusOut, so the box can
    // never gain it.
    struct Keeper : QObject {
        QLineEdit* field;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::FocusOut && field->text() == QLatin1String("bad"))
                field->setFocus();
            // Returning false lets the FocusOut reach the field as usual; the filter only adds the
            // setFocus call.
            return false;
        }
    } keeper;
    keeper.field = field;
    field->installEventFilter(&keeper);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    field->setFocus();
    field->setText(QStringLiteral("bad"));
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(5, 8));
    EXPECT_FALSE(box->Checked());
    // The dropped press leaves no pressed look behind.
    EXPECT_FALSE(box->Pressed());
    // A double click on the box is dropped the same way.
    QTest::mouseDClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(5, 8));
    EXPECT_FALSE(box->Checked());
    field->setText(QStringLiteral("good"));
    // Once the field lets go of the focus, the same click toggles the box.
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(5, 8));
    EXPECT_TRUE(box->Checked());
}

TEST(CheckBox, FollowsItsActionAndTriggersIt)
{
    QWidget form;
    auto* action = new QAction(QStringLiteral("Activer"), &form);
    action->setCheckable(true);
    action->setToolTip(QStringLiteral("Active le lecteur"));
    int triggered = 0;
    QObject::connect(action, &QAction::triggered, [&] { ++triggered; });
    Recorded r;
    // Linking takes the action's text as the caption and its tool tip.
    r.box.SetAction(action);
    EXPECT_EQ(r.box.Caption(), QStringLiteral("Activer"));
    EXPECT_EQ(r.box.toolTip(), QStringLiteral("Active le lecteur"));
    // The action's checked state reaches the box through OnChange only. No click happens, so the
    // action is not triggered.
    action->setChecked(true);
    EXPECT_TRUE(r.box.Checked());
    EXPECT_EQ(triggered, 0) << "the link sets the state without a click";
    EXPECT_EQ(r.events, std::vector<std::string>({"change"}));
    // The enabled state follows the action as well.
    action->setEnabled(false);
    EXPECT_FALSE(r.box.isEnabled());
    action->setEnabled(true);

    // A click toggles the box and triggers the action, which follows.
    r.events.clear();
    r.box.Click();
    EXPECT_EQ(triggered, 1);
    EXPECT_FALSE(r.box.Checked());
    EXPECT_FALSE(action->isChecked());
    EXPECT_EQ(r.events, std::vector<std::string>({"change", "click"}));

    delete action;
    // The box notices when its action is destroyed and drops the pointer. The last Click covers
    // the path with no action.
    EXPECT_EQ(r.box.Action(), nullptr);
    r.box.Click(); // no action left to trigger
}

TEST(CheckBox, GlyphIndexFollowsStateEnabledAndFlat)
{
    // The table fits index = 2*state + (disabled ? 1 : 0) + (flat ? 6 : 0), with the states in the
    // order unchecked, checked, grayed. For example, checked, enabled and flat gives 2+0+6 = 8,
    // and grayed, disabled and flat gives 4+1+6 = 11.
    const struct {
        TCTLCheckBoxState state;
        bool enabled;
        bool flat;
        int index;
    } cases[] = {
        {cbUnchecked, true, false, 0}, {cbUnchecked, false, false, 1}, {cbChecked, true, false, 2},
        {cbChecked, false, false, 3},  {cbGrayed, true, false, 4},     {cbGrayed, false, false, 5},
        {cbChecked, true, true, 8},    {cbGrayed, false, true, 11},
    };
    for (const auto& c : cases) {
        TCTLCheckBox box;
        box.SetState(c.state);
        box.setEnabled(c.enabled);
        box.SetFlat(c.flat);
        EXPECT_EQ(box.GlyphIndex(), c.index) << c.state << " " << c.enabled << " " << c.flat;
    }
}

TEST(CheckBox, GlyphNumberZeroIsStoredAsOne)
{
    TCTLCheckBox box;
    // Zero is stored as one; other counts are kept as given.
    box.SetGlyphNumber(0);
    EXPECT_EQ(box.GlyphNumber(), 1);
    box.SetGlyphNumber(5);
    EXPECT_EQ(box.GlyphNumber(), 5);
}

TEST(CheckBox, BuiltInStripHoldsSixCellsInOrder)
{
    Colours colours;
    TCTLCheckBox box;
    box.PrepareGlyphs();
    const QImage strip = box.GlyphStrip();
    // The strip is one row of six 13-pixel squares, 78 x 13, in glyph index order: unchecked,
    // checked and grayed, each enabled and then disabled.
    ASSERT_EQ(strip.size(), QSize(6 * 13, 13));
    EXPECT_EQ(box.GlyphWidth(), 13);
    const ColorRef white = RGB(255, 255, 255), face = RGB(212, 208, 200), ink = RGB(0, 0, 0),
                   grey = RGB(128, 128, 128), shadow = RGB(96, 96, 96);
    // Inside of each cell, then the ink of its mark.
    const struct {
        ColorRef inside;
        ColorRef mark; // clNone: no mark
    } cells[] = {{white, clNone}, {face, clNone}, {white, ink}, {face, grey}, {face, shadow}, {face, grey}};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(at(strip, i * 13 + 3, 10), cells[i].inside); // below the mark
        // The sunken edge: dark at the top-left, light at the bottom-right.
        EXPECT_EQ(at(strip, i * 13, 0), shadow);
        EXPECT_EQ(at(strip, i * 13 + 12, 12), RGB(250, 250, 250));
        // Each colour must appear exactly when it is the cell's mark. For example, cell 3 holds
        // grey and no ink, and cell 0 holds neither.
        for (const ColorRef c : {ink, grey})
            EXPECT_EQ(cellHas(strip, i, 13, c), c == cells[i].mark) << c;
    }
    // The mark's tip sits low in the box, its long stroke rises to the right.
    EXPECT_EQ(at(strip, 2 * 13 + 5, 7), ink);
    EXPECT_EQ(at(strip, 2 * 13 + 9, 3), ink);
    // The point under the long stroke shows the fill, not the mark.
    EXPECT_EQ(at(strip, 2 * 13 + 9, 8), white);
}

TEST(CheckBox, FlatGlyphsAreFramedAndTheStripDoubles)
{
    Colours colours;
    TCTLCheckBox box;
    // GlyphFlat is set before Flat; the test expects a strip of twelve cells.
    box.SetGlyphFlat(true);
    box.SetFlat(true);
    box.PrepareGlyphs();
    EXPECT_EQ(box.GlyphStrip().size(), QSize(12 * 13, 13));
    EXPECT_EQ(box.GlyphWidth(), 13);
    // Cells 0 and 7 both have a shadow-coloured far corner. Pixel (1,1) is the white fill for the
    // enabled cell 0 and the face colour for the disabled cell 7.
    for (const int cell : {0, 7}) {
        EXPECT_EQ(at(box.GlyphStrip(), cell * 13 + 12, 12), RGB(96, 96, 96));
        EXPECT_EQ(at(box.GlyphStrip(), cell * 13 + 1, 1),
                  cell == 7 ? RGB(212, 208, 200) : RGB(255, 255, 255));
    }
}

TEST(CheckBox, FirstPaintAfterFlatDrawsTheFlatCells)
{
    // As a check group sets its boxes: flat glyphs first, then Flat.
    Colours colours;
    TCTLCheckBox box;
    box.resize(80, 20);
    box.SetCaption(QStringLiteral("SLE"));
    box.SetGlyphFlat(true);
    box.SetFlat(true);
    // grab() paints the box without showing it, so this is the first paint, made after both flat
    // settings.
    const QImage img = box.grab().toImage();
    EXPECT_EQ(box.GlyphWidth(), 13);
    const Rect g = box.GlyphRect();
    ASSERT_EQ(g.width(), 13);
    // The flat frame's far corner, unchecked and cold (the second six cells).
    EXPECT_EQ(at(img, g.left + 12, g.top + 12), RGB(96, 96, 96));
    // Index 6 is the unchecked, enabled, flat cell: a shadow frame around a white fill.
    EXPECT_EQ(at(img, g.left + 1, g.top + 1), RGB(255, 255, 255));
}

TEST(CheckBox, PaintedBoxShowsItsGlyphBesideTheCaption)
{
    Colours colours;
    QWidget form;
    form.resize(120, 30);
    auto* box = new TCTLCheckBox(&form);
    box->SetCaption(QStringLiteral("MIFARE_1K"));
    box->SetChecked(true);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QImage img = box->grab().toImage();
    const Rect glyph = box->GlyphRect();
    EXPECT_EQ(glyph.width(), 13);
    // The pixel at (+9,+3) matches the end of the checked mark's stroke in the strip.
    EXPECT_EQ(glyph.left, 1); // the content starts one pixel in
    EXPECT_EQ(at(img, glyph.left + 9, glyph.top + 3), RGB(0, 0, 0));
    EXPECT_GT(box->CaptionRect().left, glyph.right);
    // The strip is released after painting and built again when needed.
    EXPECT_TRUE(box->GlyphStrip().isNull());
}

TEST(CheckBox, AutoSizeFitsTheContent)
{
    TCTLCheckBox box;
    box.SetCaption(QStringLiteral("HCE"));
    box.SetAutoSize(true);
    // AutoSize shrinks the box to the right and bottom edges of its content.
    EXPECT_EQ(box.width(), box.ContentRect().right);
    EXPECT_EQ(box.height(), box.ContentRect().bottom);
    EXPECT_LT(box.width(), 105);
}
