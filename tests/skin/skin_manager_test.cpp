/*
 * Drives the skin manager through widget activations, direct SkinWindow and SkinPopupMenu calls
 * and posted commands, and checks which windows get skinners and which components they use. Each
 * fixture registers one skinned component and swaps the manager's form skinner factory for one
 * that logs every widget and component it is handed and returns a Recorder. The Recorder counts
 * Restore and ApplySkinChange calls into the same Log, so a test reads the whole outcome from one
 * struct. TearDown drops the component before freeing the manager, and activate() gives each
 * window a size and then delivers its activation.
 */
#include "skin/skin_manager.h"
#include "skin/skin_set.h"
#include "skinpack/container_writer.h"

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QWidget>

#include <gtest/gtest.h>

using skin::TSkinManager;
using skin::TSkinSet;

namespace
{

// Nothing but its class differs from a plain QWidget, so the preview rule in WindowRules can only
// be telling them apart by that.
class PrintPreviewWindow : public QWidget
{
    Q_OBJECT
};

// Counts its activations: the manager must let them through.
class CountingWindow : public QWidget
{
    Q_OBJECT
public:
    int activations = 0;

protected:
    bool event(QEvent* e) override
    {
        // Counted before the base class handles it, so the count shows every activation the
        // manager let reach the window.
        if (e->type() == QEvent::WindowActivate)
            ++activations;
        return QWidget::event(e);
    }
};

// Filled by the fixture's factory and by each Recorder; attached and skinData gain one entry each
// per skinner created, at the same index.
struct Log {
    QList<const QWidget*> attached;
    QList<const TSkinSet*> skinData;
    int restored = 0;
    int changed = 0;
};

// A skinner that only counts; log_ is not owned and points at the fixture's Log, which outlives
// every Recorder made during a test.
struct Recorder : skin::TSkinner {
    explicit Recorder(Log* log) : log_(log) {}
    void Restore() override { ++log_->restored; }
    void ApplySkinChange() override { ++log_->changed; }
    Log* log_;
};

// A component holding a small skin, registered with the manager.
std::unique_ptr<TSkinSet> skinnedSet(QObject* owner = nullptr, skin::TSkinFormType type = skin::sfMainform)
{
    auto set = std::make_unique<TSkinSet>(owner);
    // value() expects the one-entry container to be written, so a writer failure stops the helper
    // here.
    const QByteArray file = skinpack::PackSkinFile(
        skinpack::WriteContainer({{QStringLiteral("a.ini"), QByteArray("[Colours]\nButtonFace=1 2 3\n")}})
            .value());
    // The packed file is wrapped the way a component stores its skin, which is the form
    // ReadSkinStream reads back.
    QByteArray stored = TSkinSet::StoredSkinStream(file);
    QBuffer buffer(&stored);
    buffer.open(QIODevice::ReadOnly);
    // The form type is set before the stream is read and before Loaded, which in
    // ComponentForOneForm is what switches skinning on for such a component.
    set->setSkinFormtype(type);
    EXPECT_TRUE(set->ReadSkinStream(buffer));
    // TwoMainComponents relies on the order of these calls: the first component loaded becomes the
    // main one.
    set->Loaded();
    return set;
}

void activate(QWidget& w)
{
    // A window without area is never skinned (see WindowRules), so every activated window is given
    // one.
    w.resize(120, 80);
    w.show();
    QApplication::setActiveWindow(&w);
    // Lets the activation arrive before the caller checks the window or the log.
    QApplication::processEvents();
}

class SkinManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        set = skinnedSet();
        manager = skin::SkinManager();
        ASSERT_NE(manager, nullptr);
        // The real skinner is replaced, so tests see every attach through the log instead of on
        // screen.
        manager->setFormSkinnerFactory([this](QWidget* w, TSkinSet* d) {
            log.attached.append(w);
            log.skinData.append(d);
            return std::make_unique<Recorder>(&log);
        });
    }
    void TearDown() override
    {
        // The component goes first, while the manager it was registered with still exists.
        set.reset();
        skin::FreeSkinManager();
    }

    std::unique_ptr<TSkinSet> set;
    TSkinManager* manager = nullptr;
    Log log;
};

} // namespace

