/*
 * Checks TSkinSet, the component that holds skin data. The tests cover its defaults, how it reads
 * and writes its stored stream property, loading from a skin file, the link between its Active
 * property and the global TSkinManager, the control gates Loaded adjusts, the form-skin decision
 * and caption-button hints. skinFileOf builds a packed skin file in memory and readStored feeds
 * stored bytes to ReadSkinStream. Sets register with the one global manager, so the fixture frees
 * it after each test.
 */
#include "platform/prompter.h"
#include "skin/skin_build.h"
#include "skin/skin_manager.h"
#include "skin/skin_set.h"
#include "skinpack/container_writer.h"

#include <QApplication>
#include <QBuffer>
#include <QTemporaryDir>
#include <QWidget>
#include <QtEndian>

#include <gtest/gtest.h>

using platform::gdi::RGB;
using skin::TSkinSet;

namespace
{

class SkinSetTest : public ::testing::Test
{
protected:
    // The manager is global and is created as a side effect of loading or activating a set.
    // Freeing it here makes counts such as skinSets().size() at 518 include only that test's sets.
    void TearDown() override { skin::FreeSkinManager(); }
};

// A null ini leaves out the a.ini entry, which gives a container with no description (used at
// 416). The bitmap entry is always added, so the container is never empty.
QByteArray skinFileOf(const QByteArray& ini)
{
    QList<skinpack::SkinEntry> entries;
    if (!ini.isNull())
        entries.append({QStringLiteral("a.ini"), ini});
    entries.append({QStringLiteral("x.bmp"), QByteArray("BM")});
    return skinpack::PackSkinFile(skinpack::WriteContainer(entries).value());
}

// The bytes are copied into a local because QBuffer needs a modifiable array. The return value
// says whether the stream was accepted, not whether it held a skin (see 409).
bool readStored(TSkinSet& set, const QByteArray& stored)
{
    QByteArray bytes = stored;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return set.ReadSkinStream(buffer);
}

// A skinner that only records that it was attached.
struct Recorder : skin::TSkinner {
    // The counter belongs to the test and must outlive the skinner.
    explicit Recorder(int* restored) : restored_(restored) {}
    void Restore() override { ++*restored_; }
    void ApplySkinChange() override {}
    int* restored_;
};

} // namespace

// What the console's start-up does with its skin data component.
TEST_F(SkinSetTest, TheConsoleStartUpParsesOurSkinAndKeepsSkinningOff)
{
    QWidget window;
    TSkinSet* set = skin::CreateSkinSet1(&window, skin::StoredSkinFile());
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->objectName(), "SkinSet1");
    EXPECT_EQ(set->parent(), &window);
    EXPECT_FALSE(set->NoSkin());
    EXPECT_FALSE(set->Active());
    EXPECT_EQ(set->DisableTag(), 99);
    EXPECT_EQ(set->Options(), skin::bit(skin::xoPreview) | skin::bit(skin::xoToolbarBK));
    // The console's set has 117 lines, one fewer than the 118 defaults. The pngspeedbutton line is
    // the one left out.
    EXPECT_EQ(set->SkinThirdParty().size(), 117);
    EXPECT_FALSE(set->SkinThirdParty().contains("TPngSpeedbutton=pngspeedbutton"));

    // The model is our steel-grey skin.
    const skin::TSkinModel& m = set->model();
    EXPECT_EQ(m.SkinName, "steel-grey");
    EXPECT_EQ(m.CaptionButtons.size(), 5u + 3u);
    EXPECT_EQ(m.Buttons.CheckButtonFrame, 12);
    EXPECT_EQ(m.Buttons.RadioButtonFrame, 8);
    ASSERT_TRUE(m.TabPane);
    EXPECT_LE(std::max({m.TabPane->LeftWidth, m.TabPane->TopHeight, m.TabPane->RightWidth,
                        m.TabPane->BottomHeight}),
              4);
    EXPECT_FALSE(m.Buttons.Bitmap.isNull());
    EXPECT_FALSE(m.Top.Bitmap.isNull());
    EXPECT_EQ(m.Colors[skin::scButtonFace], RGB(206, 210, 216));
    EXPECT_EQ(set->FaceColor(), QColor(206, 210, 216));

    // The manager exists, watches the windows and holds our component.
    skin::TSkinManager* manager = skin::SkinManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(manager->hookInstalled());
    EXPECT_EQ(manager->mainSkinData(), set);
    EXPECT_EQ(manager->state(), skin::smIdle);
    int restored = 0;
    int offered = 0;
    // The factory counts each form it is offered. It should stay at zero because skinning is never
    // switched on.
    manager->setFormSkinnerFactory([&](QWidget*, TSkinSet*) {
        ++offered;
        return std::make_unique<Recorder>(&restored);
    });

    window.resize(200, 100);
    window.show();
    QApplication::setActiveWindow(&window);
    QApplication::processEvents();
    // Showing and activating the window moves the manager from idle to running, even though the
    // set's Active is false.
    EXPECT_EQ(manager->state(), skin::smRunning);

    // The console writes Active := False in three places: nothing happens.
    for (int i = 0; i < 3; ++i)
        set->setActive(false);
    EXPECT_FALSE(set->Active());
    EXPECT_FALSE(manager->commandQueued());
    EXPECT_EQ(manager->pendingSkinData(), nullptr);
    EXPECT_FALSE(manager->active());
    EXPECT_EQ(manager->formCount(), 0);
    EXPECT_EQ(offered, 0);
}

