// Face settings: the state table, the state of a control, the controller's
// look-ups and the setting objects.
#include "controls/ctl_face.h"

#include <QWidget>
#include <gtest/gtest.h>

using namespace platform::gdi;

namespace
{

// The widget implements ICTLControlState so FaceStateKey can read hover, wrong-data and read-only
// state beyond what QWidget itself offers.
class StatefulWidget : public QWidget, public ICTLControlState
{
public:
    bool hot = false;
    bool wrong = false;
    bool readOnly = false;
    bool MouseAbove() const override { return hot; }
    bool WrongData() const override { return wrong; }
    bool ReadOnly() const override { return readOnly; }
};

// The state table is global, so each test builds it first and frees it afterwards.
class StateTableTest : public testing::Test
{
protected:
    void SetUp() override { BuildStateTable(); }
    void TearDown() override { FreeStateTable(); }
};

// The key has 1 at each listed position and 2 at every other, which are the values FaceStateKey
// reports for a control with exactly those states on.
TCTLStateKey key(std::initializer_list<int> on)
{
    TCTLStateKey k;
    k.fill(2);
    for (int p : on)
        k[static_cast<size_t>(p)] = 1;
    return k;
}

} // namespace

// A key with several states on is matched against the table in order, and the first match names
// the state. Disabled and error beat focused, focused beats hot, read-only beats hot, hot beats
// pressed, and pressed beats modified.
TEST_F(StateTableTest, FirstMatchingEntryWins)
{
    const struct {
        TCTLStateKey key;
        const char* name;
    } cases[] = {
        {key({}), "Normal"},
        {key({spDisabled, spFocused}), "Disabled"},
        {key({spWrongData, spFocused}), "Error"},
        {key({spFocused, spMouseAbove, spDown}), "Focused"},
        {key({spReadOnly, spMouseAbove}), "ReadOnly"},
        {key({spMouseAbove, spDown}), "Hot"},
        {key({spDown, spModified}), "Pressed"},
        {key({spModified}), "Modified"},
    };
    for (const auto& tc : cases) {
        const TCTLStateEntry* e = FaceStateEntry(tc.key);
        ASSERT_NE(e, nullptr) << tc.name;
        EXPECT_EQ(e->Name, QLatin1String(tc.name));
    }
    // The table has eight entries, and eight face classes are registered alongside it.
    EXPECT_EQ(StateTable().size(), 8u);
    EXPECT_EQ(RegisteredFaceClasses().size(), 8);
    EXPECT_TRUE(RegisteredFaceClasses().contains(QStringLiteral("TCTLCtlSettings")));
}

TEST_F(StateTableTest, ControlKeyReadsWidgetAndInterface)
{
    StatefulWidget w;
    EXPECT_EQ(FaceStateKey(&w), key({}));
    w.hot = true;
    // The disabled widget sets spDisabled and the interface sets spMouseAbove, so the key has both
    // on.
    w.setEnabled(false);
    EXPECT_EQ(FaceStateKey(&w), key({spMouseAbove, spDisabled}));
    QWidget plain;
    EXPECT_EQ(FaceStateKey(&plain), key({})) << "queries the control lacks read off";
}

// FaceItem finds the controller's item for the control's current state key. FaceObject returns
// that item's object of the requested type, or null when the item has none.
TEST_F(StateTableTest, ControllerLooksUpItemAndObject)
{
    TCTLFaceController face;
    auto* red = new TCTLColorObject;
    red->SetColor(RGB(255, 0, 0));
    face.AddItem({0, 0, 0, 0, 0, 0, 1}, {new TCTLCtlSettings, red});
    face.AddItem({2, 2, 2, 2, 2, 2, 2}, {new TCTLCtlSettings});

    StatefulWidget w;
    // Registering the same control twice keeps one entry.
    face.RegisterControl(&w);
    face.RegisterControl(&w);
    EXPECT_EQ(face.Controls().size(), 1u);
    EXPECT_NE(face.FaceItem(&w), nullptr);
    EXPECT_EQ(face.FaceObject<TCTLColorObject>(&w), nullptr) << "the normal item has no colour";
    EXPECT_NE(face.FaceObject<TCTLCtlSettings>(&w), nullptr);
    w.setEnabled(false);
    // Once disabled, the control matches the first item, which carries the red colour object.
    EXPECT_EQ(face.FaceObject<TCTLColorObject>(&w), red);
    w.setEnabled(true);
    w.hot = true;
    EXPECT_EQ(face.FaceItem(&w), nullptr) << "no item for Hot: the control's own look";
    face.UnregisterControl(&w);
    EXPECT_TRUE(face.Controls().empty());
}

// A colour with a name summarises as that name; any other colour shows as "$" followed by eight
// hex digits.
TEST(FaceSettings, ObjectsSummariesAndAssign)
{
    TCTLColorObject c;
    EXPECT_EQ(c.SummaryText(), QStringLiteral("clBtnFace"));
    c.SetColor(0x123456);
    EXPECT_EQ(c.SummaryText(), QStringLiteral("$00123456"));
    c.SetColor(0x0000FF);
    EXPECT_EQ(c.SummaryText(), QStringLiteral("clRed"));
    TCTLColorObject c2;
    c2.Assign(c);
    EXPECT_EQ(c2.Color(), 0x0000FFu);

    TCTLCtlSettings s;
    int notified = 0;
    s.OnChange = [&](QObject*) { ++notified; };
    EXPECT_EQ(s.SummaryText(), QStringLiteral("Transp.: False, CtlXP: True"));
    // Index 1 is already true and index 5 is not stored. Of the three calls, only the first
    // changes a setting and notifies.
    s.SetSetting(0, true);
    s.SetSetting(1, true);
    s.SetSetting(5, true);
    EXPECT_EQ(notified, 1);
    EXPECT_FALSE(s.Setting(5));
    EXPECT_EQ(s.SummaryText(), QStringLiteral("Transp.: True, CtlXP: True"));
}