TEST_F(SkinManagerTest, InactiveItSkinsNothingAndPassesEveryEventOn)
{
    CountingWindow a, b;
    activate(a);
    activate(b);
    activate(a);
    EXPECT_EQ(manager->state(), skin::smRunning);
    EXPECT_GE(a.activations, 2);
    EXPECT_GE(b.activations, 1);
    EXPECT_TRUE(log.attached.isEmpty());
    // An inactive manager refuses a direct request too, not only activations.
    EXPECT_FALSE(manager->SkinWindow(&a));
    QMenu menu;
    // A popup factory is set, so the refusal below comes from the manager being inactive and not
    // from having no factory.
    manager->setPopupSkinnerFactory([&](QWidget*, TSkinSet*) { return std::make_unique<Recorder>(&log); });
    EXPECT_FALSE(manager->SkinPopupMenu(&menu));
    EXPECT_EQ(manager->popupCount(), 0);
}

TEST_F(SkinManagerTest, SkinAllBeforeTheFirstActivationOnlySwitchesOn)
{
    manager->setPendingSkinData(set.get());
    // Posted before any window is active, the command is not queued; it only switches skinning on,
    // and windows are then skinned as they activate.
    manager->PostCommand(skin::scSkinAll, 250);
    EXPECT_TRUE(manager->active());
    EXPECT_FALSE(manager->commandQueued());
    CountingWindow w;
    activate(w);
    ASSERT_EQ(log.attached.size(), 1);
    EXPECT_EQ(log.attached.front(), &w);
    EXPECT_EQ(log.skinData.front(), set.get());
    EXPECT_NE(manager->FindSkinForm(&w), nullptr);
    EXPECT_GE(w.activations, 1) << "the activation still reaches the window";
    // Already skinned: not again.
    activate(w);
    EXPECT_EQ(log.attached.size(), 1);

    // Unskin all restores every skinner.
    manager->PostCommand(skin::scUnskinAll, 250);
    EXPECT_TRUE(manager->commandQueued());
    // The queued unskin-all runs here by hand instead of on its timer.
    manager->RunCommand();
    EXPECT_FALSE(manager->active());
    EXPECT_EQ(log.restored, 1);
    EXPECT_EQ(manager->formCount(), 0);
}

TEST_F(SkinManagerTest, WindowRules)
{
    // Switched on directly, so every SkinWindow call below is judged only by the window rules.
    manager->setActive(true);
    manager->setState(skin::smRunning);
    struct Case {
        const char* what;
        std::function<bool()> run;
        bool attached;
    };
    QWidget plain;
    plain.resize(50, 50);
    QWidget tagged;
    tagged.resize(50, 50);
    // Tag 99 keeps a window plain.
    tagged.setProperty("Tag", 99);
    QWidget otherTag;
    otherTag.resize(50, 50);
    otherTag.setProperty("Tag", 5);
    // Tag 5 now equals DisableTag; the case table expects that window to be skinned all the same.
    set->setDisableTag(5);
    QWidget empty;
    // Zero width gives no area, so it is refused even though its height is not zero.
    empty.resize(0, 10);
    PrintPreviewWindow preview;
    preview.resize(50, 50);
    QWidget child(&plain);
    child.resize(20, 20);
    QWidget splash;
    splash.resize(50, 50);
    splash.setObjectName("splash");
    const Case cases[] = {
        {"a plain window", [&] { return manager->SkinWindow(&plain); }, true},
        {"Tag 99", [&] { return manager->SkinWindow(&tagged); }, false},
        {"Tag equal to DisableTag only", [&] { return manager->SkinWindow(&otherTag); }, true},
        {"no area", [&] { return manager->SkinWindow(&empty); }, false},
        {"a plain child outside skin-all", [&] { return manager->SkinWindow(&child); }, false},
    };
    for (const Case& c : cases) {
        // The log grows by exactly one entry for each accepted window and by none for a refused
        // one; the loop checks that count as well as the returned value.
        const qsizetype before = log.attached.size();
        EXPECT_EQ(c.run(), c.attached) << c.what;
        EXPECT_EQ(log.attached.size() - before, c.attached ? 1 : 0) << c.what;
    }

    // The preview rule follows the main component's options.
    set->setOptions(skin::kDefaultSkinOptions & ~skin::bit(skin::xoPreview));
    EXPECT_FALSE(manager->SkinWindow(&preview));
    set->setOptions(skin::kDefaultSkinOptions);
    EXPECT_TRUE(manager->SkinWindow(&preview));

    // The main component's handler has the last word.
    set->OnFormSkin = [](TSkinSet*, const QString& cls, bool& doSkin) {
        // The handler is given the window's class name, and its answer overrides every other rule.
        doSkin = cls != QLatin1String("QWidget");
    };
    EXPECT_FALSE(manager->SkinWindow(&splash));
    set->OnFormSkin = nullptr;

    // A component without a skin never skins.
    TSkinSet bare;
    bare.Loaded();
    // With the main component removed, only bare is left, and it loaded no skin.
    manager->RemoveSkinSet(set.get());
    EXPECT_FALSE(manager->SkinWindow(&splash));
}