TEST_F(SkinSetTest, FaceColourResolvesThroughTheColourTable)
{
    platform::gdi::setSysColorOverride(platform::gdi::COLOR_BTNFACE, RGB(11, 22, 33));
    TSkinSet set;
    ASSERT_TRUE(readStored(set, TSkinSet::StoredSkinStream(skinFileOf("[Colours]\nWindowText=1 1 1\n"))));
    EXPECT_FALSE(set.NoSkin());
    // The colour table stores clBtnFace, a reference to a system colour. It is resolved only when
    // FaceColor reads it, which is why the override set at 332 shows up.
    EXPECT_EQ(set.model().Colors[skin::scButtonFace], platform::gdi::clBtnFace);
    EXPECT_EQ(set.FaceColor(), QColor(11, 22, 33));
    // Resetting the system colours stops the override from leaking into later tests.
    platform::gdi::resetSysColors();
}

TEST_F(SkinSetTest, CreationDefaults)
{
    TSkinSet set;
    EXPECT_TRUE(set.NoSkin());
    EXPECT_FALSE(set.Active());
    EXPECT_EQ(set.DisableTag(), 99);
    EXPECT_EQ(set.SkinControls(), 0x1FFFFBu);
    EXPECT_FALSE(set.hasControl(skin::xcMenuItem));
    EXPECT_FALSE(set.hasControl(skin::xcFastReport));
    EXPECT_EQ(set.Options(), 0x0448);
    EXPECT_EQ(set.Version(), "2.14.03.11");
    EXPECT_EQ(set.SkinFormtype(), skin::sfMainform);
    EXPECT_TRUE(set.MenuUpdate());
    EXPECT_FALSE(set.MenuMerge());
    EXPECT_EQ(set.SkinStore(), "(none)");
    EXPECT_TRUE(skin::SkinFocusRectEnabled());
    EXPECT_EQ(set.MenuImages().size(), 4);
    const QStringList& lines = set.SkinThirdParty();
    EXPECT_EQ(lines.size(), 118);
    // Three lines appear twice, so 118 lines collapse to 118 − 3 = 115 distinct lines at 363.
    for (const char* twice :
         {"TDBCheckboxEh=Checkbox", "TCTLFontSizeCombobox=combobox", "TWWDBCombobox=Combobox"})
        EXPECT_EQ(lines.count(QString::fromLatin1(twice)), 2) << twice;
    EXPECT_EQ(QSet<QString>(lines.begin(), lines.end()).size(), 115);
    for (const QString& line : lines)
        EXPECT_EQ(line.count(QLatin1Char('=')), 1) << qPrintable(line);
    EXPECT_EQ(set.model().Left.Name, "Left");
    EXPECT_EQ(set.model().Title.Name, "Title");
}

