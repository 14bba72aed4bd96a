// The windowed control base: updates, the image list reference, focus
// events after the focus change, the flat border and the run-time hit test.
#include "controls/ctl_face.h"
#include "controls/ctl_image_list.h"
#include "controls/ctl_panel.h"

#include "../controls_gfx/pixel_probe.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace platform::gdi;
using pixel_probe::at;

namespace
{

class Control : public TCTLCustomPanel
{
public:
    using TCTLCustomPanel::TCTLCustomPanel;
    int changes = 0;
    // Counts each change notification and still runs the base version, so the base behaviour is
    // unchanged.
    void ControlChanged() override
    {
        ++changes;
        TCTLCustomPanel::ControlChanged();
    }
};

} // namespace

TEST(CustomControl, Defaults)
{
    Control c;
    EXPECT_EQ(c.size(), QSize(100, 40));
    EXPECT_FALSE(c.TabStop());
    EXPECT_TRUE(c.CtlXP());
    EXPECT_FALSE(c.Transparent());
    EXPECT_EQ(c.Color(), clBtnFace);
    EXPECT_EQ(c.ThemeClassName(), QStringLiteral("EDIT"));
    EXPECT_FALSE(c.IsThemed());
}

TEST(CustomControl, EndUpdateStopsAtZeroAndNotifiesOnlyWhenAsked)
{
    const struct {
        int begins;
        int ends;
        bool notify;
        int count;
        int changes;
    } cases[] = {
        {0, 1, true, 0, 1},  // already at 0: stays 0, still notifies
        {0, 1, false, 0, 0}, //
        {2, 1, true, 1, 0},  // still inside
        {2, 2, true, 0, 1},  //
    };
    for (const auto& k : cases) {
        Control c;
        for (int i = 0; i < k.begins; ++i)
            c.BeginUpdate();
        // Reset after the begins, so only the EndUpdate calls are counted.
        c.changes = 0;
        for (int i = 0; i < k.ends; ++i)
            c.EndUpdate(k.notify);
        EXPECT_EQ(c.UpdateCount(), k.count) << k.begins << " " << k.ends;
        EXPECT_EQ(c.changes, k.changes) << k.begins << " " << k.ends;
    }
}

TEST(CustomControl, RemovingTheImageListClearsTheReference)
{
    Control c;
    auto list = std::make_unique<TCTLImageList>();
    c.SetImageList(list.get());
    EXPECT_EQ(c.ImageList(), list.get());
    c.changes = 0;
    // Destroying the list clears the control's pointer and counts as at least one change, so the
    // control never keeps a pointer to a destroyed list.
    list.reset();
    EXPECT_EQ(c.ImageList(), nullptr);
    EXPECT_GE(c.changes, 1);
}

TEST(CustomControl, IndexesIgnoreNegativeAndUnchangedValues)
{
    Control c;
    c.SetImageIndex(3);
    // Negative indexes are ignored: the image index stays 3 and the list index keeps its default
    // of 0.
    c.SetImageIndex(-1);
    EXPECT_EQ(c.ImageIndex(), 3);
    c.SetListIndex(-2);
    EXPECT_EQ(c.ListIndex(), 0);
}

TEST(CustomControl, FocusEventsFireAfterTheFocusChange)
{
    QWidget form;
    // Neither takes the focus when the window shows.
    auto* a = new Control(&form);
    auto* b = new Control(&form);
    b->move(0, 50);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

    std::vector<std::string> events;
    a->OnFocusGained = [&](QObject*) {
        events.push_back("a gained, focus on a: " + std::to_string(a->hasFocus()));
    };
    a->OnFocusLost = [&](QObject*) {
        events.push_back("a lost, focus on b: " + std::to_string(b->hasFocus()));
    };
    a->OnEnter = [&](QObject*) { events.push_back("a enter"); };
    a->setFocus();
    // OnEnter fires inside setFocus. OnFocusGained is not called until the event loop runs.
    EXPECT_EQ(events, (std::vector<std::string>{"a enter"}));
    EXPECT_TRUE(a->Entered());
    QApplication::processEvents();
    b->setFocus();
    EXPECT_FALSE(a->Entered());
    QApplication::processEvents();
    // By the time the gained and lost events run, the focus has already moved: a is focused when
    // it is told it gained focus, and b is focused when a is told it lost it.
    EXPECT_EQ(events,
              (std::vector<std::string>{"a enter", "a gained, focus on a: 1", "a lost, focus on b: 1"}));
}

