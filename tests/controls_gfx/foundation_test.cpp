// Change notification, controllers and links, the graphic control base and
// its background, the event-filter component and the system information.
#include "controls/ctl_base.h"
#include "controls/ctl_wndproc.h"

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace platform::gdi;

// Runs once resuming with notification and once without. Three setters while suspended fire
// nothing. ResumeChanges(true) then fires a single OnChange with the layout as sender, and
// ResumeChanges(false) fires none.
TEST(ChangePattern, SuspendedChangesNotifyOnceOrNotAtAll)
{
    for (const bool notify : {true, false}) {
        TCTLGlyphTextLayout layout;
        int fired = 0;
        layout.OnChange = [&](QObject* sender) {
            EXPECT_EQ(sender, &layout);
            ++fired;
        };
        layout.SuspendChanges();
        layout.SetSpacing(5);
        layout.SetOffsetX(1);
        layout.SetAlignment(TCTLAlignment::agCenter);
        EXPECT_EQ(fired, 0);
        layout.ResumeChanges(notify);
        EXPECT_EQ(fired, notify ? 1 : 0) << notify;
        // Setting a value the layout already holds is not a change, so nothing fires.
        layout.SetSpacing(5); // unchanged value: no notification
        EXPECT_EQ(fired, notify ? 1 : 0);
    }
}

// Assign copies five properties but fires OnChange once, not once per property. It returns false
// for a source of plain TCTLObject type, and the layout's SummaryText is empty.
TEST(ChangePattern, LayoutAssignCopiesAllAndNotifiesOnce)
{
    TCTLGlyphTextLayout a, b;
    a.SetAlignment(TCTLAlignment::agBottomRight);
    a.SetAlignText2Glyph(TCTLTextArrange::taTopLeft);
    a.SetOffsetX(3);
    a.SetOffsetY(-4);
    a.SetSpacing(7);
    int fired = 0;
    b.OnChange = [&](QObject*) { ++fired; };
    EXPECT_TRUE(b.Assign(a));
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(b.Alignment(), TCTLAlignment::agBottomRight);
    EXPECT_EQ(b.AlignText2Glyph(), TCTLTextArrange::taTopLeft);
    EXPECT_EQ(b.OffsetX(), 3);
    EXPECT_EQ(b.OffsetY(), -4);
    EXPECT_EQ(b.Spacing(), 7);
    TCTLObject other;
    EXPECT_FALSE(b.Assign(other));
    EXPECT_EQ(b.SummaryText(), QString());
}

// The controller's own OnChange runs first, then each link in the order it was added. The null
// link adds nothing, so there are four calls in all.
TEST(Controller, NotifiesItselfFirstThenLinksInOrder)
{
    TCTLBaseController ctl;
    std::vector<std::string> order;
    ctl.OnChange = [&](QObject*) { order.push_back("controller"); };
    TCTLChangeLink l1, l2, l3;
    int idx = 0;
    for (TCTLChangeLink* l : {&l1, &l2, &l3}) {
        const std::string name = "link" + std::to_string(++idx);
        // name is copied into each handler because the loop's string ends with its iteration,
        // while order and ctl outlive the handlers.
        l->OnChange = [&order, name, &ctl](QObject* sender) {
            EXPECT_EQ(sender, &ctl);
            order.push_back(name);
        };
        ctl.AddLink(l);
    }
    ctl.AddLink(nullptr);
    ctl.NotifyChange();
    EXPECT_EQ(order, (std::vector<std::string>{"controller", "link1", "link2", "link3"}));

    order.clear();
    // While loading, NotifyChange does nothing. EndLoad adds no delayed call either, since order
    // is still empty when the suspended NotifyChange is checked.
    ctl.BeginLoad();
    ctl.NotifyChange();
    EXPECT_TRUE(order.empty());
    ctl.EndLoad();
    ctl.SuspendChanges();
    ctl.NotifyChange();
    EXPECT_TRUE(order.empty());
    // Resuming with notification sends one round: the controller and its three links.
    ctl.ResumeChanges(true);
    EXPECT_EQ(order.size(), 4u);
}

