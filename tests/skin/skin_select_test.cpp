/*
 * Checks how the skin layer picks a skinner for a control. Each test builds a TControlInfo
 * description and a TSelectionGates set, passes them to SelectSkinner, SelectForeignSkinner or
 * ThirdPartyKind, and checks the kind, variant, child policy and decided flag that come back. The
 * helpers mark every description as windowed, turn on the default control gates, and can clear one
 * gate. The cases cover the disable tag, SkinThirdParty lines that take priority over the built-in
 * rules, the order in which the built-in rules are tried, foreign window classes told apart by
 * style bits, and Qt widgets turned into toolkit class descriptions by DescribeWidget.
 */
#include "skin/skin_select.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextEdit>
#include <QWidget>

#include <gtest/gtest.h>

using namespace skin;
using K = TSkinnerKind;

namespace
{

// Every description gets ccWindowed OR'd in. The tag defaults to 0, so the disable-tag path is
// only hit when a test passes a tag explicitly.
TControlInfo control(const char* name, quint32 classes, int tag = 0)
{
    TControlInfo c;
    c.className = QString::fromLatin1(name);
    c.classes = ccWindowed | classes;
    c.tag = tag;
    return c;
}

// Only the control mask is set. Every other gate keeps its TSelectionGates default, for example
// hasTabs, which must default to on because the tab cases at 144 expect Tab.
TSelectionGates allOn()
{
    TSelectionGates g;
    g.controls = kDefaultSkinControls;
    return g;
}

// Starts from the defaults and clears a single gate bit, so a test can show that one gate alone
// decides the result.
TSelectionGates without(TSkinControlType t)
{
    TSelectionGates g = allOn();
    g.controls &= ~bit(t);
    return g;
}

TEST(SkinSelection, DisableTagKeepsControlsPlain)
{
    const TSelectionGates g = allOn();
    // The gate's own disableTag value is passed, so the test does not depend on what that number
    // is.
    const TSkinnerChoice c = SelectSkinner(control("TButton", ccButton, g.disableTag), g);
    EXPECT_EQ(c.kind, K::None);
    EXPECT_TRUE(c.decided);
    // A radio group with the tag: neither it nor its buttons.
    const TSkinnerChoice r = SelectSkinner(control("TRadioGroup", ccRadioGroup, g.disableTag), g);
    EXPECT_EQ(r.kind, K::None);
    // cpDisable tells the caller to leave the child controls plain as well, not just the group.
    EXPECT_EQ(r.children, cpDisable);
    // Without the tag the group skins its buttons as radio buttons.
    const TSkinnerChoice s = SelectSkinner(control("TRadioGroup", ccRadioGroup), g);
    EXPECT_EQ(s.kind, K::GroupBox);
    EXPECT_EQ(s.children, cpRadioChildren);
    EXPECT_TRUE(s.useSkinColor);
}

TEST(SkinSelection, ThirdPartyNilAndEdit)
{
    TSelectionGates g = allOn();
    // Each line has the form Class=kind. A kind of nil means the class is never skinned, whatever
    // its class bits say.
    g.thirdParty = {QStringLiteral("TFancyEdit=nil"), QStringLiteral("TBorderEdit=Edit")};
    // Nil: never skinned, though it is an edit and xcEdit is on.
    EXPECT_EQ(SelectSkinner(control("TFancyEdit", ccEdit), g).kind, K::None);
    // Only that exact class name: a longer one is not matched by the line.
    EXPECT_EQ(SelectSkinner(control("TFancyEdit2", ccEdit), g).kind, K::Edit);
    // Edit skins only a control with a border.
    TControlInfo bordered = control("TBorderEdit", 0);
    // No class bits are given, so the Edit kind can only come from the TBorderEdit line. The first
    // call returning Edit shows that hasBorder defaults to true.
    EXPECT_EQ(SelectSkinner(bordered, g).kind, K::Edit);
    bordered.hasBorder = false;
    const TSkinnerChoice flat = SelectSkinner(bordered, g);
    // The decided flag together with None means selection stops here and does not fall back to the
    // built-in rules.
    EXPECT_EQ(flat.kind, K::None);
    EXPECT_TRUE(flat.decided);
}

TEST(SkinSelection, ThirdPartyKindOffByGateEndsTheSelection)
{
    TSelectionGates g = without(xcCombo);
    g.thirdParty = {QStringLiteral("TButton=combobox")};
    // The built-in button rule is not tried.
    const TSkinnerChoice c = SelectSkinner(control("TButton", ccButton), g);
    EXPECT_EQ(c.kind, K::None);
    EXPECT_TRUE(c.decided);
    g.controls |= bit(xcCombo);
    // Once the combo gate is back on, the same line yields ComboBox, which proves the line matched
    // and only the gate blocked it.
    EXPECT_EQ(SelectSkinner(control("TButton", ccButton), g).kind, K::ComboBox);
}

TEST(SkinSelection, ThirdPartyKindLookup)
{
    const QStringList lines = {QStringLiteral("TOne=Panel"), QStringLiteral("TOne=button"),
                               QStringLiteral("TTwo=") + QString(60, QLatin1Char('x'))};
    // The class name is matched case-insensitively ("tone" finds TOne), the kind comes back in
    // lower case, and the first matching line wins: Panel, not button.
    EXPECT_EQ(ThirdPartyKind(lines, QStringLiteral("tone")), QStringLiteral("panel"));
    // The kind value is cut to 50 characters, so a value of 60 'x's comes back 50 long.
    EXPECT_EQ(ThirdPartyKind(lines, QStringLiteral("TTwo"))->size(), 50);
    // An unknown class gives an empty optional. That is different from a nil line, which gives a
    // value.
    EXPECT_FALSE(ThirdPartyKind(lines, QStringLiteral("TThree")).has_value());
    // The component's own lines map combo-like families to combobox.
    EXPECT_EQ(ThirdPartyKind(DefaultSkinThirdParty(), QStringLiteral("TRzDateTimePicker")),
              QStringLiteral("combobox"));
}

TEST(SkinSelection, BitBtnNeedsItsOwnGate)
{
    const TSelectionGates g = without(xcBitBtn);
    // Although the control also has ccButton, clearing xcBitBtn does not make it fall back to the
    // plain Button rule.
    const TSkinnerChoice c = SelectSkinner(control("TBitBtn", ccBitBtn | ccButton), g);
    EXPECT_EQ(c.kind, K::None);
    EXPECT_EQ(SelectSkinner(control("TBitBtn", ccBitBtn | ccButton), allOn()).kind, K::BitButton);
}

TEST(SkinSelection, BuiltInRulesInOrder)
{
    struct Case {
        const char* name;
        quint32 classes;
        K kind;
        int variant;
        int children;
    } cases[] = {
        {"TTabControl", ccTabControl, K::Tab, 2, cpNone},
        {"TPageControl", ccTabControl | ccPageControl, K::Tab, 0, cpNone},
        {"TPageControl", ccTabControl | ccPageControl | ccPageButtons, K::TabBtn, 0, cpNone},
        {"TTabSet", 0, K::Tab31, 0, cpNone},
        {"TCheckBox", ccCheckBox, K::CheckBox, 0, cpNone},
        {"TTrackBar", ccTrackBar, K::TrackBar, 0, cpNone},
        {"TUpDown", 0, K::UpDown, 0, cpNone},
        {"TGroupBox", ccGroupBox, K::GroupBox, 0, cpBefore},
        {"TRadioButton", ccRadioButton, K::RadioButton, 0, cpNone},
        {"TProgressBar", ccProgressBar, K::ProgressBar, 0, cpNone},
        {"TComboBox", ccComboBox, K::ComboBox, 0, cpNone},
        {"TPanel", ccPanel, K::Box, 0, cpBefore},
        {"TCheckListBox", ccScrolling, K::CheckList, 0, cpNone},
        {"TMemo", ccMemo | ccEdit | ccScrolling, K::Scrollbar, 0, cpNone},
        {"TButton", ccButton, K::Button, 0, cpNone},
        {"TEdit", ccEdit, K::Edit, 0, cpNone},
        {"TFrameForm", ccForm, K::Box, 0, cpAfter},
        {"TLabelLike", 0, K::None, 0, cpNone},
    };
    // The rules are tried in table order. Controls with several class bits show which rule wins:
    // TMemo (memo, edit, scrolling) gets Scrollbar rather than Edit, and a page control with
    // ccPageButtons gets TabBtn. TTabSet and TUpDown have no class bits and are picked by name.
    // TTabControl gets variant 2 while TPageControl gets 0. TLabelLike matches no rule.
    for (const Case& c : cases) {
        const TSkinnerChoice s = SelectSkinner(control(c.name, c.classes), allOn());
        EXPECT_EQ(s.kind, c.kind) << c.name;
        EXPECT_EQ(s.variant, c.variant) << c.name;
        EXPECT_EQ(s.children, c.children) << c.name;
    }
    // Tabs need the Tabs element as well as the gate.
    TSelectionGates noTabs = allOn();
    noTabs.hasTabs = false;
    // With hasTabs off, the tab rule is refused even though the control gate is on.
    EXPECT_EQ(SelectSkinner(control("TPageControl", ccTabControl | ccPageControl), noTabs).kind, K::None);
}

TEST(SkinSelection, ForeignWindows)
{
    const TSelectionGates g = allOn();
    struct Case {
        const char* cls;
        quint32 style;
        K kind;
    } cases[] = {
        {"Button", 0x0B, K::None}, // owner-drawn
        {"Button", 0x07, K::None}, // group box
        {"Button", 0x80, K::None}, // bitmap
        {"Button", 0x03, K::CheckBox},   {"Button", 0x09, K::RadioButton},
        {"Button", 0x01, K::Button},     {"ComboBox", 0x01, K::None},
        {"ComboBox", 0x02, K::ComboBox}, {"SysTabControl32", 0x2000, K::None},
        {"SysTabControl32", 0, K::Tab},  {"Edit", 0, K::Edit},
        {"SysTreeView32", 0, K::None},
    };
    // Foreign windows are judged only by their window class name and style bits. For the same
    // class, different style values give opposite results, as the ComboBox and SysTabControl32
    // pairs show.
    for (const Case& c : cases)
        EXPECT_EQ(SelectForeignSkinner(QString::fromLatin1(c.cls), c.style, g).kind, c.kind) << c.cls;
}

TEST(SkinSelection, QtWidgetsMapToToolkitClasses)
{
    QWidget form;
    QPushButton button(&form);
    QCheckBox check(&form);
    QRadioButton radio(&form);
    QGroupBox group(&form);
    QTabWidget tabs(&form);
    QProgressBar progress(&form);
    QSlider slider(&form);
    QSpinBox spin(&form);
    QLineEdit edit(&form);
    QComboBox combo(&form);
    QDateEdit date(&form);
    QTextEdit memo(&form);
    const struct {
        QWidget* w;
        K kind;
    } cases[] = {
        {&button, K::Button}, {&check, K::CheckBox},       {&radio, K::RadioButton}, {&group, K::GroupBox},
        {&tabs, K::Tab},      {&progress, K::ProgressBar}, {&slider, K::TrackBar},   {&spin, K::Edit},
        {&edit, K::Edit},     {&combo, K::ComboBox},       {&date, K::DateTime},     {&memo, K::Scrollbar},
    };
    // DescribeWidget gives each Qt widget a toolkit class description. A QSpinBox is skinned as an
    // Edit, a QDateEdit as DateTime, and a QTextEdit as Scrollbar, the same as the memo case.
    for (const auto& c : cases)
        EXPECT_EQ(SelectSkinner(DescribeWidget(c.w), allOn()).kind, c.kind)
            << DescribeWidget(c.w).className.toStdString();
    // The Tag property is the control's Tag.
    button.setProperty("Tag", 99);
    // A Tag of 99 leaves the button plain under the allOn gates, which shows the gates' default
    // disable tag is 99.
    EXPECT_EQ(SelectSkinner(DescribeWidget(&button), allOn()).kind, K::None);
    // SkinThirdParty lines name our widgets by their toolkit class names.
    TSelectionGates lines = allOn();
    lines.thirdParty = {QStringLiteral("TEdit=nil"), QStringLiteral("TCheckBox=radiobutton")};
    EXPECT_EQ(SelectSkinner(DescribeWidget(&edit), lines).kind, K::None);
    EXPECT_EQ(SelectSkinner(DescribeWidget(&check), lines).kind, K::RadioButton);
    // No line names the spin box's class, so it keeps the built-in Edit result. Its toolkit name
    // is therefore not TEdit.
    EXPECT_EQ(SelectSkinner(DescribeWidget(&spin), lines).kind, K::Edit);
    // A window on its own has no parent: skipped.
    EXPECT_FALSE(DescribeWidget(&form).hasParent);
}

} // namespace