TEST(CustomControl, FlatBorderIsColdOutsideAndHotWhenEntered)
{
    QWidget form;
    auto* c = new Control(&form);
    c->SetColor(RGB(200, 220, 240));
    c->SetFlat(true);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    // The pointer leaves the control (it may have been under it on showing).
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(c, &leave);
    ASSERT_FALSE(c->Hot());
    QImage img = c->Render();
    // When cold, the flat border is two rings of button face, and the control colour starts at
    // (2,2).
    EXPECT_EQ(at(img, 0, 0), ColorToRGB(clBtnFace));
    EXPECT_EQ(at(img, 1, 1), ColorToRGB(clBtnFace));
    EXPECT_EQ(at(img, 2, 2), RGB(200, 220, 240));
    c->setFocus();
    img = c->Render();
    // Focus makes the border hot: a shadow outer ring and a window frame inner ring.
    EXPECT_EQ(at(img, 0, 0), ColorToRGB(clBtnShadow)); // sunken outer edge
    EXPECT_EQ(at(img, 1, 1), ColorToRGB(sysColorRef(COLOR_WINDOWFRAME)));
}

TEST(CustomControl, HitTestMovesAndSizesOnlyWhenAsked)
{
    Control c;
    c.resize(100, 40);
    const struct {
        bool movable, sizable, grip;
        QPoint p;
        int answer;
    } cases[] = {
        {false, false, false, {1, 1}, htClient},     {true, false, false, {50, 20}, htCaption},
        {false, true, false, {1, 1}, htTopLeft},     {false, true, false, {99, 39}, htBottomRight},
        {false, true, false, {50, 1}, htTop},        {false, true, false, {1, 20}, htLeft},
        {false, true, false, {99, 20}, htRight},     {false, true, false, {50, 39}, htBottom},
        {false, true, false, {1, 39}, htBottomLeft}, {false, true, false, {99, 1}, htTopRight},
        {true, true, false, {50, 20}, htCaption},    {false, true, false, {50, 20}, htClient},
    };
    for (const auto& k : cases) {
        c.Movable = k.movable;
        c.Sizable = k.sizable;
        c.SizeGrip = k.grip;
        EXPECT_EQ(c.HitTest(k.p), k.answer) << k.p.x() << "," << k.p.y();
    }
    c.Movable = true;
    // HitTestOff answers htClient even while Movable is set.
    c.HitTestOff = true;
    EXPECT_EQ(c.HitTest({50, 20}), htClient);
}

TEST(CustomControl, MovingByTheMouseFiresMoved)
{
    QWidget form;
    form.resize(300, 200);
    auto* c = new Control(&form);
    c->Movable = true;
    int moved = 0;
    c->OnMoved = [&](QObject*) { ++moved; };
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QTest::mousePress(c, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    // The drag moves the control by the pointer's offset, (30,25) minus (10,10) = (20,15). The
    // release position does not undo the move, and OnMoved fires once.
    QTest::mouseMove(c, QPoint(30, 25));
    QTest::mouseRelease(c, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(c->pos(), QPoint(20, 15));
    EXPECT_EQ(moved, 1);
}

TEST(CustomControl, ParentColorFollowsTheParentControl)
{
    Control parent;
    parent.SetColor(RGB(1, 2, 3));
    auto* child = new Control(&parent);
    EXPECT_EQ(child->Color(), clBtnFace);
    child->SetParentColor(true);
    // ParentColor copies the parent control's colour.
    EXPECT_EQ(child->Color(), RGB(1, 2, 3));
    child->SetColor(RGB(9, 9, 9));
    // An explicit colour switches ParentColor off and is the one painted.
    EXPECT_FALSE(child->ParentColor());
    EXPECT_EQ(at(child->Render(), 50, 20), RGB(9, 9, 9));
}

TEST(CustomControl, FaceFontIsTheFaceControllersFontForTheState)
{
    // The state table is built before the controller is used. The controller's scope ends before
    // FreeStateTable, so the controller is destroyed first.
    BuildStateTable();
    {
        TCTLFaceController face;
        auto* big = new TCTLFontObject;
        QFont f(QStringLiteral("Arial"));
        f.setPointSize(31);
        big->SetFont(f);
        // Disabled only: the normal state keeps the control's own font.
        face.AddItem({0, 0, 0, 0, 0, 0, 1}, {big});
        face.AddItem({2, 2, 2, 2, 2, 2, 2}, {new TCTLCtlSettings});
        Control c;
        QFont own = c.font();
        own.setPointSize(9);
        c.setFont(own);
        // With no controller, FaceFont is the control's own font.
        EXPECT_EQ(c.FaceFont().pointSize(), 9) << "no controller";
        c.SetFaceController(&face);
        EXPECT_EQ(c.FaceFont().pointSize(), 9);
        c.setEnabled(false);
        // Only the disabled state picks the controller's 31-point font.
        EXPECT_EQ(c.FaceFont().pointSize(), 31);
        c.SetFaceController(nullptr);
    }
    FreeStateTable();
}