// A link destroyed while registered drops out of the list, and the remaining links keep their
// order. A destroyed controller clears the Controller of each link it held.
TEST(Controller, LinksAndControllerLetGoOfEachOther)
{
    auto ctl = std::make_unique<TCTLBaseController>();
    TCTLChangeLink keep1, keep2;
    auto gone = std::make_unique<TCTLChangeLink>();
    ctl->AddLink(&keep1);
    ctl->AddLink(gone.get());
    ctl->AddLink(&keep2);
    gone.reset();
    ASSERT_EQ(ctl->LinkCount(), 2);
    EXPECT_EQ(ctl->Link(0), &keep1);
    EXPECT_EQ(ctl->Link(1), &keep2);

    TCTLChangeLink stranger;
    ctl->RemoveLink(&stranger); // not in the list: ignored
    EXPECT_EQ(ctl->LinkCount(), 2);

    ctl.reset();
    EXPECT_EQ(keep1.Controller(), nullptr);
    EXPECT_EQ(keep2.Controller(), nullptr);
}

namespace
{

// The background interface over one bitmap, with no clients of its own.
class BitmapBackground : public ICTLBackground
{
public:
    // Answers the background interface with its own bitmap, reports using the parent background,
    // maps points unchanged and reports no clients. The subclasses below fill in the bitmap.
    const QImage* BackgroundBitmap() const override { return &bitmap; }
    bool UsesParentBackground() const override { return true; }
    bool PaintBackground(Canvas&, const Rect&, QPoint, int) override { return true; }
    bool IsTransparent() const override { return false; }
    QPoint BackgroundOffset(QPoint p) const override { return p; }
    quintptr BackgroundPalette() const override { return 0; }
    void BackgroundChanged(QObject*) override {}
    QObject* BackgroundClient(int) const override { return nullptr; }
    int BackgroundClientCount() const override { return 0; }

    QImage bitmap;
};

// A panel that offers its background bitmap to the controls in front of it.
class BackgroundPanel : public QWidget, public BitmapBackground
{
public:
    explicit BackgroundPanel(QWidget* parent) : QWidget(parent)
    {
        // Each pixel's red and green equal its x and y, so a colour read back tells which bitmap
        // position it came from.
        bitmap = QImage(100, 60, QImage::Format_RGB32);
        for (int y = 0; y < bitmap.height(); ++y)
            for (int x = 0; x < bitmap.width(); ++x)
                bitmap.setPixel(x, y, qRgb(x, y, 77));
    }
    // The panel's children are its clients. QList::value gives nullptr for an index out of range.
    QObject* BackgroundClient(int i) const override { return children().value(i); }
    int BackgroundClientCount() const override { return static_cast<int>(children().size()); }
};

// Counts invalidations, theme changes and background notices instead of acting on them. It is
// transparent by default, so it takes the parent's background.
class TestControl : public TCTLControl
{
public:
    using TCTLControl::TCTLControl;
    bool transparent = true;
    int invalidated = 0;
    int themeChanges = 0;
    int backgroundChanges = 0;
    bool IsTransparent() const override { return transparent; }
    void Invalidate() override { ++invalidated; }
    void ThemeModeChanged() override { ++themeChanges; }
    void BackgroundChanged(QObject*) override { ++backgroundChanges; }

protected:
    // Painting fills the whole control from the background at offset zero, so a render shows
    // exactly what the background supplies.
    void Paint(Canvas& c) override { PaintBackground(c, {0, 0, width(), height()}, QPoint(0, 0), 0); }
};

} // namespace

// The cases show the flag bits: 2 when left or top moves, 1 when width or height changes, and 3
// for both. Equal bounds, or any change while loading, give none. The first SetBounds runs before
// the handler is set and is not recorded.
TEST(GraphicControl, BoundsChangedFlags)
{
    QWidget form;
    TestControl ctl(&form);
    ctl.SetBounds(10, 10, 50, 20);
    std::vector<int> seen;
    ctl.OnBoundsChanged = [&](QObject* sender, quint8 flags) {
        EXPECT_EQ(sender, &ctl);
        seen.push_back(flags);
    };
    struct Case {
        QRect bounds;
        bool loading;
        std::vector<int> expected;
    } cases[] = {
        {{20, 10, 50, 20}, false, {2}}, // new left only
        {{20, 15, 60, 20}, false, {3}}, // new top and width
        {{20, 15, 60, 20}, false, {}},  // same bounds
        {{20, 15, 60, 40}, false, {1}}, // new height only
        {{0, 0, 5, 5}, true, {}},       // while loading
    };
    for (const auto& k : cases) {
        seen.clear();
        if (k.loading)
            ctl.BeginLoad();
        ctl.SetBounds(k.bounds.x(), k.bounds.y(), k.bounds.width(), k.bounds.height());
        if (k.loading)
            ctl.EndLoad();
        EXPECT_EQ(seen, k.expected) << k.bounds.x() << "," << k.bounds.y() << " " << k.bounds.width() << "x"
                                    << k.bounds.height();
        // The geometry follows every call, even while loading, when only the notification is held
        // back.
        EXPECT_EQ(ctl.geometry(), k.bounds);
    }
}