TEST_F(SkinManagerTest, ChildWindowsOnlyDuringSkinAll)
{
    CountingWindow top;
    activate(top);
    QWidget child(&top);
    child.resize(10, 10);
    bool childSkinned = false;
    bool flagDuringCommand = false;
    // The skinner for top is created during the skin-all pass, so this factory sees skinningAll
    // set and can skin the plain child that the rules refuse at any other time.
    manager->setFormSkinnerFactory([&](QWidget* w, TSkinSet*) {
        if (w == &top) {
            flagDuringCommand = manager->skinningAll();
            childSkinned = manager->SkinWindow(&child);
        }
        log.attached.append(w);
        return std::make_unique<Recorder>(&log);
    });
    manager->setPendingSkinData(set.get());
    manager->PostCommand(skin::scSkinAll, 250);
    EXPECT_TRUE(manager->commandQueued());
    manager->RunCommand();
    EXPECT_TRUE(flagDuringCommand);
    EXPECT_TRUE(childSkinned);
    // The flag is cleared once the pass ends.
    EXPECT_FALSE(manager->skinningAll());
    EXPECT_TRUE(log.attached.contains(&top));

    // A skin change reaches every skinner of that component.
    manager->setPendingSkinData(set.get());
    manager->PostCommand(skin::scSkinChanged, 250);
    manager->RunCommand();
    // Each skinner the manager holds got ApplySkinChange exactly once.
    EXPECT_EQ(log.changed, manager->formCount());
}

// An MDI child, whose parent is the area's viewport, is no plain child: it
// is skinned outside a skin-all pass, as it shows, where a plain child is not.
TEST_F(SkinManagerTest, MdiChildrenAreNotPlainChildren)
{
    manager->setActive(true);
    manager->setState(skin::smRunning);
    QWidget top;
    auto* area = new QMdiArea(&top);
    area->resize(200, 150);
    QMdiSubWindow* sub = area->addSubWindow(new QWidget);
    sub->resize(100, 80);
    auto* plain = new QWidget(&top);
    plain->resize(10, 10);
    activate(top);
    // A sub-window's parent is the area's viewport, not the area, which is the case IsPlainChild
    // must not treat as a plain child.
    ASSERT_NE(sub->parentWidget(), area);
    EXPECT_FALSE(TSkinManager::IsPlainChild(sub));
    EXPECT_TRUE(TSkinManager::IsPlainChild(plain));
    EXPECT_NE(manager->FindSkinForm(sub), nullptr) << "skinned as it showed";
    // The sub-window already got its skinner as it showed, so a second request is refused.
    EXPECT_FALSE(manager->SkinWindow(sub)) << "once";
    EXPECT_FALSE(manager->SkinWindow(plain));
    EXPECT_TRUE(log.attached.contains(sub));
}