TEST_F(SkinSetTest, StoredSkinStream)
{
    TSkinSet set;
    const QByteArray file = skinFileOf("[TitlebarSkin]\nSkinName=one\n");
    ASSERT_TRUE(readStored(set, TSkinSet::StoredSkinStream(file)));
    EXPECT_EQ(set.SkinStream(), file);
    EXPECT_EQ(set.model().SkinName, "one");

    // Written back, the property reads the same.
    QByteArray written;
    {
        QBuffer out(&written);
        out.open(QIODevice::WriteOnly);
        set.WriteSkinStream(out);
    }
    // Writing the property back gives exactly the stored form of the file that was read in.
    EXPECT_EQ(written, TSkinSet::StoredSkinStream(file));

    struct Case {
        const char* what;
        QByteArray stored;
        bool accepted;
    };
    // Chopping the last byte leaves the length prefix larger than the bytes that follow it.
    QByteArray tooLong = TSkinSet::StoredSkinStream(skinFileOf("[TitlebarSkin]\nSkinName=two\n"));
    tooLong.chop(1);
    const Case cases[] = {
        {"length 0", QByteArray(4, '\0'), true},
        {"negative length", QByteArray("\xFF\xFF\xFF\xFF", 4), true},
        {"length beyond the bytes", tooLong, false},
        {"huge length", QByteArray("\xFF\xFF\xFF\x7F", 4) + "abc", false},
        {"no length", QByteArray("\x01", 1), false},
    };
    // Zero and negative lengths are accepted but load nothing. A length that overruns the data, or
    // a header too short to hold one, is refused. In every case the earlier stream, model and skin
    // state stay as they were.
    for (const Case& c : cases) {
        EXPECT_EQ(readStored(set, c.stored), c.accepted) << c.what;
        EXPECT_EQ(set.SkinStream(), file) << c.what << ": the stream is untouched";
        EXPECT_EQ(set.model().SkinName, "one") << c.what << ": the model is untouched";
        EXPECT_FALSE(set.NoSkin()) << c.what;
    }

    // Bytes that are no skin file: refused, NoSkin, the old model stays.
    ASSERT_TRUE(readStored(set, TSkinSet::StoredSkinStream("not a skin file")));
    EXPECT_TRUE(set.NoSkin());
    EXPECT_EQ(set.model().SkinName, "one");
    EXPECT_FALSE(set.LoadSkin());

    // A container without a description: defaults everywhere, but a skin.
    TSkinSet bare;
    // A container with no a.ini still counts as a skin. It has the default colours and no top
    // bitmap.
    ASSERT_TRUE(readStored(bare, TSkinSet::StoredSkinStream(skinFileOf(QByteArray()))));
    EXPECT_FALSE(bare.NoSkin());
    EXPECT_TRUE(bare.model().Top.Bitmap.isNull());
    EXPECT_EQ(bare.model().Colors, skin::DefaultSkinColors());
}

// A skin file of an unknown container version leaves no skin, and the user
// is told through the prompter the skin data was given.
TEST_F(SkinSetTest, OlderSkinFileIsSaidToTheUser)
{
    QByteArray container;
    // Builds a raw container header from four little-endian 32-bit values, packed as a skin file
    // with no entries.
    for (const qint32 v : {80000, 0, 0, 0}) {
        char b[4];
        qToLittleEndian<qint32>(v, b);
        container.append(b, 4);
    }
    platform::ScriptedPrompter prompter;
    TSkinSet set;
    set.SetPrompter(&prompter);
    ASSERT_TRUE(readStored(set, TSkinSet::StoredSkinStream(skinpack::PackSkinFile(container))));
    EXPECT_TRUE(set.NoSkin());
    // The failed load reports through the prompter given by SetPrompter, with exactly one message.
    ASSERT_EQ(prompter.count(QStringLiteral("message")), 1);
    EXPECT_EQ(prompter.asked().front().text,
              QStringLiteral("This is Older Skin File\rPlease update to new version !"));
    // Our own skin says nothing.
    ASSERT_TRUE(readStored(set, TSkinSet::StoredSkinStream(skinFileOf("[TitlebarSkin]\nSkinName=one\n"))));
    EXPECT_FALSE(set.NoSkin());
    // The count stays at 1, so loading a valid skin asks nothing.
    EXPECT_EQ(prompter.count(QStringLiteral("message")), 1);
}

TEST_F(SkinSetTest, SkinFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("b.skin");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(skinFileOf("[TitlebarSkin]\nSkinName=from file\n"));
    f.close();

    TSkinSet set;
    // Setting the path loads the file right away, and this creates the manager as well.
    set.setSkinFile(path);
    EXPECT_FALSE(set.NoSkin());
    EXPECT_EQ(set.model().SkinName, "from file");
    ASSERT_NE(skin::SkinManager(), nullptr) << "a skin change outside a layout makes the manager";

    // A missing file sets NoSkin but keeps the path and the model from the previous load.
    set.setSkinFile(dir.filePath("missing.skin"));
    EXPECT_TRUE(set.NoSkin());
    EXPECT_EQ(set.SkinFile(), dir.filePath("missing.skin"));
    EXPECT_EQ(set.model().SkinName, "from file");
}