// The control at (30, 20) on the panel renders panel pixel (30 + x, 20 + y); for example, its (9,
// 7) reads colour (39, 27, 77).
TEST(GraphicControl, TransparentControlCopiesTheParentBackgroundBehindIt)
{
    QWidget form;
    BackgroundPanel panel(&form);
    panel.setGeometry(0, 0, 100, 60);
    TestControl ctl(&panel);
    ctl.SetBounds(30, 20, 10, 8);
    ASSERT_TRUE(ctl.UsesParentBackground());
    const QImage img = ctl.Render();
    for (auto [x, y] : {std::pair{0, 0}, {9, 7}, {4, 3}})
        EXPECT_EQ(QColor(img.pixel(x, y)), QColor(30 + x, 20 + y, 77)) << x << "," << y;

    // An opaque control does not map into the parent's bitmap.
    ctl.transparent = false;
    // An opaque control maps points through unchanged instead of into the parent's bitmap.
    EXPECT_FALSE(ctl.UsesParentBackground());
    EXPECT_EQ(ctl.BackgroundOffset(QPoint(1, 2)), QPoint(1, 2));
}

// With no panel and no form provider there is no bitmap, so the render keeps alpha 0 where nothing
// was painted.
TEST(GraphicControl, PlainFormWithoutProviderGivesNoBackground)
{
    QWidget form;
    TestControl ctl(&form);
    ctl.SetBounds(5, 5, 6, 6);
    EXPECT_EQ(ctl.BackgroundBitmap(), nullptr);
    EXPECT_FALSE(ctl.UsesParentBackground());
    const QImage img = ctl.Render();
    EXPECT_EQ(qAlpha(img.pixel(3, 3)), 0); // nothing painted
}

namespace
{

// A non-visual component of a form that provides the form's background.
class FormBackground : public QObject, public BitmapBackground
{
public:
    explicit FormBackground(QObject* owner) : QObject(owner)
    {
        // A non-widget child of the form with a black 50 x 50 bitmap and one marked pixel (1, 2,
        // 3) at (12, 13).
        bitmap = QImage(50, 50, QImage::Format_RGB32);
        bitmap.fill(Qt::black);
        bitmap.setPixel(12, 13, qRgb(1, 2, 3));
    }
};

} // namespace

// No provider is found until one exists, and of two providers the first created is returned. The
// control at (10, 10) maps its (2, 3) to (12, 13) and renders the marked pixel there.
TEST(GraphicControl, FormProviderIsTheFirstNonWidgetComponent)
{
    QWidget form;
    TestControl ctl(&form);
    ctl.SetBounds(10, 10, 5, 5);
    EXPECT_EQ(FindFormBackgroundProvider(&form), nullptr);
    FormBackground provider(&form);
    FormBackground second(&form);
    EXPECT_EQ(FindFormBackgroundProvider(&form), &provider);
    EXPECT_EQ(ParentBackgroundBitmap(&ctl), &provider.bitmap);
    EXPECT_TRUE(ParentBackgroundUsable(&ctl));
    EXPECT_EQ(MapToParentBackground(&ctl, QPoint(2, 3)), QPoint(12, 13));
    const QImage img = ctl.Render();
    EXPECT_EQ(QColor(img.pixel(2, 3)), QColor(1, 2, 3));
}