TEST_F(SkinManagerTest, TwoMainComponents)
{
    auto second = skinnedSet();
    EXPECT_EQ(manager->mainSkinData(), set.get()) << "the first registered is the main one";
    QWidget w;
    // Any window with no closer match gets the component registered last, while mainSkinData still
    // returns the first one.
    EXPECT_EQ(manager->FindSkinSet(&w), second.get()) << "a window gets the last registered";

    // Components for one form, and for dialogs.
    QWidget owner;
    // An sfOnlyThisForm component wins for its owner, and an sfDialog one wins for dialogs.
    auto mine = skinnedSet(&owner, skin::sfOnlyThisForm);
    auto dialogs = skinnedSet(nullptr, skin::sfDialog);
    EXPECT_EQ(manager->FindSkinSet(&owner), mine.get());
    QDialog dialog;
    EXPECT_EQ(manager->FindSkinSet(&dialog), dialogs.get());
    EXPECT_EQ(manager->FindSkinSet(&w), second.get());
    second.reset();
    // With the last one gone, windows fall back to the first component.
    EXPECT_EQ(manager->FindSkinSet(&w), set.get());
}

TEST_F(SkinManagerTest, PopupMenus)
{
    int popups = 0;
    manager->setPopupSkinnerFactory([&](QWidget*, TSkinSet*) {
        ++popups;
        return std::make_unique<Recorder>(&log);
    });
    manager->setActive(true);
    QMenu menu;
    menu.addAction("un");
    // Showing the menu is enough to skin it; SkinPopupMenu is not called.
    menu.popup(QPoint(10, 10));
    QApplication::processEvents();
    EXPECT_EQ(popups, 1);
    EXPECT_TRUE(manager->IsPopupListed(&menu));
    menu.hide();
    QApplication::processEvents();
    EXPECT_FALSE(manager->IsPopupListed(&menu));
    // Hiding the menu unlists it and restores its skinner once.
    EXPECT_EQ(log.restored, 1);

    // Kind 2 needs the system-menu switch, which Loaded removed here.
    set->setSkinControls(set->SkinControls() & ~skin::bit(skin::xcSystemMenu));
    // With the system-menu switch cleared, popup kind 2 is refused while kind 0 is still skinned.
    manager->setPopupKind(2);
    EXPECT_FALSE(manager->SkinPopupMenu(&menu));
    manager->setPopupKind(0);
    EXPECT_TRUE(manager->SkinPopupMenu(&menu));
}

TEST_F(SkinManagerTest, ComponentForOneForm)
{
    CountingWindow other;
    activate(other);
    CountingWindow owner;
    activate(owner);
    auto mine = skinnedSet(&owner, skin::sfOnlyThisForm);
    EXPECT_TRUE(manager->active()) << "Loaded of such a component switches skinning on";
    // Switched off and the log cleared, so what follows shows only the effect of the component's
    // own setActive.
    manager->setActive(false);
    log.attached.clear();

    // Turning the component on queues a command that skins only its owner and switches the manager
    // back on.
    mine->setActive(true);
    EXPECT_TRUE(manager->commandQueued());
    manager->RunCommand();
    EXPECT_EQ(log.attached, QList<const QWidget*>{&owner}) << "only its owner is skinned";
    EXPECT_TRUE(manager->active());

    // Turning it off queues unskin-all, which restores the owner's skinner and switches the
    // manager off.
    mine->setActive(false);
    EXPECT_EQ(manager->pendingCommand(), skin::scUnskinAll);
    manager->RunCommand();
    EXPECT_EQ(log.restored, 1);
    EXPECT_EQ(manager->FindSkinForm(&owner), nullptr);
    EXPECT_FALSE(manager->active());
}

TEST_F(SkinManagerTest, FreedManagerStopsWatching)
{
    manager->setActive(true);
    set.reset();
    skin::FreeSkinManager();
    // Once freed, SkinManager() returns null instead of a manager.
    EXPECT_EQ(skin::SkinManager(), nullptr);
    CountingWindow w;
    activate(w);
    // With no manager, activations still reach the window and no skinner is created.
    EXPECT_GE(w.activations, 1);
    EXPECT_TRUE(log.attached.isEmpty());
}

#include "skin_manager_test.moc"