TEST_F(SkinSetTest, ActiveWrites)
{
    // True without a skin is stored, posts nothing, and Loaded turns it back.
    TSkinSet empty;
    empty.setActive(true);
    EXPECT_TRUE(empty.Active());
    // Loaded turns Active back to false when there is no skin to apply.
    empty.Loaded();
    EXPECT_FALSE(empty.Active());
    skin::TSkinManager* manager = skin::SkinManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_FALSE(manager->active());
    EXPECT_FALSE(manager->commandQueued());

    // False on False posts nothing.
    empty.setActive(false);
    EXPECT_EQ(manager->pendingSkinData(), nullptr);

    // With a skin, True while idle only switches skinning on; state 1.
    TSkinSet skinned;
    ASSERT_TRUE(readStored(skinned, TSkinSet::StoredSkinStream(skinFileOf("[Colours]\n"))));
    skinned.Loaded();
    // With a skin and the manager idle, setting Active to true only switches skinning on. The
    // state becomes running and the set is recorded as pending data, with no command queued.
    skinned.setActive(true);
    EXPECT_TRUE(manager->active());
    EXPECT_EQ(manager->state(), skin::smRunning);
    EXPECT_FALSE(manager->commandQueued());
    EXPECT_EQ(manager->pendingSkinData(), &skinned);

    // False once running queues the unskin command, 250 ms later.
    int changed = 0;
    skinned.OnSkinChanged = [&](TSkinSet* s) { changed += s == &skinned; };
    skinned.setActive(false);
    EXPECT_TRUE(manager->commandQueued());
    EXPECT_EQ(manager->pendingCommand(), skin::scUnskinAll);
    // Calling RunCommand directly runs the queued unskin without waiting for its delay. The
    // skin-change callback fires once, for this set.
    manager->RunCommand();
    EXPECT_FALSE(manager->active());
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(manager->pendingSkinData(), nullptr);
}

TEST_F(SkinSetTest, LoadedAdjustsTheControlKinds)
{
    TSkinSet withMainMenu;
    withMainMenu.setSkinControls(skin::kDefaultSkinControls | skin::bit(skin::xcMenuItem));
    // Loaded clears xcMenuItem while the main-menu gate keeps xcSystemMenu. Without xcMainMenu,
    // the system menu gate is cleared too.
    withMainMenu.Loaded();
    EXPECT_FALSE(withMainMenu.hasControl(skin::xcMenuItem));
    EXPECT_TRUE(withMainMenu.hasControl(skin::xcSystemMenu));

    TSkinSet noMainMenu;
    noMainMenu.setSkinControls(skin::kDefaultSkinControls & ~skin::bit(skin::xcMainMenu));
    noMainMenu.Loaded();
    EXPECT_FALSE(noMainMenu.hasControl(skin::xcSystemMenu));
    EXPECT_EQ(skin::SkinManager()->skinSets().size(), 2);
    // The first set loaded becomes the manager's main skin data, and the second set does not
    // replace it.
    EXPECT_EQ(skin::SkinManager()->mainSkinData(), &withMainMenu);
}

TEST_F(SkinSetTest, FormSkinWithoutHandler)
{
    TSkinSet set;
    struct Case {
        const char* cls;
        bool fastReport;
        bool skin;
    };
    // With no handler, SysMonthCal32 is refused. TfrPreview and Tfr are refused when the
    // xcFastReport gate is on, TfrPreview is skinned when it is off, and TForm1 is skinned.
    const Case cases[] = {
        {"SysMonthCal32", false, false}, {"TfrPreview", false, true}, {"TfrPreview", true, false},
        {"TForm1", true, true},          {"Tfr", true, false},
    };
    for (const Case& c : cases) {
        set.setSkinControls(c.fastReport ? skin::kDefaultSkinControls | skin::bit(skin::xcFastReport)
                                         : skin::kDefaultSkinControls);
        // doSkin starts as true for every case, and DoFormSkin may clear it.
        bool doSkin = true;
        set.DoFormSkin(nullptr, QString::fromLatin1(c.cls), doSkin);
        EXPECT_EQ(doSkin, c.skin) << c.cls << " fast report " << c.fastReport;
    }
    QWidget w;
    bool doSkin = true;
    QString asked;
    set.OnFormSkin = [&](TSkinSet*, const QString& cls, bool& d) {
        asked = cls;
        d = cls != QLatin1String("TSplashWindow");
    };
    // Once a handler is set, it overrides the built-in refusal of SysMonthCal32. The window passed
    // in is recorded as LastWindow.
    set.DoFormSkin(&w, "SysMonthCal32", doSkin);
    EXPECT_TRUE(doSkin) << "the handler decides";
    EXPECT_EQ(asked, "SysMonthCal32");
    EXPECT_EQ(set.LastWindow(), &w);
}

TEST_F(SkinSetTest, CaptionButtonHints)
{
    TSkinSet set;
    set.ShowButtonHint(QRect(10, 10, 20, 20), "Fermer");
    EXPECT_TRUE(set.HintShown());
    set.HideButtonHint();
    EXPECT_FALSE(set.HintShown());
    // With the caption-button hint option cleared, ShowButtonHint shows nothing.
    set.setOptions(skin::kDefaultSkinOptions & ~skin::bit(skin::xoCaptionButtonHint));
    set.ShowButtonHint(QRect(10, 10, 20, 20), "Fermer");
    EXPECT_FALSE(set.HintShown());
}