// The panel's children a, b and c are its clients, and each one except the sender a is told once.
// A provider without the interface passes the notice to the sender's own clients, and a has none,
// so b's count stays 1.
TEST(GraphicControl, BackgroundClientsAreToldExceptTheSender)
{
    QWidget form;
    BackgroundPanel panel(&form);
    TestControl a(&panel), b(&panel), c(&panel);
    NotifyBackgroundClients(&a, &panel);
    EXPECT_EQ(a.backgroundChanges, 0);
    EXPECT_EQ(b.backgroundChanges, 1);
    EXPECT_EQ(c.backgroundChanges, 1);
    // A provider without the interface: the control's own clients (none).
    QObject plain;
    NotifyBackgroundClients(&a, &plain);
    EXPECT_EQ(b.backgroundChanges, 1);
}

// Enter and leave events raise OnMouseEnter and OnMouseExit on an enabled control only. Each round
// builds a fresh form, so handlers and counts do not carry over.
TEST(GraphicControl, MouseEnterAndExitFireOnlyWhenEnabled)
{
    for (const bool enabled : {true, false}) {
        QWidget form;
        TestControl ctl(&form);
        ctl.setEnabled(enabled);
        int entered = 0, exited = 0;
        ctl.OnMouseEnter = [&](QObject*) { ++entered; };
        ctl.OnMouseExit = [&](QObject*) { ++exited; };
        QEvent enter(QEvent::Enter), leave(QEvent::Leave);
        QApplication::sendEvent(&ctl, &enter);
        QApplication::sendEvent(&ctl, &leave);
        EXPECT_EQ(entered, enabled ? 1 : 0) << enabled;
        EXPECT_EQ(exited, enabled ? 1 : 0) << enabled;
    }
}

// Outside an update, ControlChanged invalidates at once. Inside BeginUpdate it waits, and
// EndUpdate bringing the count back to zero invalidates once. While loading it does not
// invalidate.
TEST(GraphicControl, ChangesRepaintOutsideUpdatesAndLoading)
{
    QWidget form;
    TestControl ctl(&form);
    ctl.ControlChanged();
    EXPECT_EQ(ctl.invalidated, 1);
    ctl.BeginUpdate();
    EXPECT_TRUE(ctl.IsUpdating());
    ctl.ControlChanged();
    EXPECT_EQ(ctl.invalidated, 1);
    ctl.EndUpdate(); // back to 0: repaints
    EXPECT_EQ(ctl.invalidated, 2);
    ctl.BeginLoad();
    ctl.ControlChanged();
    EXPECT_EQ(ctl.invalidated, 2);
    ctl.EndLoad();

    // Qt's theme change event and the private CM_CTL_THEMECHANGED event each call ThemeModeChanged
    // once. Setting theme mode 3 twice calls it only for the first setting.
    QEvent themed(QEvent::ThemeChange);
    QApplication::sendEvent(&ctl, &themed);
    QEvent privateTheme(CtlEventType(CM_CTL_THEMECHANGED));
    QApplication::sendEvent(&ctl, &privateTheme);
    EXPECT_EQ(ctl.themeChanges, 2);
    ctl.SetThemeMode(3);
    ctl.SetThemeMode(3);
    EXPECT_EQ(ctl.themeChanges, 3);
    EXPECT_EQ(ctl.ThemeMode(), 3);
}

// The frame goes onto a separate white 20 x 10 image sized like the control. The top row holds
// both black and white runs, the middle stays white, and the last column holds black.
TEST(GraphicControl, DesignFrameIsDashedOverTheWholeControl)
{
    QImage img(20, 10, QImage::Format_RGB32);
    img.fill(Qt::white);
    QWidget form;
    TestControl ctl(&form);
    ctl.resize(20, 10);
    {
        Canvas c(img);
        ctl.DrawDesignFrame(c);
    }
    int black = 0, white = 0;
    for (int x = 0; x < 20; ++x)
        (img.pixel(x, 0) == qRgb(0, 0, 0) ? black : white)++;
    EXPECT_GT(black, 3);
    EXPECT_GT(white, 3); // dashed
    EXPECT_EQ(img.pixel(10, 5), qRgb(255, 255, 255));
    int rightBlack = 0;
    for (int y = 0; y < 10; ++y)
        rightBlack += img.pixel(19, y) == qRgb(0, 0, 0) ? 1 : 0;
    EXPECT_GT(rightBlack, 0); // the frame reaches the last column
}

// --- the event-filter component

