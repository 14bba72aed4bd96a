// The graphic control bases: when they repaint, their bevel, their image
// list reference.
#include "controls/ctl_global_container.h"
#include "controls/ctl_graphic_control.h"
#include "controls/ctl_image_list.h"

#include "../controls_gfx/pixel_probe.h"

#include <QCoreApplication>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

using namespace platform::gdi;
using pixel_probe::at;

namespace
{

// Counts paints and ImageChanged calls while keeping the base behaviour, and re-exports MakeOpaque
// for the tests.
class Counting : public TCTLGraphicControl
{
public:
    using TCTLBaseGraphicControl::MakeOpaque;
    using TCTLGraphicControl::TCTLGraphicControl;
    int paints = 0;
    int imageChanges = 0;
    void ImageChanged() override
    {
        ++imageChanges;
        TCTLGraphicControl::ImageChanged();
    }

protected:
    void Paint(Canvas& c) override
    {
        ++paints;
        TCTLGraphicControl::Paint(c);
    }
};

// parent is declared before control, so it already exists when control is created with &parent;
// parent then owns and deletes the control.
struct Shown {
    QWidget parent;
    Counting* control = new Counting(&parent);

    explicit Shown(bool opaque)
    {
        if (opaque)
            control->MakeOpaque();
        parent.resize(100, 100);
        parent.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&parent));
        QCoreApplication::processEvents();
        // The count is reset after exposure so that only paints caused by the test are counted.
        control->paints = 0;
    }
};

} // namespace

TEST(GraphicControl, OpaqueRepaintsAtOnceTransparentSchedules)
{
    for (const bool opaque : {true, false}) {
        SCOPED_TRACE(opaque);
        Shown s(opaque);
        EXPECT_EQ(s.control->Transparent(), !opaque);
        // An opaque control repaints before this call returns, while a transparent one paints
        // nothing until events are processed.
        s.control->Bevel()->SetBorderWidth(1);
        EXPECT_EQ(s.control->paints, opaque ? 1 : 0);
        QCoreApplication::processEvents();
        EXPECT_GE(s.control->paints, 1);
    }
}

TEST(GraphicControl, NothingRepaintsWhileUpdatingLoadingOrWithoutParent)
{
    Shown s(true);
    // BeginUpdate holds back the repaint, and EndUpdate then paints exactly once.
    s.control->BeginUpdate();
    s.control->Bevel()->SetBorderWidth(1);
    EXPECT_EQ(s.control->paints, 0);
    s.control->EndUpdate();
    EXPECT_EQ(s.control->paints, 1);

    // A change made while loading paints nothing.
    s.control->BeginLoad();
    s.control->Bevel()->SetBorderWidth(2);
    EXPECT_EQ(s.control->paints, 1);
    s.control->EndLoad();

    // With no parent, even an opaque control does not paint.
    Counting orphan;
    orphan.MakeOpaque();
    orphan.Bevel()->SetBorderWidth(1);
    EXPECT_EQ(orphan.paints, 0);
}

TEST(GraphicControl, TransparencyMessageRepaintsVisibleControl)
{
    Shown s(true);
    // sendEvent delivers synchronously, so the one paint has already happened when it returns.
    QEvent e(CtlEventType(CM_CTL_TRANSPARENCYCHANGED));
    QCoreApplication::sendEvent(s.control, &e);
    EXPECT_EQ(s.control->paints, 1);
}

TEST(GraphicControl, PaintsItsBevel)
{
    Counting c;
    c.MakeOpaque(); // a transparent bevel fills none of its bands
    c.resize(10, 10);
    c.Bevel()->SetBorderColor(RGB(200, 0, 0));
    QImage img = c.Render();
    // A border colour alone draws nothing while the border width is 0.
    EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0) << "no frame with extent 0";
    // With width 1 the corners take the border colour and the centre stays transparent.
    c.Bevel()->SetBorderWidth(1);
    img = c.Render();
    EXPECT_EQ(at(img, 0, 0), RGB(200, 0, 0));
    EXPECT_EQ(at(img, 9, 9), RGB(200, 0, 0));
    EXPECT_EQ(qAlpha(img.pixel(5, 5)), 0);
}

TEST(GraphicControl, ImageListReferenceFollowsTheList)
{
    Counting c;
    auto* list = new TCTLImageList;
    // Each of setting the list, the list's NotifyChange and deleting the list calls ImageChanged
    // once, for counts of 1, 2 and 3, and deleting the list clears the reference.
    c.SetImageList(list);
    EXPECT_EQ(c.ImageList(), list);
    EXPECT_EQ(c.imageChanges, 1);
    list->NotifyChange();
    EXPECT_EQ(c.imageChanges, 2) << "the change link reaches the control";
    delete list;
    EXPECT_EQ(c.ImageList(), nullptr);
    EXPECT_EQ(c.imageChanges, 3);

    TCTLImageList other;
    c.SetImageList(&other);
    // Clearing the reference unhooks the control, so later changes to the old list no longer reach
    // it.
    c.SetImageList(nullptr);
    const int before = c.imageChanges;
    other.NotifyChange();
    EXPECT_EQ(c.imageChanges, before) << "unhooked from the old list";
}

TEST(GraphicControl, GlobalImageListStoresByReference)
{
    CreateGlobalContainer();
    Counting c;
    // WriteInternalList produces a string naming the global list, and SetInternalImageList
    // resolves it back to that same list.
    const QString reference = WriteInternalList(GlobalContainer()->ImageList());
    ASSERT_FALSE(reference.isEmpty());
    c.SetInternalImageList(reference);
    EXPECT_EQ(c.ImageList(), GlobalContainer()->ImageList());
    EXPECT_EQ(c.InternalImageList(), reference);
    // Loading ends with the image refreshed for a list kept by reference.
    c.BeginLoad();
    const int before = c.imageChanges;
    // EndLoad refreshes the image once for a list held by reference.
    c.EndLoad();
    EXPECT_EQ(c.imageChanges, before + 1);

    TCTLImageList own;
    // Assigning a list of the control's own clears the reference string, and EndLoad then triggers
    // no refresh.
    c.SetImageList(&own);
    EXPECT_TRUE(c.InternalImageList().isEmpty());
    c.BeginLoad();
    c.EndLoad();
    EXPECT_EQ(c.imageChanges, before + 2) << "an empty list of its own is not refreshed";
    // The control is unhooked before the global container is freed.
    c.SetImageList(nullptr);
    FreeGlobalContainer();
}