namespace
{

// Counts the events of one custom type that reach it.
class Owner : public QWidget
{
public:
    int seen = 0;
    // One custom event type, shared by Owner and CountingHook.
    static QEvent::Type probe() { return CtlEventType(0x7F01); }

protected:
    bool event(QEvent* e) override
    {
        // Owner accepts and counts the probe; every other event goes to QWidget.
        if (e->type() == probe()) {
            ++seen;
            return true;
        }
        return QWidget::event(e);
    }
};

// Counts each probe that reaches the hook, then lets the base class pass the event on.
class CountingHook : public TCTLWndProcComponent
{
public:
    using TCTLWndProcComponent::TCTLWndProcComponent;
    int seen = 0;
    bool HookedWndProc(QEvent* e) override
    {
        if (e->type() == Owner::probe())
            ++seen;
        return TCTLWndProcComponent::HookedWndProc(e);
    }
};

void sendProbe(QWidget* w)
{
    // sendEvent delivers at once, so counts can be checked right after.
    QEvent e(Owner::probe());
    QApplication::sendEvent(w, &e);
}

} // namespace

// The hook installs only when loading ends. The owner still gets every probe: one before hooking,
// one with the hook, one after a repeated install and one after the hook is deleted, four in all.
// The hook counts two of them.
TEST(WndProcComponent, HooksAtLoadedAndLetsGoWhenDestroyed)
{
    Owner form;
    auto* hook = new CountingHook(&form);
    sendProbe(&form);
    EXPECT_EQ(hook->seen, 0); // not before Loaded
    hook->BeginLoad();
    hook->EndLoad();
    EXPECT_TRUE(hook->IsHooked());
    sendProbe(&form);
    EXPECT_EQ(hook->seen, 1);
    EXPECT_EQ(form.seen, 2); // passed on

    // Hook() returns false when already hooked, and a second InstallHook does not make the hook
    // see each event twice.
    EXPECT_FALSE(hook->Hook()); // already hooked
    hook->InstallHook();        // does nothing more
    sendProbe(&form);
    EXPECT_EQ(hook->seen, 2); // seen once, not twice

    delete hook;
    sendProbe(&form);
    EXPECT_EQ(form.seen, 4);
}

// Taking the hook away from its owner unhooks it, so the next probe reaches the form alone.
TEST(WndProcComponent, RemovedFromItsOwnerStopsWatching)
{
    Owner form;
    CountingHook hook(&form);
    hook.BeginLoad();
    hook.EndLoad();
    ASSERT_TRUE(hook.IsHooked());
    hook.setParent(nullptr);
    EXPECT_FALSE(hook.IsHooked());
    sendProbe(&form);
    EXPECT_EQ(hook.seen, 0);
    EXPECT_EQ(form.seen, 1);
}

// The owner is deleted while hooked and deletes the hook as its child. The case passes if both
// teardowns complete.
TEST(WndProcComponent, OwnerGoingFirstLeavesNoFilterBehind)
{
    auto form = std::make_unique<Owner>();
    auto* hook = new CountingHook(form.get());
    hook->BeginLoad();
    hook->EndLoad();
    ASSERT_TRUE(hook->IsHooked());
    form.reset(); // deletes the hook as its child
    SUCCEED();
}

// Hooking needs a widget owner: with no owner, or a plain QObject owner, there is no hook and no
// OwnerWindow. A disabled hook does not install. In design mode it hooks only after
// SetDesignEnabled(true), and turning that off unhooks it.
TEST(WndProcComponent, NeverHooksWithoutAWidgetOwner)
{
    CountingHook orphan;
    EXPECT_FALSE(orphan.Hook());
    orphan.BeginLoad();
    orphan.EndLoad();
    EXPECT_FALSE(orphan.IsHooked());
    QObject plain;
    CountingHook onObject(&plain);
    EXPECT_FALSE(onObject.Hook());
    EXPECT_EQ(onObject.OwnerWindow(), nullptr);

    Owner form;
    CountingHook disabled(&form);
    disabled.SetEnabled(false);
    disabled.InstallHook();
    EXPECT_FALSE(disabled.IsHooked());
    CountingHook designed(&form);
    designed.SetDesigning(true);
    EXPECT_FALSE(designed.Hook());
    designed.SetDesignEnabled(true);
    EXPECT_TRUE(designed.Hook());
    designed.SetDesignEnabled(false); // design hooking off again: unhooks
    EXPECT_FALSE(designed.IsHooked());
}

// Moving the form to another parent and showing it rebuilds its native window. The hook still sees
// the next probe and still reports being hooked.
TEST(WndProcComponent, StaysInFrontAfterTheOwnerWindowIsRecreated)
{
    QWidget a, b;
    auto* form = new Owner;
    form->setParent(&a);
    CountingHook hook(form);
    hook.BeginLoad();
    hook.EndLoad();
    form->setParent(&b); // a new native parent: the window is made again
    form->show();
    QApplication::processEvents();
    sendProbe(form);
    EXPECT_EQ(hook.seen, 1);
    EXPECT_TRUE(hook.IsHooked());
}

// On a QMainWindow whose central widget is a QMdiArea, MDIKind reports 2 and the hook watches the
// area's viewport. SetHandleMDI(true) points it back at the frame.
TEST(WndProcComponent, MdiFrameWatchesItsClientArea)
{
    QMainWindow frame;
    auto* area = new QMdiArea;
    frame.setCentralWidget(area);
    CountingHook hook(&frame);
    EXPECT_EQ(hook.MDIKind(), 2);
    EXPECT_EQ(hook.OwnerWindow(), area->viewport());
    hook.SetHandleMDI(true);
    EXPECT_EQ(hook.OwnerWindow(), &frame);
}

// With application hooking on, Hook() also sets AppHooked. A probe sent to the form reaches the
// form once and the hook once, without calling AppWindowHook. Only an event sent to the
// application object calls it, and Unhook clears AppHooked.
TEST(WndProcComponent, ApplicationHookPassesEventsOn)
{
    Owner form;
    struct AppHook : CountingHook {
        using CountingHook::CountingHook;
        int appEvents = 0;
        bool AppWindowHook(QEvent*) override
        {
            ++appEvents;
            return true;
        }
    } hook(&form);
    hook.SetHookApplication(true);
    ASSERT_TRUE(hook.Hook());
    EXPECT_TRUE(hook.AppHooked());
    sendProbe(&form);
    EXPECT_EQ(form.seen, 1);
    EXPECT_EQ(hook.seen, 1); // once, not again through the application
    EXPECT_EQ(hook.appEvents, 0);
    QEvent toApp(Owner::probe());
    QApplication::sendEvent(qApp, &toApp);
    EXPECT_EQ(hook.appEvents, 1);
    hook.Unhook();
    EXPECT_FALSE(hook.AppHooked());
}

// The theme manager hooks at EndLoad like any component and lets the two probes and Qt's theme
// change event through. The form counts both probes.
TEST(ThemeManager, PassesEveryEventOn)
{
    Owner form;
    TCTLXPThemeManager manager(&form);
    manager.BeginLoad();
    manager.EndLoad();
    ASSERT_TRUE(manager.IsHooked());
    sendProbe(&form);
    QEvent theme(QEvent::ThemeChange);
    QApplication::sendEvent(&form, &theme);
    sendProbe(&form);
    EXPECT_EQ(form.seen, 2);
}

// On Linux, OsVersionInfo gives 0 for indexes 8 and -1 and gives 2 for index 2. The detected flags
// read as NT, with neither 9x nor Vista-and-later set. DWM composition stays off after a refresh,
// and the colour depth is at least 24.
TEST(SystemInformation, LinuxValues)
{
    EXPECT_EQ(ctl_sysinfo::OsVersionInfo(8), 0u);
    EXPECT_EQ(ctl_sysinfo::OsVersionInfo(-1), 0u);
    EXPECT_EQ(ctl_sysinfo::OsVersionInfo(2), 2u);
    EXPECT_GT(ctl_sysinfo::OsMajorVersion(), 0);
    EXPECT_EQ(ctl_sysinfo::OsProductType(), 1u);
    EXPECT_EQ(ctl_sysinfo::OsSuiteMask(), 0u);
    const auto& f = ctl_sysinfo::DetectWindowsVersion();
    EXPECT_TRUE(f.IsWinNT);
    EXPECT_FALSE(f.IsWin9x);
    EXPECT_FALSE(f.IsVistaUp);
    ctl_sysinfo::RefreshDwmComposition();
    EXPECT_FALSE(ctl_sysinfo::DwmCompositionEnabled());
    EXPECT_GE(ctl_sysinfo::ColorDepth(), 24);
}
