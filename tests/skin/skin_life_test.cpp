// The skin engine living inside a program: one form holding every skinned
// widget kind is shown, resized, re-fonted, re-themed, skinned off and on,
// given a new skin file, and deleted before or after its skin data; modal
// dialogs run skinned; handlers switch skinning off and pump events.
#include "mouse_drag.h"
#include "rewritten_skin.h"
#include "skin/skin_draw.h"
#include "skin/skin_manager.h"
#include "skin/skin_set.h"
#include "skin/skin_widgets.h"
#include "skin/skinned_form.h"
#include "skin/skinned_menu.h"
#include "test_time.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSizeGrip>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace skin;

namespace
{

// A ceiling against a hang, around windows shown and skinned.
const int kWaitMs = TestMs(30000);

// Controls of other families, with the published "Transparent" property.
class QOtherPanel : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool Transparent MEMBER transparent)
public:
    // Bound to the "Transparent" property through Q_PROPERTY MEMBER, so a write through the
    // meta-object lands here directly. It starts false, so PanelAndTrackbarKindsSetTransparent can
    // only read true if something set the property while the control was being skinned.
    bool transparent = false;
};

// A second class, separate from the panel, so the panel entry and the trackbar entry given to
// setSkinThirdParty each have their own control to act on and can be checked apart.
class QOtherTrack : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool Transparent MEMBER transparent)
public:
    bool transparent = false;
};

// Builds the window icon for EveryKindForm. TopCornersShowTheBordersAndTheIconHasNoMagentaFringe
// counts its green pixels (more than 50 wanted) and looks for magenta where its soft edge meets
// the caption.
QIcon roundIcon()
{
    // An anti-aliased disc: its edge pixels are partly transparent.
    QPixmap pm(16, 16);
    // Cleared to transparent first. Without it the pixmap holds whatever memory it got, and the
    // pixels outside the disc would not be see-through.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    // Antialiasing is what gives the edge pixels partial alpha. Those edge pixels are the ones a
    // colour-keyed caption could fringe with magenta.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Pure enough green to pass the icon check (green above 100, red and blue below 60), and far
    // from magenta, so any magenta pixel inside the icon rectangle cannot come from the icon
    // itself.
    p.setBrush(QColor(0, 160, 0));
    // A disc of diameter 13 set 1.5 px in, so the whole edge stays inside the 16 x 16 pixmap and
    // is antialiased rather than clipped; it covers about 133 pixels at that size.
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    return QIcon(pm);
}

// Every widget kind the engine skins, on one main window with a menu bar.
struct EveryKindForm {
    // Owns the window, and through Qt parenting every widget below it. Letting the struct go out
    // of scope therefore destroys the whole form while it may still be skinned, which
    // FormDeletedFirstThenTheSkinData relies on.
    std::unique_ptr<QMainWindow> window = std::make_unique<QMainWindow>();
    // Kept so the click tests can connect to and click this exact button.
    QPushButton* button = nullptr;
    // The focus target for the keyboard tests. Its text starts as "1", and several tests check it
    // is unchanged to show that no key press reached it.
    QLineEdit* edit = nullptr;
    // Kept so a popup opened by F10, Alt alone or Alt+F can be compared with this menu by pointer.
    QMenu* fileMenu = nullptr;

    // Fills one main window with a push button, check boxes, a radio button, a group box, a line
    // edit, a spin box, a combo box, a date edit with a calendar popup, a progress bar, a slider,
    // a scroll bar, a scroll area, a tab widget holding a table and a text edit, a menu bar and a
    // status bar. Together they give the skinner the many controls
    // EveryKindLivesThroughResizeFontThemeAndSkinningOffAndOn needs (at least 15).
    EveryKindForm()
    {
        window->setWindowTitle(QStringLiteral("Tous les contrôles"));
        window->setWindowIcon(roundIcon());
        // The ampersand makes F the accelerator of this menu, so Alt+F opens it; the menu-bar
        // tests expect this same pointer back.
        fileMenu = window->menuBar()->addMenu(QStringLiteral("&Fichier"));
        fileMenu->addAction(QStringLiteral("&Quitter"));
        // The second menu has L as its accelerator. MenuBarFollowsTheKeyboardAndTheMenusChanges
        // reaches it as the menu of the menu bar's second action and expects Alt+L to open it.
        window->menuBar()->addMenu(QStringLiteral("&Lecteur"))->addAction(QStringLiteral("&Version"));
        // Created without a parent; setCentralWidget later in the constructor hands it to the main
        // window, which then owns it.
        auto* central = new QWidget;
        auto* grid = new QGridLayout(central);
        button = new QPushButton(QStringLiteral("Lire"));
        grid->addWidget(button, 0, 0);
        grid->addWidget(new QCheckBox(QStringLiteral("USB")), 0, 1);
        grid->addWidget(new QRadioButton(QStringLiteral("Mini")), 0, 2);
        auto* group = new QGroupBox(QStringLiteral("Options"));
        auto* inGroup = new QVBoxLayout(group);
        inGroup->addWidget(new QCheckBox(QStringLiteral("Série")));
        grid->addWidget(group, 1, 0);
        // The text "1" is the value several tests compare against after sending keys, to prove the
        // edit received none of them.
        edit = new QLineEdit(QStringLiteral("1"));
        grid->addWidget(edit, 1, 1);
        auto* spin = new QSpinBox;
        spin->setRange(0, 255);
        grid->addWidget(spin, 1, 2);
        auto* combo = new QComboBox;
        combo->addItems({QStringLiteral("USB"), QStringLiteral("COM1")});
        grid->addWidget(combo, 2, 0);
        // The calendar popup gives the date edit a drop-down button, one more sub-control for the
        // skinner to handle.
        auto* date = new QDateEdit(QDate(2026, 12, 13));
        date->setCalendarPopup(true);
        grid->addWidget(date, 2, 1);
        auto* progress = new QProgressBar;
        progress->setValue(40);
        grid->addWidget(progress, 2, 2);
        grid->addWidget(new QSlider(Qt::Horizontal), 3, 0);
        auto* bar = new QScrollBar(Qt::Horizontal);
        bar->setRange(0, 100);
        grid->addWidget(bar, 3, 1);
        // The inner label's minimum of 400 x 300 is larger than the area gets in the grid, so the
        // scroll area shows its own scroll bars.
        auto* area = new QScrollArea;
        auto* inner = new QLabel(QStringLiteral("zone"));
        inner->setMinimumSize(400, 300);
        area->setWidget(inner);
        grid->addWidget(area, 3, 2);
        auto* tabs = new QTabWidget;
        // Twenty rows are more than fit on the tab, so the table shows a vertical scroll bar as
        // well as its header.
        auto* table = new QTableWidget(20, 3);
        table->setHorizontalHeaderLabels({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
        tabs->addTab(table, QStringLiteral("Carte"));
        tabs->addTab(new QTextEdit(QStringLiteral("journal")), QStringLiteral("Journal"));
        // Spans all three columns of the bottom row so the tab widget gets the width it needs.
        grid->addWidget(tabs, 4, 0, 1, 3);
        window->setCentralWidget(central);
        window->statusBar()->showMessage(QStringLiteral("Prêt"));
        // The starting size. The first test later resizes to 720 x 540 to check that the frame
        // follows a resize.
        window->resize(560, 460);
    }

    // The window first, then every descendant that findChildren finds recursively. That includes
    // the menus and the inner parts of composite widgets, such as a spin box's line edit, so a
    // theme or style event sent over this list reaches every widget the skinner may have wrapped.
    [[nodiscard]] std::vector<QWidget*> widgets() const
    {
        std::vector<QWidget*> all{window.get()};
        for (QWidget* w : window->findChildren<QWidget*>())
            all.push_back(w);
        return all;
    }
};

// What a widget carries that skinning changes and must give back.
struct WidgetLook {
    // The widget these values were taken from. The defaulted operator== compares it too, so two
    // lists only match position by position if both hold the same widgets in the same order.
    QWidget* widget;
    // WA_SetPalette is set when a palette was given explicitly. If the skinner set a palette and
    // did not take it back, this flag would differ.
    bool ownPalette;
    // The colour of the widget's own background role, so a palette that changed only that one role
    // is still caught.
    QColor background;
    // Hover and mouse tracking are both things a skinner may switch on to get hot-tracking; both
    // must go back to what they were.
    bool hover;
    bool tracking;
    // The defaulted comparison compares every field, pointer included, and gtest uses it in
    // EXPECT_EQ.
    bool operator==(const WidgetLook&) const = default;
};

// Takes the top widget and then its descendants in findChildren order.
// SkinningOffGivesBackEveryWidgetsOwnLook compares two such lists position by position, so the
// widget tree must be the same between the two calls.
std::vector<WidgetLook> looksOf(const QWidget& top)
{
    std::vector<WidgetLook> looks;
    QList<QWidget*> all = top.findChildren<QWidget*>();
    // const_cast only because WidgetLook stores a non-const pointer; nothing is changed through
    // it.
    all.prepend(const_cast<QWidget*>(&top));
    for (QWidget* w : all)
        looks.push_back({w, w->testAttribute(Qt::WA_SetPalette), w->palette().color(w->backgroundRole()),
                         w->testAttribute(Qt::WA_Hover), w->hasMouseTracking()});
    return looks;
}

// Each test starts with the stored skin loaded into set_, and with both the set and the manager
// active, so a window that is shown and activated gets skinned. TearDown takes this apart in an
// order that lets the next test start clean.
class SkinLifeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Without a parent the set belongs to the fixture; TearDown deletes it. Tests that delete
        // it early either set set_ to nullptr, which makes that delete a no-op, or recreate it.
        set_ = CreateSkinSet1(nullptr, StoredSkinFile());
        ASSERT_FALSE(set_->NoSkin());
        // The manager is fetched and never deleted here. Later checks go through it: FindSkinForm,
        // PurgeForms, formCount, mdiMaximized.
        manager_ = SkinManager();
        ASSERT_NE(manager_, nullptr);
        // Running state, then the set active, then the manager active. The helpers below wait for
        // a skinner to appear once a window is activated after this.
        manager_->setState(smRunning);
        set_->setActive(true);
        manager_->setActive(true);
    }
    void TearDown() override
    {
        // Skins are removed while the set still exists, then the set is deleted, then the manager
        // goes inactive. processEvents lets the removals and any deferred deletes finish before
        // the next test's SetUp.
        manager_->UnskinAll();
        delete set_;
        manager_->setActive(false);
        QApplication::processEvents();
    }

    TSkinnedForm* skinnerOf(const QWidget* w) const
    {
        // dynamic_cast gives nullptr both when the window has no skinner and when the skinner
        // found is not a TSkinnedForm, so every caller can treat a nullptr result as "not
        // skinned".
        return dynamic_cast<TSkinnedForm*>(manager_->FindSkinForm(w));
    }
    // Shows and activates the window; the manager skins it as it activates.
    TSkinnedForm* show(QWidget& w)
    {
        // The window is shown and made the active window explicitly, because the offscreen
        // platform may not activate it by itself.
        w.show();
        QApplication::setActiveWindow(&w);
        // Polls until a skinner exists and reports fsSkinned. A skinner that exists but is still
        // partway through skinning does not count.
        const bool skinned = QTest::qWaitFor(
            [&] {
                const TSkinnedForm* s = skinnerOf(&w);
                return s && s->state() == fsSkinned;
            },
            kWaitMs);
        // nullptr after kWaitMs without a skinned state. Callers ASSERT_NE on the result, so a
        // window that never gets skinned fails the test at that point instead of crashing later.
        return skinned ? skinnerOf(&w) : nullptr;
    }
    // Shows the frame at 700 x 520: the MDI child's skinner once skinned.
    TSkinnedForm* showWithChild(QMainWindow& main, const QMdiSubWindow* sub)
    {
        // 700 x 520 leaves room in the area for a 260 x 164 child at (120, 90) with space to move
        // and grow around it.
        main.resize(700, 520);
        if (!show(main))
            return nullptr;
        // The MDI child is skinned after its frame and separately from it, so this is a second
        // wait with its own ceiling.
        const bool skinned =
            QTest::qWaitFor([&] { return skinnerOf(sub) && skinnerOf(sub)->state() == fsSkinned; }, kWaitMs);
        return skinned ? skinnerOf(sub) : nullptr;
    }
    bool skinningOff(const QWidget& w)
    {
        // Turning the set off is enough. The wait ends when the window no longer has a skinner,
        // and the result is false if that takes longer than the ceiling.
        set_->setActive(false);
        return QTest::qWaitFor([&] { return !skinnerOf(&w); }, kWaitMs);
    }
    bool skinningOn(const QWidget& w)
    {
        // Turning skinning back on needs both a skinner and the fsSkinned state again, the same
        // condition show() waits for.
        set_->setActive(true);
        return QTest::qWaitFor(
            [&] {
                const TSkinnedForm* s = skinnerOf(&w);
                return s && s->state() == fsSkinned;
            },
            kWaitMs);
    }
    // Counts only the descendants of top, not top itself, that have a skin control. This number is
    // compared with a lower bound before and after skinning off and on.
    static int skinnedControls(const TSkinnedForm& form, const QWidget& top)
    {
        int n = 0;
        for (QWidget* w : top.findChildren<QWidget*>())
            n += form.FindSkinControl(w) ? 1 : 0;
        return n;
    }
    // Paints every widget at once (the paths a repaint after a change takes).
    static void repaintAll(const EveryKindForm& f)
    {
        // repaint() paints at once rather than queueing, and grab() renders the whole tree once
        // more into a pixmap that is thrown away. Any crash or sanitizer report from the paint
        // paths shows up here.
        f.window->repaint();
        (void)f.window->grab();
    }

    // Owned by the fixture. It can be nullptr for a moment between a test deleting it and
    // recreating it.
    TSkinSet* set_ = nullptr;
    // The manager instance; the fixture does not delete it.
    TSkinManager* manager_ = nullptr;
};

// One form is shown and then resized, given a larger font, sent theme and style changes, and
// skinned off and on. After each step it must still be skinned, frameless, and have its client
// area at the borders it had when first shown.
TEST_F(SkinLifeTest, EveryKindLivesThroughResizeFontThemeAndSkinningOffAndOn)
{
    EveryKindForm f;
    TSkinnedForm* skinner = show(*f.window);
    ASSERT_NE(skinner, nullptr);
    // At least 15 of the form's descendants have a skin control after the first skinning; the same
    // bound is checked again after skinning off and on.
    EXPECT_GE(skinnedControls(*skinner, *f.window), 15);
    // Taken once while first shown. Every later check compares against these values, so a resize,
    // font or theme change must not change the frame's borders.
    const TFrameBorders b = skinner->borders();

    // An ASSERT inside the lambda returns from the lambda only; SCOPED_TRACE labels any failure
    // with the step that was just done.
    const auto checkSkinned = [&](const char* step) {
        SCOPED_TRACE(step);
        TSkinnedForm* s = skinnerOf(f.window.get());
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->state(), fsSkinned);
        EXPECT_TRUE(f.window->windowFlags().testFlag(Qt::FramelessWindowHint));
        // The client area starts at the left border and below both the caption and the skinned
        // menu bar. For example, with borders of 4 and 22 and a menu bar of 19, the contents begin
        // at (4, 41).
        EXPECT_EQ(f.window->contentsRect().topLeft(), QPoint(b.left, b.top + s->menuBarHeight()));
        repaintAll(f);
    };
    checkSkinned("shown");

    // The new size only takes effect once the resulting events are processed, hence the
    // processEvents before the check.
    f.window->resize(720, 540);
    QApplication::processEvents();
    checkSkinned("resized");

    QFont font = f.window->font();
    // Four points larger changes the metrics the caption and the menu bar are drawn with, which
    // would show up as a moved client area if the borders were recomputed.
    font.setPointSize(font.pointSize() + 4);
    f.window->setFont(font);
    QApplication::processEvents();
    checkSkinned("re-fonted");

    // ThemeChange and StyleChange are sent synchronously to every widget, menus and inner parts
    // included, as a real change of platform theme would reach them.
    for (QWidget* w : f.widgets()) {
        QEvent theme(QEvent::ThemeChange);
        QApplication::sendEvent(w, &theme);
        QEvent style(QEvent::StyleChange);
        QApplication::sendEvent(w, &style);
    }
    QApplication::processEvents();
    checkSkinned("themed");

    // Turning skinning off must give the native frame back, so the frameless hint is gone.
    ASSERT_TRUE(skinningOff(*f.window));
    EXPECT_FALSE(f.window->windowFlags().testFlag(Qt::FramelessWindowHint));
    repaintAll(f);
    // Skinned again from the same set: the same checks as at first show, including the count of
    // skinned controls.
    ASSERT_TRUE(skinningOn(*f.window));
    checkSkinned("skinned again");
    EXPECT_GE(skinnedControls(*skinnerOf(f.window.get()), *f.window), 15);
}

// A click handler that switches skinning off and pumps events while the
// button's skinner is still on the stack.
TEST_F(SkinLifeTest, HandlerSwitchingSkinningOffAndPumpingEventsReturnsSafely)
{
    // The click handler switches skinning off and then pumps events with qWait, so the set is
    // turned off while the button's press and release are still being handled.
    EveryKindForm f;
    ASSERT_NE(show(*f.window), nullptr);
    int clicks = 0;
    QObject::connect(f.button, &QPushButton::clicked, [&] {
        ++clicks;
        set_->setActive(false);
        // Twice kSkinCommandDelayMs, so that if the off-command is handled after that delay it
        // normally runs inside this wait, with the handler still on the stack.
        QTest::qWait(2 * kSkinCommandDelayMs);
    });
    // mouseClick sends the press and release synchronously, so the handler, including its wait,
    // has run by the next line.
    QTest::mouseClick(f.button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    // The command's timer may come after the handler's wait on a busy machine.
    EXPECT_TRUE(QTest::qWaitFor([&] { return skinnerOf(f.window.get()) == nullptr; }, kWaitMs));
    EXPECT_FALSE(f.window->windowFlags().testFlag(Qt::FramelessWindowHint));
    // The same button, plain now, still clicks.
    QObject::disconnect(f.button, nullptr, nullptr, nullptr);
    QObject::connect(f.button, &QPushButton::clicked, [&] { ++clicks; });
    QTest::mouseClick(f.button, Qt::LeftButton);
    // The second click reaches the button plain, without any skinner involved.
    EXPECT_EQ(clicks, 2);
    // Skinned again, so the fixture's TearDown starts from the same state as in the other tests.
    ASSERT_TRUE(skinningOn(*f.window));
    repaintAll(f);
}

TEST_F(SkinLifeTest, HeldScrollArrowWhoseHandlerSwitchesSkinningOffReturnsSafely)
{
    EveryKindForm f;
    ASSERT_NE(show(*f.window), nullptr);
    // The first QScrollBar that findChild reaches in the form, whichever widget it belongs to.
    auto* bar = f.window->findChild<QScrollBar*>();
    ASSERT_NE(bar, nullptr);
    int moves = 0;
    // The third step comes from the skinner's repeat, not from the press.
    QObject::connect(bar, &QScrollBar::valueChanged, [&] {
        if (++moves == 3) {
            set_->setActive(false);
            QTest::qWait(2 * kSkinCommandDelayMs);
        }
    });
    // Four pixels in from the right end, at half height: on a horizontal bar, the arrow that steps
    // the value up.
    const QPoint arrow(bar->width() - 4, bar->height() / 2);
    // The press is sent without a release, so the button stays held and any further steps must
    // come from repetition, not from more presses.
    QMouseEvent press(QEvent::MouseButtonPress, arrow, bar->mapToGlobal(arrow), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &press);
    // Waits for three changes. The press gives the first; the others come while the button is
    // held.
    ASSERT_TRUE(QTest::qWaitFor([&] { return moves >= 3; }, kWaitMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return skinnerOf(f.window.get()) == nullptr; }, kWaitMs));
    // Released only after the skinner has gone, so the release reaches the bar when it is plain
    // again.
    QMouseEvent release(QEvent::MouseButtonRelease, arrow, bar->mapToGlobal(arrow), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &release);
    repaintAll(f);
}

// A new skin file is set while windows are skinned with the old one. The form is painted before
// the reskin, and afterwards every caption button must come from the new model.
TEST_F(SkinLifeTest, NewSkinFileOnALiveSkinRepaintsSafelyUntilTheReskin)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("acier.skn"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The stored skin written out as a file: the same look as the one in use, but loaded again
        // through setSkinFile, so the model is rebuilt.
        file.write(StoredSkinFile());
    }
    EveryKindForm f;
    TSkinnedForm* skinner = show(*f.window);
    ASSERT_NE(skinner, nullptr);
    // setSkinFile replaces the model right away, while the skinned form still holds the old skin.
    set_->setSkinFile(path);
    ASSERT_FALSE(set_->NoSkin());
    // Painted before the manager re-skins, 250 ms later.
    repaintAll(f);
    // Waits for caption buttons to exist again, which is the sign that the form has been reskinned
    // from the new model.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !skinner->captionButtons().empty(); }, kWaitMs));
    // Each caption button's element pointer must be found among the new model's caption buttons. A
    // button still pointing into the replaced model would fail here.
    for (const auto& button : skinner->captionButtons()) {
        const auto& now = set_->model().CaptionButtons;
        EXPECT_TRUE(std::any_of(now.begin(), now.end(), [&](const auto& e) {
            return e.get() == button->element;
        })) << "the caption buttons come from the new skin";
    }
    repaintAll(f);
}

// The skin set is deleted while its form is skinned. The form must stay intact, become plain
// again, and keep painting.
TEST_F(SkinLifeTest, SkinDataDeletedFirstLeavesTheFormWholeAndPlain)
{
    EveryKindForm f;
    ASSERT_NE(show(*f.window), nullptr);
    // The skinned size, with the skin's frame included. The check below expects the plain window
    // to be narrower.
    const QSize skinnedSize = f.window->size();
    // The set goes while the skinner is still attached. Setting set_ to nullptr keeps TearDown
    // from deleting it a second time.
    delete set_;
    set_ = nullptr;
    // Painted both before and after pending events run, so both the state right after the deletion
    // and the state after the events it caused are exercised.
    repaintAll(f);
    QApplication::processEvents();
    repaintAll(f);
    EXPECT_EQ(skinnerOf(f.window.get()), nullptr);
    EXPECT_FALSE(f.window->windowFlags().testFlag(Qt::FramelessWindowHint));
    // The skinned frame added width; without it the window is narrower than it was while skinned.
    EXPECT_LT(f.window->width(), skinnedSize.width()) << "the frame went with the skin";
    // A set again before TearDown, so the fixture ends this test in the same state as the others.
    set_ = CreateSkinSet1(nullptr, StoredSkinFile());
}

TEST_F(SkinLifeTest, FormDeletedFirstThenTheSkinData)
{
    {
        // The form is destroyed at the end of this block while still skinned, the skin set
        // outliving it.
        EveryKindForm f;
        ASSERT_NE(show(*f.window), nullptr);
        // A menu caption is changed just before destruction, so a change the skinned menu bar may
        // react to is still pending when the window goes.
        f.window->menuBar()->actions().at(0)->setText(QStringLiteral("&Dossier"));
    }
    QApplication::processEvents();
    // Once pending events have run, PurgeForms must find no skinner left over for the destroyed
    // window.
    manager_->PurgeForms();
    EXPECT_EQ(manager_->formCount(), 0);
    // The set deleted after its form, then recreated for the second half of the test.
    delete set_;
    set_ = nullptr;
    QApplication::processEvents();
    set_ = CreateSkinSet1(nullptr, StoredSkinFile());

    // The window owns its skin data, as the console's main window does.
    auto* f = new EveryKindForm;
    // Parented to the window, so the window owns this set and deleting the window deletes it too.
    // The returned pointer is not kept for that reason.
    ASSERT_FALSE(CreateSkinSet1(f->window.get(), StoredSkinFile())->NoSkin());
    ASSERT_NE(show(*f->window), nullptr);
    // Deletes the window together with its own skin set while it is skinned. No skinner may remain
    // afterwards.
    delete f;
    QApplication::processEvents();
    manager_->PurgeForms();
    EXPECT_EQ(manager_->formCount(), 0);
}

// A skinned MDI child lives through being shown, resized, re-fonted,
// themed, maximised and restored inside a nested event loop, and deleted
// before or after its area and main window, while moved or sized by the
// keys.
TEST_F(SkinLifeTest, MdiChildLivesThroughResizeFontThemeNestedLoopAndDeletionInEitherOrder)
{
    // Three endings: the child deleted first while moved by the keys, the main window deleted with
    // the child maximised, and the main window deleted with the child minimised while sized by the
    // keys.
    enum class End { ChildFirst, MainWhileMaximized, MainWhileMinimized };
    for (const End end : {End::ChildFirst, End::MainWhileMaximized, End::MainWhileMinimized}) {
        const bool childFirst = end == End::ChildFirst;
        SCOPED_TRACE(childFirst ? "sub-window deleted first" : "main window deleted first");
        // Allocated with new because each branch ends by deleting main; the area and the child go
        // with it as Qt children.
        auto* main = new QMainWindow;
        main->menuBar()->addMenu(QStringLiteral("&Fichier"))->addAction(QStringLiteral("&Quitter"));
        auto* area = new QMdiArea;
        main->setCentralWidget(area);
        main->resize(600, 420);
        auto* edit = new QLineEdit(QStringLiteral("lecteur"));
        // A QPointer, so the checks can tell when the child has been deleted along with its area
        // or main window.
        QPointer<QMdiSubWindow> sub = area->addSubWindow(edit);
        sub->setWindowTitle(QStringLiteral("Lecteur"));
        sub->resize(260, 160);
        ASSERT_NE(show(*main), nullptr);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const TSkinnedForm* s = skinnerOf(sub);
                return s && s->state() == fsSkinned;
            },
            kWaitMs));
        // The child's borders as first skinned. An MDI child has no menu bar, so its contents
        // start exactly at the left and top borders.
        const TFrameBorders b = skinnerOf(sub)->borders();
        const auto checkFramed = [&](const char* step) {
            SCOPED_TRACE(step);
            ASSERT_FALSE(sub.isNull());
            TSkinnedForm* s = skinnerOf(sub);
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->state(), fsSkinned);
            EXPECT_EQ(sub->contentsRect().topLeft(), QPoint(b.left, b.top));
            sub->repaint();
            (void)main->grab();
        };
        checkFramed("shown");

        // The exact size must come back. The skinner may not grow or shrink a size the program
        // sets while the child is skinned.
        sub->resize(300, 200);
        QApplication::processEvents();
        checkFramed("resized");
        EXPECT_EQ(sub->size(), QSize(300, 200));

        QFont font = sub->font();
        font.setPointSize(font.pointSize() + 4);
        sub->setFont(font);
        QApplication::processEvents();
        checkFramed("re-fonted");

        // The child frame and its edit both get the theme and style changes, as the top-level
        // form's widgets did.
        for (QWidget* w : {static_cast<QWidget*>(sub.data()), static_cast<QWidget*>(edit)}) {
            QEvent theme(QEvent::ThemeChange);
            QApplication::sendEvent(w, &theme);
            QEvent style(QEvent::StyleChange);
            QApplication::sendEvent(w, &style);
        }
        QApplication::processEvents();
        checkFramed("themed");

        // Maximised and restored from a timer while a nested loop runs.
        QEventLoop loop;
        bool bareWhenMaximized = false;
        // Run from a zero timer, so it happens inside the nested loop. The child is the timer's
        // context, so the lambda is dropped if the child is gone.
        QTimer::singleShot(0, sub, [&] {
            sub->showMaximized();
            QApplication::processEvents();
            // Maximised inside the area, the child has no skinned frame: its contents fill the
            // whole widget, and the manager reports an MDI child maximised.
            bareWhenMaximized = sub->contentsRect() == sub->rect() && manager_->mdiMaximized();
            sub->showNormal();
            QApplication::processEvents();
            loop.quit();
        });
        // Only ends the loop if the lambda never gets to quit it.
        QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit); // a ceiling only
        loop.exec();
        EXPECT_TRUE(bareWhenMaximized);
        EXPECT_FALSE(manager_->mdiMaximized());
        checkFramed("maximised and restored in a nested loop");

        // Minimized, tiled and given another menu bar while a nested loop runs.
        QEventLoop again;
        bool iconicWhenMinimized = false;
        QTimer::singleShot(0, sub, [&] {
            sub->showMinimized();
            QApplication::processEvents();
            const TSkinnedForm* s = skinnerOf(sub);
            // Minimised, the skinner reports the child as iconic, and the child must keep a
            // non-empty size so there is still something to draw.
            iconicWhenMinimized = s && s->mdiIconic() && !sub->size().isEmpty();
            (void)sub->grab();
            sub->showNormal();
            QApplication::processEvents();
            // Tiling resizes and moves every child at once while the loop runs.
            area->tileSubWindows();
            auto* bar = new QMenuBar;
            bar->addMenu(QStringLiteral("&Lecteur"))->addAction(QStringLiteral("&Version"));
            // setMenuBar replaces the main window's bar; the old bar is deleted later through
            // deleteLater.
            main->setMenuBar(bar);
            QApplication::processEvents();
            again.quit();
        });
        QTimer::singleShot(kWaitMs, &again, &QEventLoop::quit); // a ceiling only
        again.exec();
        // Runs pending deleteLater deletions now, such as the menu bar replaced in the nested
        // loop, so the checks below run with it gone.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        EXPECT_TRUE(iconicWhenMinimized);
        checkFramed("minimized, restored, tiled and a new menu bar in a nested loop");
        // Back to the size the checks used, before the ending under test.
        sub->resize(300, 200);
        QApplication::processEvents();

        if (childFirst) {
            // Moved by the keys as it goes.
            skinnerOf(sub)->SysCommand(SC_MOVE);
            EXPECT_EQ(skinnerOf(sub)->keyTracking(), ktMove);
            delete sub.data();
            QApplication::processEvents();
            (void)main->grab();
            delete main;
        } else if (end == End::MainWhileMaximized) {
            // Maximized as it goes with its main window.
            sub->showMaximized();
            QApplication::processEvents();
            ASSERT_TRUE(manager_->mdiMaximized());
            delete main;
            EXPECT_TRUE(sub.isNull());
            EXPECT_FALSE(manager_->mdiMaximized()) << "no child is maximized any more";
        } else {
            sub->showMinimized();
            QApplication::processEvents();
            ASSERT_TRUE(skinnerOf(sub) && skinnerOf(sub)->mdiIconic());
            // Sized by the keys as its main window goes.
            skinnerOf(sub)->SysCommand(SC_SIZE);
            EXPECT_EQ(skinnerOf(sub)->keyTracking(), ktSize);
            delete main;
            EXPECT_TRUE(sub.isNull());
        }
        // The keys are the program's again.
        QLineEdit after(QStringLiteral("ab"));
        after.setCursorPosition(0);
        QTest::keyClick(&after, Qt::Key_Right);
        EXPECT_EQ(after.cursorPosition(), 1);
        QApplication::processEvents();
        // Nothing from this round may remain in the manager before the next ending starts.
        manager_->PurgeForms();
        EXPECT_EQ(manager_->formCount(), 0);
    }
}

// exec() of a skinned dialog: it stays open and modal until answered, and
// gives the answer back.
TEST_F(SkinLifeTest, ModalDialogsRunSkinnedAndKeepTheirResult)
{
    // A skinned owner window, so each dialog is opened as the child of a skinned form.
    EveryKindForm owner;
    ASSERT_NE(show(*owner.window), nullptr);
    struct Case {
        const char* name;
        std::function<QDialog*(QWidget*)> make;
        std::function<void(QDialog*)> answer;
        int expected;
    };
    // A plain dialog answered with done(7), and a message box answered by clicking its Yes button;
    // exec() must return 7 and QMessageBox::Yes respectively.
    const Case cases[] = {
        {"dialog", [](QWidget* parent) { return new QDialog(parent); }, [](QDialog* d) { d->done(7); }, 7},
        {"message box",
         [](QWidget* parent) -> QDialog* {
             return new QMessageBox(QMessageBox::Question, QStringLiteral("Confirmation"),
                                    QStringLiteral("Effacer la carte ?"), QMessageBox::Yes | QMessageBox::No,
                                    parent);
         },
         [](QDialog* d) {
             QTest::mouseClick(static_cast<QMessageBox*>(d)->button(QMessageBox::Yes), Qt::LeftButton);
         },
         QMessageBox::Yes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Deleted at the end of each case, after exec() has returned.
        std::unique_ptr<QDialog> dialog(c.make(owner.window.get()));
        dialog->resize(300, 120);
        bool skinned = false;
        bool modal = false;
        bool answered = false;
        // The timer fires once exec's own loop is running, so the dialog is made active while it
        // is already modal.
        QTimer::singleShot(0, dialog.get(), [&] { QApplication::setActiveWindow(dialog.get()); });
        // Answered from inside exec() once the dialog runs skinned and modal;
        // the ceiling only ends a dialog that never gets there.
        QElapsedTimer clock;
        clock.start();
        // Polls every 20 ms from inside exec(). It only answers once the dialog is both skinned
        // and the active modal widget, or once the ceiling has passed.
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, dialog.get(), [&] {
            const TSkinnedForm* s = skinnerOf(dialog.get());
            skinned = s && s->state() == fsSkinned;
            modal = dialog->isVisible() && QApplication::activeModalWidget() == dialog.get();
            if (!(skinned && modal) && clock.elapsed() < kWaitMs)
                return;
            // Stopped before answering so the answer is given only once; answering ends exec().
            look.stop();
            repaintAll(owner);
            dialog->repaint();
            // Set before the answer, because the answer may end exec() before any code after it
            // runs.
            answered = true;
            c.answer(dialog.get());
        });
        look.start(20);
        // Blocks in the dialog's own loop until the timer's answer closes it; its return value is
        // the dialog's result.
        const int result = dialog->exec();
        EXPECT_TRUE(answered) << "exec() ended before it was answered";
        EXPECT_TRUE(skinned);
        EXPECT_TRUE(modal);
        EXPECT_EQ(result, c.expected);
    }
}

// A child placed by hand at (5, 5), with no layout, must be shifted by the skinned frame and then
// put back when skinning is turned off.
TEST_F(SkinLifeTest, HandPlacedChildrenMoveWithTheClientArea)
{
    QWidget form;
    form.setWindowTitle(QStringLiteral("Placé à la main"));
    auto* button = new QPushButton(QStringLiteral("Lire"), &form);
    // Placed by hand, with no layout, so only the skinner can move it.
    button->setGeometry(5, 5, 80, 24);
    form.resize(300, 150);
    TSkinnedForm* skinner = show(form);
    ASSERT_NE(skinner, nullptr);
    const TFrameBorders b = skinner->borders();
    // Shifted by the left border and by the top border plus the menu bar height. For example, with
    // borders of 4 and 22 and no menu bar, the button moves to (9, 27).
    EXPECT_EQ(button->pos(), QPoint(5 + b.left, 5 + b.top + skinner->menuBarHeight()));
    form.resize(340, 200);
    QApplication::processEvents();
    // A resize must not shift the button a second time.
    EXPECT_EQ(button->pos(), QPoint(5 + b.left, 5 + b.top + skinner->menuBarHeight()));
    ASSERT_TRUE(skinningOff(form));
    // Once skinning is off, the button is back at the place the program gave it.
    EXPECT_EQ(button->pos(), QPoint(5, 5));
}

// Compares the top rows of the two side borders in a grab of the window with the side elements
// composed on their own, then checks that the caption's icon has no magenta pixels.
TEST_F(SkinLifeTest, TopCornersShowTheBordersAndTheIconHasNoMagentaFringe)
{
    EveryKindForm f;
    TSkinnedForm* skinner = show(*f.window);
    ASSERT_NE(skinner, nullptr);
    // Drawn as active, so the grab shows the active look of the frame.
    skinner->NcActivate(true);
    const QImage shot = f.window->grab().toImage();
    const TFrameBorders b = skinner->borders();
    const TSkinModel& m = set_->model();
    const int h = shot.height();
    const int w = shot.width();
    struct Side {
        const char* name;
        const TSkinItemBorder& element;
        int x0;
        int width;
    };
    // The left side starts at x = 0 and is b.left wide; the right side starts at the grab's width
    // minus b.right. For example, a 568-wide grab with a right border of 4 gives the right side x0
    // = 564.
    const Side sides[] = {{"left", m.Left, 0, b.left}, {"right", m.Right, w - b.right, b.right}};
    for (const Side& s : sides) {
        SCOPED_TRACE(s.name);
        // The side element composed alone, the height of the whole window, as the frame would
        // stretch or tile it.
        const QImage border = ComposeSkinElement({0, 0, s.width, h}, s.element.Bitmap, s.element.margins(), 1,
                                                 s.element.Frame, s.element.Tile == 0, false);
        ASSERT_FALSE(border.isNull());
        int compared = 0;
        // Only the top b.top rows are compared: where the side border meets the caption in the
        // window's corners.
        for (int y = 0; y < b.top; ++y)
            for (int x = 0; x < s.width; ++x) {
                const QRgb want = border.pixel(x, y);
                // Magenta pixels in the element are the ones the window's region cuts away, so
                // there is nothing of them to compare.
                if ((want & 0xFFFFFF) == 0xFF00FF)
                    continue; // cut away by the region
                // Only the colour is compared, since the grab and the composed element may differ
                // in alpha.
                EXPECT_EQ(shot.pixel(s.x0 + x, y) & 0xFFFFFF, want & 0xFFFFFF) << x << "," << y;
                ++compared;
            }
        // Fails if every pixel in the corner was skipped, so the comparison cannot pass with
        // nothing compared.
        EXPECT_GT(compared, 0);
    }

    // The last visible button that is an icon. The fringe check needs the icon's rectangle inside
    // the grab.
    const TWinSysButton* icon = nullptr;
    for (const auto& button : skinner->captionButtons())
        if (button->isIcon() && button->visible)
            icon = button.get();
    ASSERT_NE(icon, nullptr);
    int green = 0;
    // The rectangle's right and bottom edges are treated as exclusive.
    for (int y = icon->rect.top; y < icon->rect.bottom; ++y)
        for (int x = icon->rect.left; x < icon->rect.right; ++x) {
            const QColor c = shot.pixelColor(x, y);
            // A pixel counts as fringe if both red and blue are more than 25 above green. For
            // example, (200, 60, 200) gives 140 and fails; a green edge blended over grey, such as
            // (96, 128, 96), gives a negative value and passes.
            EXPECT_FALSE(std::min(c.red(), c.blue()) - c.green() > 25)
                << "magenta fringe at " << x << "," << y;
            // Pixels close to the icon's green count here. More than 50 shows that the icon was
            // drawn at all.
            green += c.green() > 100 && c.red() < 60 && c.blue() < 60 ? 1 : 0;
        }
    EXPECT_GT(green, 50) << "the icon is drawn";
}

// A form whose children have looks of their own: after skinning off, every
// widget has its palette and attributes back, and the form its pixels.
TEST_F(SkinLifeTest, SkinningOffGivesBackEveryWidgetsOwnLook)
{
    // Both switched off, so the form is first shown plain and its look and pixels are taken with
    // no skinner involved.
    set_->setActive(false);
    manager_->setActive(false);
    QWidget form;
    form.setWindowTitle(QStringLiteral("Aspect"));
    auto* layout = new QVBoxLayout(&form);
    auto* tabs = new QTabWidget;
    auto* page = new QWidget;
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->addWidget(new QPushButton(QStringLiteral("Lire")));
    pageLayout->addWidget(new QCheckBox(QStringLiteral("USB")));
    tabs->addTab(page, QStringLiteral("Carte"));
    layout->addWidget(tabs);
    auto* area = new QScrollArea;
    auto* inner = new QLabel(QStringLiteral("zone"));
    inner->setMinimumSize(300, 200);
    area->setWidget(inner);
    layout->addWidget(area);
    auto* table = new QTableWidget(4, 3);
    layout->addWidget(table);
    // A label that fills its background with a palette of its own. Skinning must leave its
    // explicit palette, with that colour, in place once it is off again.
    auto* own = new QLabel(QStringLiteral("couleur propre"));
    own->setAutoFillBackground(true);
    QPalette pal = own->palette();
    pal.setColor(QPalette::Window, QColor(200, 220, 40));
    own->setPalette(pal);
    layout->addWidget(own);
    form.resize(360, 420);
    form.show();
    QApplication::setActiveWindow(&form);
    QApplication::processEvents();
    // The look and the pixels taken before any skinning, to compare with afterwards.
    const std::vector<WidgetLook> before = looksOf(form);
    const QImage pixelsBefore = form.grab().toImage();

    // The manager first, then the set through skinningOn, so that showing it skinned goes through
    // the same steps as the other tests.
    manager_->setActive(true);
    ASSERT_TRUE(skinningOn(form));
    ASSERT_TRUE(skinningOff(form));
    QApplication::processEvents();
    const std::vector<WidgetLook> after = looksOf(form);
    // Same number of widgets. If skinning left a widget behind, or removed one, the comparison
    // element by element could not line up.
    ASSERT_EQ(after.size(), before.size());
    // Compared position by position, so a widget whose palette, background colour, hover or
    // tracking differs from before is named in the failure message by its class and object name.
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(after[i], before[i]) << before[i].widget->metaObject()->className() << " "
                                       << before[i].widget->objectName().toStdString();
    const QImage pixelsAfter = form.grab().toImage();
    ASSERT_EQ(pixelsAfter.size(), pixelsBefore.size());
    // Pixel for pixel equal; a wrong colour anywhere in the unskinned form fails.
    EXPECT_TRUE(pixelsAfter == pixelsBefore) << "the form looks as before skinning";
}

// The drop-down a key press opens in a window whose focus is on `focus`, or
// nullptr. The drop-down runs its own loop: it is looked at, then closed
// once the window system has made it active (closed before, the hidden menu
// would stay the active window and take the next keys).
QWidget* PopupOpenedBy(const std::function<void()>& press, QWidget* window, QWidget* focus)
{
    // The keys reach the window's shortcuts once it is active again after
    // the last drop-down.
    const bool ready = QTest::qWaitFor(
        [&] {
            // No earlier drop-down still open, the window active, and the focus where the keys
            // must start. Before that, the key press could reach the wrong place.
            return !QApplication::activePopupWidget() && QApplication::activeWindow() == window &&
                   focus->hasFocus();
        },
        kWaitMs);
    EXPECT_TRUE(ready) << "the window and its focus";
    // EXPECT_TRUE has already recorded the failure; the caller gets nullptr to assert on.
    if (!ready)
        return nullptr;
    QWidget* opened = nullptr;
    QElapsedTimer seen;
    QTimer look;
    look.setInterval(20);
    // Runs every 20 ms, including from inside the drop-down's own loop while press() is blocked in
    // it.
    QObject::connect(&look, &QTimer::timeout, [&] {
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup)
            return;
        // The first drop-down seen is the one reported, and its clock starts the moment it is
        // seen.
        if (!opened) {
            opened = popup;
            seen.start();
        }
        // Closed once it is the active window, or at the latest 300 ms after it was first seen, so
        // a drop-down that never becomes active still gets closed.
        if (QApplication::activeWindow() == popup || seen.elapsed() >= 300) {
            look.stop();
            popup->close();
        }
    });
    // Started before the press, since the press may not return until the drop-down has closed.
    look.start();
    press();
    // Both a drop-down seen and the timer stopped, meaning it has been closed too.
    EXPECT_TRUE(QTest::qWaitFor([&] { return opened != nullptr && !look.isActive(); }, kWaitMs));
    // Stopped in case the wait above ran out with the timer still going.
    look.stop();
    return opened;
}
} // namespace

namespace
{

// Controls inside a container left plain (by its tag or its kind's gate)
// are skinned; a tagged composite keeps its inner parts plain; the
// application's hook may give its own skinner or none.
TEST_F(SkinLifeTest, DiscoveryWalksEveryControlOfTheWindow)
{
    QWidget form;
    form.setWindowTitle(QStringLiteral("Découverte"));
    auto* layout = new QVBoxLayout(&form);
    auto* tagged = new QGroupBox(QStringLiteral("Étiquetée"));
    // The "Tag" property set to the set's DisableTag value: the group box itself must stay plain
    // while the button inside it is skinned.
    tagged->setProperty("Tag", set_->DisableTag());
    auto* inTagged = new QPushButton(QStringLiteral("Dans l'étiquetée"));
    (new QVBoxLayout(tagged))->addWidget(inTagged);
    layout->addWidget(tagged);
    auto* combo = new QComboBox;
    combo->setEditable(true);
    // The same tag on an editable combo, which must keep both the combo and its own line edit
    // plain.
    combo->setProperty("Tag", set_->DisableTag());
    layout->addWidget(combo);
    auto* label = new QLabel(QStringLiteral("par le crochet"));
    layout->addWidget(label);
    auto* refused = new QPushButton(QStringLiteral("refusé par le crochet"));
    layout->addWidget(refused);
    QStringList classes;
    // The application's hook is called for controls being skinned and records each class name it
    // is given. For the label it gives a TSkinBox parented to the label; for the refused button it
    // gives back the button itself, a non-null answer that is not a skinner.
    set_->OnSkinControl = [&](QObject*, TSkinSet*, QWidget*, QWidget* control, const QString& cls,
                              QObject*& given) {
        classes << cls;
        if (control == label)
            given = new TSkinBox(label);
        else if (control == refused)
            given = refused;
    };
    TSkinnedForm* skinner = show(form);
    ASSERT_NE(skinner, nullptr);
    // The tagged container has no skin control, while the button inside it does.
    EXPECT_EQ(skinner->FindSkinControl(tagged), nullptr);
    EXPECT_NE(skinner->FindSkinControl(inTagged), nullptr) << "inside a tagged container";
    EXPECT_EQ(skinner->FindSkinControl(combo), nullptr);
    EXPECT_EQ(skinner->FindSkinControl(combo->lineEdit()), nullptr) << "a tagged combo's own edit";
    EXPECT_NE(skinner->FindSkinControl(label), nullptr) << "the hook's skinner is attached";
    EXPECT_EQ(skinner->FindSkinControl(refused), nullptr) << "the hook's answer ends the selection";
    // At least one control reached the hook under the class name "TBUTTON".
    EXPECT_TRUE(classes.contains(QStringLiteral("TBUTTON")));
    ASSERT_TRUE(skinningOff(form));

    // The group box's gate off: the group stays plain, its button does not.
    set_->OnSkinControl = nullptr;
    // The tag cleared and the panel gate taken out of SkinControls, so this time the group box
    // stays plain because of its kind's gate rather than its tag.
    tagged->setProperty("Tag", 0);
    set_->setSkinControls(set_->SkinControls() & ~bit(xcPanel));
    ASSERT_TRUE(skinningOn(form));
    skinner = skinnerOf(&form);
    EXPECT_EQ(skinner->FindSkinControl(tagged), nullptr);
    // A container left plain by its gate still has its children skinned.
    EXPECT_NE(skinner->FindSkinControl(inTagged), nullptr) << "inside a gated container";
}

// The menu bar from the keyboard, whatever child has the focus, and its
// items following the menus' changes.
TEST_F(SkinLifeTest, MenuBarFollowsTheKeyboardAndTheMenusChanges)
{
    EveryKindForm f;
    TSkinnedForm* skinner = show(*f.window);
    ASSERT_NE(skinner, nullptr);
    // The skinner has a skinned menu bar of its own. Keyboard access and changes of the menus are
    // checked against it.
    ASSERT_NE(skinner->menuBar(), nullptr);
    f.edit->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.edit->hasFocus(); }, kWaitMs));
    // The edit's text before any key, compared at the end to show the edit received none.
    const QString text = f.edit->text();

    struct Case {
        const char* name;
        std::function<void()> press;
        QMenu* opens;
    };
    // The second menu, "&Lecteur", the one Alt+L must open.
    QMenu* reader = f.window->menuBar()->actions().at(1)->menu();
    // Alt+L opens the menu whose accelerator is L; F10 and Alt pressed and released alone open the
    // first menu. All three are sent to the focused edit.
    const Case cases[] = {
        {"Alt+L in a line edit", [&] { QTest::keyClick(f.edit, Qt::Key_L, Qt::AltModifier); }, reader},
        {"F10", [&] { QTest::keyClick(f.edit, Qt::Key_F10); }, f.fileMenu},
        {"Alt alone",
         [&] {
             QTest::keyPress(f.edit, Qt::Key_Alt, Qt::AltModifier);
             QTest::keyRelease(f.edit, Qt::Key_Alt);
         },
         f.fileMenu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PopupOpenedBy(c.press, f.window.get(), f.edit), c.opens);
    }
    EXPECT_EQ(f.edit->text(), text) << "the edit took no key";

    // Each item's caption, with "(off)" added when disabled, so names, order and enabled state can
    // all be compared as one list.
    const auto captions = [&] {
        QStringList list;
        for (const auto& item : skinnerOf(f.window.get())->menuBar()->items())
            list << item->caption + (item->enabled ? QString() : QStringLiteral("(off)"));
        return list;
    };
    // A menu added, the first one renamed, and the second disabled. The skinned bar must show all
    // three changes.
    f.window->menuBar()->addMenu(QStringLiteral("&Aide"))->addAction(QStringLiteral("À propos"));
    f.fileMenu->setTitle(QStringLiteral("&Dossier"));
    reader->menuAction()->setEnabled(false);
    const QStringList expected{QStringLiteral("&Dossier"), QStringLiteral("&Lecteur(off)"),
                               QStringLiteral("&Aide")};
    // Polled, since the skinned bar may only follow the change after pending events have run.
    EXPECT_TRUE(QTest::qWaitFor([&] { return captions() == expected; }, kWaitMs))
        << captions().join(QLatin1Char(' ')).toStdString();
    repaintAll(f);
}

// The MDI area goes while its frame stays skinned, with a maximized and a
// minimized child in it: the frame goes on without it and is restored whole.
TEST_F(SkinLifeTest, MdiAreaDeletedUnderASkinnedFrame)
{
    QMainWindow main;
    main.setWindowTitle(QStringLiteral("Lecteurs"));
    main.menuBar()->addMenu(QStringLiteral("&Fichier"))->addAction(QStringLiteral("&Quitter"));
    auto* area = new QMdiArea;
    main.setCentralWidget(area);
    // QPointers, so the test can check that both children went with the area.
    QPointer<QMdiSubWindow> big = area->addSubWindow(new QLabel(QStringLiteral("grand")));
    QPointer<QMdiSubWindow> small = area->addSubWindow(new QLabel(QStringLiteral("petit")));
    main.resize(600, 420);
    TSkinnedForm* frame = show(main);
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return skinnerOf(big) && skinnerOf(small); }, kWaitMs));
    // One child minimised and one maximised, so the area goes while the manager counts an MDI
    // child as maximised.
    small->showMinimized();
    big->showMaximized();
    QApplication::processEvents();
    ASSERT_TRUE(manager_->mdiMaximized());
    // While it holds the area, the frame's skinner reports it as its MDI client.
    ASSERT_EQ(frame->mdiClient(), area);

    // Replacing the central widget hands the old area to deleteLater; the next line runs that
    // deletion at once.
    main.setCentralWidget(new QLabel(QStringLiteral("plus de zone")));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    EXPECT_TRUE(big.isNull());
    EXPECT_TRUE(small.isNull());
    // With the area gone, the frame no longer has an MDI client, and its caption is the main
    // window's title alone.
    EXPECT_EQ(frame->mdiClient(), nullptr);
    EXPECT_EQ(frame->captionText(), QStringLiteral("Lecteurs"));
    // The maximised child went with the area, so the manager must no longer count one.
    EXPECT_FALSE(manager_->mdiMaximized());
    (void)main.grab();
    manager_->PurgeForms();
    // The frame must still go plain afterwards, with its native frame back.
    ASSERT_TRUE(skinningOff(main));
    EXPECT_FALSE(main.windowFlags().testFlag(Qt::FramelessWindowHint));
}

// Alt+letter in an MDI child opens the frame's menu-bar item: the child has
// no menu bar of its own.
TEST_F(SkinLifeTest, AltLetterInAnMdiChildOpensTheFramesMenu)
{
    QMainWindow main;
    main.setWindowTitle(QStringLiteral("Lecteurs"));
    QMenu* file = main.menuBar()->addMenu(QStringLiteral("&Fichier"));
    file->addAction(QStringLiteral("&Quitter"));
    QMenu* reader = main.menuBar()->addMenu(QStringLiteral("&Lecteur"));
    reader->addAction(QStringLiteral("&Version"));
    auto* area = new QMdiArea;
    main.setCentralWidget(area);
    auto* edit = new QLineEdit(QStringLiteral("1"));
    QMdiSubWindow* sub = area->addSubWindow(edit);
    sub->resize(260, 160);
    main.resize(600, 420);
    ASSERT_NE(show(main), nullptr);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return skinnerOf(sub) && skinnerOf(sub)->state() == fsSkinned; }, kWaitMs));
    // The child made active with its edit focused, so Alt+L starts inside the child, which has no
    // menu bar of its own.
    area->setActiveSubWindow(sub);
    edit->setFocus();
    // The drop-down must be the frame's "&Lecteur" menu, found through the main window's menu bar.
    EXPECT_EQ(PopupOpenedBy([&] { QTest::keyClick(edit, Qt::Key_L, Qt::AltModifier); }, &main, edit), reader);
    EXPECT_EQ(edit->text(), QStringLiteral("1")) << "the edit took no key";
}

// Alt+Space in an MDI child opens the frame's system menu at the frame's
// client origin, and Alt+"-" the child's own, the child normal or maximised.
TEST_F(SkinLifeTest, AltSpaceInAnMdiChildOpensTheFramesSystemMenuAndAltMinusTheChilds)
{
    // The same checks with the child normal and maximised.
    for (const bool maximized : {false, true}) {
        SCOPED_TRACE(maximized ? "maximised" : "normal");
        QMainWindow main;
        main.setWindowTitle(QStringLiteral("Lecteurs"));
        main.menuBar()->addMenu(QStringLiteral("&Fichier"))->addAction(QStringLiteral("&Quitter"));
        auto* area = new QMdiArea;
        main.setCentralWidget(area);
        auto* edit = new QLineEdit(QStringLiteral("1"));
        QMdiSubWindow* sub = area->addSubWindow(edit);
        sub->setWindowTitle(QStringLiteral("Lecteur"));
        sub->resize(260, 160);
        main.resize(600, 420);
        // The main window's skinner, which owns the system menu Alt+Space must open.
        TSkinnedForm* frame = show(main);
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return skinnerOf(sub) && skinnerOf(sub)->state() == fsSkinned; }, kWaitMs));
        area->setActiveSubWindow(sub);
        // Maximised, the child has no skinned frame of its own, yet Alt+Space must still reach the
        // frame's system menu.
        if (maximized)
            sub->showMaximized();
        edit->setFocus();
        QWidget* opened =
            PopupOpenedBy([&] { QTest::keyClick(edit, Qt::Key_Space, Qt::AltModifier); }, &main, edit);
        ASSERT_NE(opened, nullptr);
        // Alt+Space pressed in the child's edit opens the frame's system menu, not the child's.
        EXPECT_EQ(opened, frame->systemMenu()) << "the frame's system menu";
        // Placed at the frame's client origin mapped to screen coordinates.
        EXPECT_EQ(opened->pos(), main.mapToGlobal(main.contentsRect().topLeft()));
        // Alt+minus in the same edit opens the child's own system menu.
        opened = PopupOpenedBy([&] { QTest::keyClick(edit, Qt::Key_Minus, Qt::AltModifier); }, &main, edit);
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(opened, skinnerOf(sub)->systemMenu()) << "the child's system menu";
        EXPECT_EQ(edit->text(), QStringLiteral("1")) << "the edit took no key";
    }
}

// Opens the system menu of `form` by Alt+`menuKey` in `window` whose focus is
// on `focus`, chooses the item of accelerator `item`, then presses `keys`;
// false when the menu or the move or resize by the keys does not come.
bool trackByKeys(QWidget* window, QWidget* focus, Qt::Key menuKey, const TSkinnedForm* form, Qt::Key item,
                 const QList<Qt::Key>& keys)
{
    // A drop-down before may have left the window inactive here.
    QApplication::setActiveWindow(window);
    // Focus and activation are re-established each time, because a closed drop-down may have left
    // another window active.
    focus->setFocus();
    if (!QTest::qWaitFor([&] { return QApplication::activeWindow() == window && focus->hasFocus(); },
                         kWaitMs))
        return false;
    // Alt+menuKey: minus for an MDI child's system menu, space for a top-level window's.
    QTest::keyClick(focus, menuKey, Qt::AltModifier);
    QWidget* menu = nullptr;
    // Waits until the open drop-down is the form's system menu, not just any drop-down.
    if (!QTest::qWaitFor(
            [&] {
                menu = QApplication::activePopupWidget();
                return menu != nullptr && menu == form->systemMenu();
            },
            kWaitMs))
        return false;
    // The accelerator of the menu item: D for "Déplacer", T for "Taille".
    QTest::keyClick(menu, item);
    // The command comes once the menu has closed.
    if (!QTest::qWaitFor(
            [&] {
                // The menu closed and the form's window showing the four-way arrow cursor. Both
                // are the sign that moving or sizing by the keys has started.
                return !QApplication::activePopupWidget() &&
                       form->window()->cursor().shape() == Qt::SizeAllCursor;
            },
            kWaitMs))
        return false;
    for (const Qt::Key key : keys)
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : form->window(), key);
    QApplication::processEvents();
    return true;
}

// "Déplacer" and "Taille" chosen by keys in an MDI child's system menu: the
// arrow keys move the child, or the edges the first arrows chose, 8 pixels a
// press, within the area; Return keeps the result, Escape puts the child
// back.
TEST_F(SkinLifeTest, MdiChildMovesAndSizesByItsSystemMenusKeys)
{
    QMainWindow main;
    auto* area = new QMdiArea;
    main.setCentralWidget(area);
    auto* edit = new QLineEdit(QStringLiteral("1"));
    QMdiSubWindow* sub = area->addSubWindow(edit);
    sub->setWindowTitle(QStringLiteral("Lecteur"));
    TSkinnedForm* s = showWithChild(main, sub);
    ASSERT_NE(s, nullptr);
    // The starting geometry each case resets to: 260 x 164 at (120, 90), with room around it in a
    // 700 x 520 frame.
    const QRect base(120, 90, 260, 164);
    // The area's viewport: the bound a child may be moved or sized up to.
    const QRect room = area->viewport()->rect();
    using Keys = QList<Qt::Key>;
    struct Case {
        const char* name;
        Qt::Key item; // its accelerator
        Keys keys;
        QRect expected;
    };
    // Sixty presses of 8 px, 480 px in all, more than the viewport has to the right of the child.
    const QList<Qt::Key> farRight(60, Qt::Key_Right);
    // Moving: each arrow moves 8 px, so three Right and one Down give (24, 8). Sizing: the first
    // arrow only chooses the edge, so Right, Right, Right moves the right edge by 16 and Down,
    // Down the bottom by 8. Up chooses the top edge and Down then moves it down by 8. Escape
    // restores the start.
    const Case cases[] = {
        {"moved, kept by Return",
         Qt::Key_D,
         {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Down, Qt::Key_Return},
         base.translated(24, 8)},
        {"moved, put back by Escape", Qt::Key_D, {Qt::Key_Left, Qt::Key_Up, Qt::Key_Escape}, base},
        {"sized by the right and bottom edges",
         Qt::Key_T,
         {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Down, Qt::Key_Down, Qt::Key_Return},
         base.adjusted(0, 0, 16, 8)},
        {"sized by the left edge",
         Qt::Key_T,
         {Qt::Key_Left, Qt::Key_Left, Qt::Key_Left, Qt::Key_Return},
         base.adjusted(-16, 0, 0, 0)},
        {"sized by the top edge, shrinking",
         Qt::Key_T,
         {Qt::Key_Up, Qt::Key_Down, Qt::Key_Return},
         base.adjusted(0, 8, 0, 0)},
        {"sized, put back by Escape", Qt::Key_T, {Qt::Key_Right, Qt::Key_Right, Qt::Key_Escape}, base},
        {"sized to the area's edge", Qt::Key_T, Keys{Qt::Key_Right} + farRight + Keys{Qt::Key_Return},
         QRect(base.topLeft(), QPoint(room.right(), base.bottom()))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same geometry, with the child active and its edit focused.
        sub->setGeometry(base);
        area->setActiveSubWindow(sub);
        edit->setFocus();
        QApplication::processEvents();
        ASSERT_EQ(sub->geometry(), base);
        // Alt+minus opens the child's system menu; the item accelerator starts moving or sizing by
        // the keys.
        ASSERT_TRUE(trackByKeys(&main, edit, Qt::Key_Minus, s, c.item, c.keys));
        EXPECT_EQ(sub->geometry(), c.expected);
        EXPECT_EQ(edit->text(), QStringLiteral("1")) << "the edit took no key";
        // The keys are the window's own again.
        QTest::keyClick(edit, Qt::Key_Right);
        EXPECT_EQ(sub->geometry(), c.expected);
    }
}

// A window the window system does not move or size (none does here) is
// moved and sized by the keys too.
TEST_F(SkinLifeTest, WindowTheWindowSystemDoesNotMoveIsMovedAndSizedByTheKeys)
{
    // Other platforms may move or size the window themselves, which would make the expected
    // geometry wrong.
    if (QGuiApplication::platformName() != QStringLiteral("offscreen"))
        GTEST_SKIP() << "a window system that may move windows itself";
    QWidget form;
    form.setWindowTitle(QStringLiteral("Clavier"));
    auto* edit = new QLineEdit(QStringLiteral("1"), &form);
    edit->move(20, 20);
    form.resize(300, 160);
    TSkinnedForm* s = show(form);
    ASSERT_NE(s, nullptr);
    // The form's geometry as shown, which every step is measured from.
    const QRect base = form.geometry();
    edit->setFocus();
    // Moving by the keys: Right, Right, Down moves the form by (16, 8).
    ASSERT_TRUE(trackByKeys(&form, edit, Qt::Key_Space, s, Qt::Key_D,
                            {Qt::Key_Right, Qt::Key_Right, Qt::Key_Down, Qt::Key_Return}));
    EXPECT_EQ(form.geometry(), base.translated(16, 8));
    // Sizing by the keys from where the move left it: the first Down chooses the bottom edge, the
    // next two grow it by 16.
    ASSERT_TRUE(trackByKeys(&form, edit, Qt::Key_Space, s, Qt::Key_T,
                            {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}));
    EXPECT_EQ(form.geometry(), base.translated(16, 8).adjusted(0, 0, 0, 16));
}

// The system menu as the window system would give it for the window's kind
// and state, item by item: an MDI child normal, maximised or minimised, and
// the frame. Each item does what it says: "Suivant" activates the next
// child, "Fermer" closes that child only.
TEST_F(SkinLifeTest, SystemMenuFollowsTheWindowsKindAndState)
{
    QMainWindow main;
    main.setWindowTitle(QStringLiteral("Lecteurs"));
    main.menuBar()->addMenu(QStringLiteral("&Fichier"))->addAction(QStringLiteral("&Quitter"));
    auto* area = new QMdiArea;
    main.setCentralWidget(area);
    // QPointers, so the count of children closed can be checked at the end.
    QList<QPointer<QMdiSubWindow>> children;
    QList<QLineEdit*> edits;
    for (int i = 0; i < 3; ++i) {
        edits.append(new QLineEdit(QString::number(i)));
        QMdiSubWindow* sub = area->addSubWindow(edits.last());
        sub->setWindowTitle(QStringLiteral("Lecteur %1").arg(i + 1));
        // Staggered 40 px apart, so each child can be told apart on screen and none covers another
        // completely.
        sub->setGeometry(20 + 40 * i, 20 + 40 * i, 260, 160);
        children.append(sub);
    }
    TSkinnedForm* frame = showWithChild(main, children[0]);
    ASSERT_NE(frame, nullptr);
    // showWithChild returned the child's skinner; the frame's own skinner is fetched here.
    frame = skinnerOf(&main);
    // All three children skinned before any menu is opened.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return std::all_of(children.begin(), children.end(), [&](const auto& s) {
                return skinnerOf(s) && skinnerOf(s)->state() == fsSkinned;
            });
        },
        kWaitMs));
    struct Item {
        QString text; // without its accelerator
        bool enabled;
        QString shortcut;
    };
    // Each item's text without its ampersand, "-" for a separator, its enabled state and its
    // shortcut as text.
    const auto items = [](const QMenu* menu) {
        QList<Item> list;
        for (const QAction* a : menu->actions())
            list.append({a->isSeparator() ? QStringLiteral("-") : QString(a->text()).remove(QLatin1Char('&')),
                         a->isEnabled(), a->shortcut().toString()});
        return list;
    };
    // An MDI child's menu: the five window commands with the given states, then Fermer with
    // Ctrl+F4, then Suivant with Ctrl+F6.
    const auto child = [](bool restore, bool move, bool size, bool minimize, bool maximize) {
        return QList<Item>{{QStringLiteral("Restaurer"), restore, {}},
                           {QStringLiteral("Déplacer"), move, {}},
                           {QStringLiteral("Taille"), size, {}},
                           {QStringLiteral("Réduire"), minimize, {}},
                           {QStringLiteral("Agrandir"), maximize, {}},
                           {QStringLiteral("-"), true, {}},
                           {QStringLiteral("Fermer"), true, QStringLiteral("Ctrl+F4")},
                           {QStringLiteral("-"), true, {}},
                           {QStringLiteral("Suivant"), true, QStringLiteral("Ctrl+F6")}};
    };
    struct Case {
        const char* name;
        std::function<void(QMdiSubWindow*)> state;
        bool frame; // the frame's menu by Alt+Space, else the child's by Alt+"-"
        QList<Item> expected;
    };
    // Normal: everything but Restaurer. Maximised: no Déplacer, Taille or Agrandir. Minimised: no
    // Taille or Réduire. The frame's menu has no Suivant, and closes with Alt+F4.
    const Case cases[] = {
        {"normal child", [](QMdiSubWindow* s) { s->showNormal(); }, false,
         child(false, true, true, true, true)},
        {"maximised child", [](QMdiSubWindow* s) { s->showMaximized(); }, false,
         child(true, false, false, true, false)},
        {"minimised child", [](QMdiSubWindow* s) { s->showMinimized(); }, false,
         child(true, true, false, false, true)},
        {"frame",
         [](QMdiSubWindow* s) { s->showNormal(); },
         true,
         {{QStringLiteral("Restaurer"), false, {}},
          {QStringLiteral("Déplacer"), true, {}},
          {QStringLiteral("Taille"), true, {}},
          {QStringLiteral("Réduire"), true, {}},
          {QStringLiteral("Agrandir"), true, {}},
          {QStringLiteral("-"), true, {}},
          {QStringLiteral("Fermer"), true, QStringLiteral("Alt+F4")}}},
    };
    QMdiSubWindow* sub = children[0];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        area->setActiveSubWindow(sub);
        c.state(sub);
        QApplication::processEvents();
        // Made active again after the state change, so the key press below starts in this child.
        area->setActiveSubWindow(sub);
        // A minimised child's edit is hidden, so the area takes the focus instead.
        QWidget* focus = sub->isMinimized() ? static_cast<QWidget*>(area) : edits[0];
        focus->setFocus();
        QWidget* opened = PopupOpenedBy(
            [&] { QTest::keyClick(focus, c.frame ? Qt::Key_Space : Qt::Key_Minus, Qt::AltModifier); }, &main,
            focus);
        ASSERT_NE(opened, nullptr);
        // The menu expected is the frame's for Alt+Space and the child's for Alt+minus.
        const TSkinnedForm* owner = c.frame ? frame : skinnerOf(sub);
        ASSERT_EQ(opened, owner->systemMenu());
        const QList<Item> shown = items(owner->systemMenu());
        // Same number of items before comparing them one by one, so a missing or extra item shows
        // up as a size mismatch.
        ASSERT_EQ(shown.size(), c.expected.size());
        for (qsizetype i = 0; i < shown.size(); ++i) {
            SCOPED_TRACE(c.expected[i].text.toStdString());
            EXPECT_EQ(shown[i].text.toStdString(), c.expected[i].text.toStdString());
            EXPECT_EQ(shown[i].enabled, c.expected[i].enabled);
            EXPECT_EQ(shown[i].shortcut.toStdString(), c.expected[i].shortcut.toStdString());
        }
    }
    sub->showNormal();
    QApplication::processEvents();

    // Chosen from the menu: "Suivant" activates the next child, "Fermer"
    // closes the active child and nothing else.
    const auto choose = [&](QMdiSubWindow* from, Qt::Key item) {
        area->setActiveSubWindow(from);
        QLineEdit* edit = edits[static_cast<int>(children.indexOf(from))];
        edit->setFocus();
        QApplication::setActiveWindow(&main);
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &main && edit->hasFocus(); },
                                    kWaitMs));
        QTest::keyClick(edit, Qt::Key_Minus, Qt::AltModifier);
        QWidget* menu = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return (menu = QApplication::activePopupWidget()) == skinnerOf(from)->systemMenu(); },
            kWaitMs));
        QTest::keyClick(menu, item);
    };
    QMdiSubWindow* first = children[0];
    // S, the accelerator of Suivant: another child must become active.
    choose(first, Qt::Key_S);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return area->activeSubWindow() && area->activeSubWindow() != first; }, kWaitMs))
        << "the next child is active";
    const QPointer<QMdiSubWindow> next = area->activeSubWindow();
    // F, the accelerator of Fermer, chosen in the child that just became active: only that child
    // may close.
    choose(next, Qt::Key_F);
    EXPECT_TRUE(QTest::qWaitFor([&] { return next.isNull(); }, kWaitMs)) << "the child chosen from is closed";
    // Exactly one child closed; the other two and the frame remain.
    EXPECT_EQ(std::count_if(children.begin(), children.end(), [](const auto& s) { return s.isNull(); }), 1);
    EXPECT_TRUE(main.isVisible()) << "the frame stays";
    EXPECT_EQ(area->subWindowList().size(), 2);

    // Their keys, in the active child: Ctrl+F6 the next, Ctrl+F4 closes it.
    const QPointer<QMdiSubWindow> from = area->activeSubWindow();
    ASSERT_FALSE(from.isNull());
    QLineEdit* edit = edits[static_cast<int>(children.indexOf(from))];
    edit->setFocus();
    QApplication::setActiveWindow(&main);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return QApplication::activeWindow() == &main && edit->hasFocus(); }, kWaitMs));
    // Ctrl+F6 moves to the next child, then Ctrl+F4 in that child's edit closes it, leaving the
    // child the keys started from.
    QTest::keyClick(edit, Qt::Key_F6, Qt::ControlModifier);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return area->activeSubWindow() && area->activeSubWindow() != from; }, kWaitMs));
    const QPointer<QMdiSubWindow> to = area->activeSubWindow();
    QTest::keyClick(edits[static_cast<int>(children.indexOf(to))], Qt::Key_F4, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return to.isNull(); }, kWaitMs));
    EXPECT_FALSE(from.isNull());
    // Each edit's text is its index, so the starting child's edit still holding its index shows
    // that it took none of the keys.
    EXPECT_EQ(edit->text(), QString::number(children.indexOf(from))) << "the edit took no key";
}

// A normal skinned MDI child holds its usable size as its minimum: a
// minimum the program sets while it is skinned is kept above it, and
// restore gives back the program's own.
TEST_F(SkinLifeTest, MdiChildKeepsTheProgramsMinimumThroughTheUsableOne)
{
    QMainWindow main;
    auto* area = new QMdiArea;
    main.setCentralWidget(area);
    QMdiSubWindow* sub = area->addSubWindow(new QLabel(QStringLiteral("lecteur")));
    sub->setWindowTitle(QStringLiteral("Lecteur 1"));
    // A minimum the program set before skinning, replaced below by one set while the child is
    // skinned.
    sub->setMinimumSize(40, 30);
    sub->setGeometry(20, 20, 300, 200);
    TSkinnedForm* s = showWithChild(main, sub);
    ASSERT_NE(s, nullptr);
    struct Case {
        const char* name;
        QSize own;  // the program's minimum
        bool above; // above the usable size
    };
    // 320 x 220 is above the size the skinned child needs to stay usable; 10 x 10 is below it.
    for (const Case& c : {Case{"larger", QSize(320, 220), true}, Case{"smaller", QSize(10, 10), false}}) {
        SCOPED_TRACE(c.name);
        sub->setMinimumSize(c.own);
        // Asks for 1 x 1; the geometry is held at whichever minimum applies.
        sub->resize(1, 1);
        QApplication::processEvents();
        if (c.above) {
            // Above the usable size, the program's minimum is exactly what comes back.
            EXPECT_EQ(sub->size(), c.own);
        } else {
            // Below it, the usable size wins: wider than 10, and tall enough that the client meets
            // its own minimum height.
            EXPECT_GT(sub->width(), c.own.width());
            EXPECT_GE(sub->widget()->height(), sub->widget()->minimumSizeHint().height());
        }
        // Maximised and minimised, then normal again: still held.
        sub->showMaximized();
        sub->showMinimized();
        sub->showNormal();
        QApplication::processEvents();
        sub->resize(1, 1);
        QApplication::processEvents();
        EXPECT_GE(sub->width(), c.own.width());
        EXPECT_GE(sub->height(), c.own.height());
        EXPECT_GE(sub->widget()->height(), sub->widget()->minimumSizeHint().height());
    }
    ASSERT_TRUE(skinningOff(*sub));
    // With skinning off, the minimum is the program's last one, 10 x 10, not the size the skinner
    // held.
    EXPECT_EQ(sub->minimumSize(), QSize(10, 10));
}

TEST_F(SkinLifeTest, SystemMenuShowsTheSkinsGlyphs)
{
    QWidget form;
    form.setWindowTitle(QStringLiteral("Menu système"));
    form.resize(300, 150);
    TSkinnedForm* skinner = show(form);
    ASSERT_NE(skinner, nullptr);
    // Opened explicitly at a point of the form so its actions can be looked at.
    skinner->ShowSystemMenu(form.mapToGlobal(QPoint(10, 10)));
    QMenu* menu = skinner->systemMenu();
    ASSERT_NE(menu, nullptr);
    // The skin's menu images. The system menu's icons must match them pixel for pixel.
    const QList<QImage>& glyphs = set_->MenuImages();
    struct Item {
        int command;
        int glyph; // -1: none
    };
    // Restore, maximise, minimise and close each have a glyph, at index 0 to 3; move has none.
    for (const Item i : {Item{SC_RESTORE, 0}, Item{SC_MAXIMIZE, 1}, Item{SC_MINIMIZE, 2}, Item{SC_CLOSE, 3},
                         Item{SC_MOVE, -1}}) {
        SCOPED_TRACE(i.command);
        const auto actions = menu->actions();
        const auto found = std::find_if(actions.begin(), actions.end(), [&](const QAction* a) {
            // Each action carries its window command in its "Tag" property; that is how the action
            // for a command is found.
            return a->property("Tag").toInt() == i.command;
        });
        ASSERT_NE(found, actions.end());
        const QIcon icon = (*found)->icon();
        if (i.glyph < 0) {
            EXPECT_TRUE(icon.isNull());
            continue;
        }
        ASSERT_FALSE(icon.isNull());
        // Both converted to RGB32, so only the colours are compared, not the image format or
        // alpha.
        EXPECT_EQ(icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_RGB32),
                  glyphs[i.glyph].convertToFormat(QImage::Format_RGB32));
    }
    menu->hide();
}

// SkinThirdParty's panel and trackbar kinds make the control transparent
// first; a gate that is off leaves the control as it is.
TEST_F(SkinLifeTest, PanelAndTrackbarKindsSetTransparent)
{
    // Two control families declared to the set, one of panel kind and one of trackbar kind.
    set_->setSkinThirdParty({QStringLiteral("TOtherPanel=panel"), QStringLiteral("TOtherTrack=trackbar")});
    struct Case {
        const char* name;
        TSkinControlTypes controls;
        bool transparent;
    };
    // With the default gates, both controls must have Transparent set; with the panel and button
    // gates off, neither must.
    const Case cases[] = {
        {"gates on", kDefaultSkinControls, true},
        {"gates off", kDefaultSkinControls & ~(bit(xcPanel) | bit(xcButton)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set_->setSkinControls(c.controls);
        QWidget form;
        form.setWindowTitle(QStringLiteral("Autres familles"));
        auto* layout = new QVBoxLayout(&form);
        auto* panel = new QOtherPanel;
        panel->setMinimumSize(40, 20);
        layout->addWidget(panel);
        auto* track = new QOtherTrack;
        track->setMinimumSize(40, 20);
        layout->addWidget(track);
        ASSERT_NE(show(form), nullptr);
        EXPECT_EQ(panel->transparent, c.transparent);
        EXPECT_EQ(track->transparent, c.transparent);
        // Skins removed before the form goes out of scope, then the manager made active again for
        // the next case.
        manager_->UnskinAll();
        manager_->setActive(true);
    }
}

// Places a skinned MDI child at `from`, then drags its frame with the mouse
// from near `at` its size, a point of that hit code, by `drag`; false when
// the child is not placed or no point there has the hit code.
bool dragFrame(QMdiSubWindow* sub, const TSkinnedForm* s, const QRect& from, int hit,
               const std::function<QPoint(QSize)>& at, QPoint drag)
{
    // Placed first; false if the child could not take that geometry.
    sub->setGeometry(from);
    QApplication::processEvents();
    if (sub->geometry() != from)
        return false;
    // The point at the size just set, as the case's function gives it.
    const QPoint start = at(sub->size());
    // Near the edge, a point of the window's shape (its corners may be cut
    // away); not (0, 0), which QTest takes for the centre.
    const QPoint inwards(drag.x() > 0 ? -1 : 1, drag.y() > 0 ? -1 : 1);
    QPoint p = start;
    // A point counts if it is not (0, 0), if HitTest gives the hit code wanted, and if it lies
    // inside the window's mask when it has one.
    const auto usable = [&](QPoint q) {
        return !q.isNull() && s->HitTest(q) == hit && (sub->mask().isEmpty() || sub->mask().contains(q));
    };
    // Searches a 16 x 16 block stepping inward from the start: k modulo 16 along x, k divided by
    // 16 along y. For example, with a drag of (40, 30) the steps are negative, and k = 17 gives
    // start + (-1, -1).
    for (int k = 0; k < 16 * 16 && !usable(p); ++k)
        p = start + QPoint(inwards.x() * (k % 16), inwards.y() * (k / 16));
    if (!usable(p))
        return false;
    // Presses at the point found, moves by drag, and releases, through the helper from
    // mouse_drag.h.
    mouseDrag(sub, p, drag);
    return true;
}

// A skinned MDI child is resized by each of its borders and corners, as an
// unskinned one is by its own frame: the dragged sides follow the mouse.
TEST_F(SkinLifeTest, MdiChildIsResizedByEachBorderAndCorner)
{
    QMainWindow main;
    auto* area = new QMdiArea;
    main.setCentralWidget(area);
    QMdiSubWindow* sub = area->addSubWindow(new QLabel(QStringLiteral("lecteur")));
    sub->setWindowTitle(QStringLiteral("Lecteur 1"));
    TSkinnedForm* s = showWithChild(main, sub);
    ASSERT_NE(s, nullptr);
    const QRect base(120, 90, 260, 164);
    struct Case {
        const char* name;
        int hit;
        std::function<QPoint(QSize)> at;
        QPoint drag; // outwards
    };
    // Four edges and four corners. Each case drags outwards from its edge or corner by 40 px
    // across and 30 px down, or by 40 and 30 in the opposite directions, whichever is outwards
    // there.
    const Case cases[] = {
        {"right", HTRIGHT, [](QSize z) { return QPoint(z.width() - 1, z.height() / 2); }, {40, 30}},
        {"bottom", HTBOTTOM, [](QSize z) { return QPoint(z.width() / 2, z.height() - 1); }, {40, 30}},
        {"bottom right",
         HTBOTTOMRIGHT,
         [](QSize z) { return QPoint(z.width() - 1, z.height() - 1); },
         {40, 30}},
        {"left", HTLEFT, [](QSize z) { return QPoint(0, z.height() / 2); }, {-40, -30}},
        {"top", HTTOP, [](QSize z) { return QPoint(z.width() / 2, 0); }, {-40, -30}},
        {"top left", HTTOPLEFT, [](QSize) { return QPoint(0, 0); }, {-40, -30}},
        {"top right", HTTOPRIGHT, [](QSize z) { return QPoint(z.width() - 1, 0); }, {40, -30}},
        {"bottom left", HTBOTTOMLEFT, [](QSize z) { return QPoint(0, z.height() - 1); }, {-40, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(dragFrame(sub, s, base, c.hit, c.at, c.drag));
        QRect expected = base;
        // Which sides the hit code moves. Only those sides follow the drag, so the 30 px of a
        // right-edge drag changes nothing.
        const bool left = c.hit == HTLEFT || c.hit == HTTOPLEFT || c.hit == HTBOTTOMLEFT;
        const bool right = c.hit == HTRIGHT || c.hit == HTTOPRIGHT || c.hit == HTBOTTOMRIGHT;
        const bool top = c.hit == HTTOP || c.hit == HTTOPLEFT || c.hit == HTTOPRIGHT;
        const bool bottom = c.hit == HTBOTTOM || c.hit == HTBOTTOMLEFT || c.hit == HTBOTTOMRIGHT;
        // For example, on "left" with a drag of -40, the left edge goes from 120 to 80 and the
        // width from 260 to 300; on "top left", the top also goes from 90 to 60.
        if (left)
            expected.setLeft(base.left() + c.drag.x());
        if (right)
            expected.setRight(base.right() + c.drag.x());
        if (top)
            expected.setTop(base.top() + c.drag.y());
        if (bottom)
            expected.setBottom(base.bottom() + c.drag.y());
        EXPECT_EQ(sub->geometry(), expected);
        // A move after the release resizes nothing.
        QTest::mouseMove(sub, QPoint(sub->width() / 2, sub->height() / 2));
        EXPECT_EQ(sub->geometry(), expected);
    }
}

// A skinned MDI child dragged by its frame or its size grip far past the
// area's edges, or far below its width, stops as an unskinned one does: at
// the area's edge, and no smaller than the area lets its own children be,
// with room for its caption's icon, text and buttons. Moved by its caption,
// it keeps the point held within the area.
TEST_F(SkinLifeTest, MdiChildResizedByHandStaysWithinTheAreaAndUsable)
{
    QMainWindow main;
    auto* area = new QMdiArea;
    main.setCentralWidget(area);
    // A label, and a size grip in the corner.
    const auto client = [](QSizeGrip** grip) {
        auto* w = new QWidget;
        auto* grid = new QGridLayout(w);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->addWidget(new QLabel(QStringLiteral("lecteur")), 0, 0);
        *grip = new QSizeGrip(w);
        grid->addWidget(*grip, 1, 1, Qt::AlignRight | Qt::AlignBottom);
        return w;
    };
    QSizeGrip* grip = nullptr;
    QMdiSubWindow* sub = area->addSubWindow(client(&grip));
    sub->setWindowTitle(QStringLiteral("Lecteur 1"));
    // The same, left plain: the area's own minimum for its children.
    QSizeGrip* plainGrip = nullptr;
    QMdiSubWindow* plain = area->addSubWindow(client(&plainGrip));
    // Tagged with 99; the assertion below checks that this leaves the second child unskinned,
    // giving the area's own minimum for a plain child.
    plain->setProperty("Tag", 99);
    plain->setWindowTitle(QStringLiteral("Lecteur 2"));
    TSkinnedForm* s = showWithChild(main, sub);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(skinnerOf(plain), nullptr);
    plain->setGeometry(400, 300, 200, 120);
    // The least a normal skinned child declares: no smaller than the plain
    // one's, its frame around its contents' least.
    const QSize plainLeast = plain->minimumSizeHint();
    // The skinned child's minimum: at least the plain one's, and at least its client's least
    // height plus the top and bottom borders.
    const QSize least = sub->minimumSize();
    ASSERT_GE(least.width(), plainLeast.width());
    ASSERT_GE(least.height(), plainLeast.height());
    ASSERT_GE(least.height(),
              sub->widget()->minimumSizeHint().height() + s->borders().top + s->borders().bottom);
    const QRect base(120, 90, 260, 164);
    const QRect room = area->viewport()->rect();
    struct Case {
        const char* name;
        int hit;
        std::function<QPoint(QSize)> at;
        QPoint drag;
        std::function<QRect()> expected;
    };
    const auto right = [](QSize z) { return QPoint(z.width() - 1, z.height() / 2); };
    const auto bottom = [](QSize z) { return QPoint(z.width() / 2, z.height() - 1); };
    const auto left = [](QSize z) { return QPoint(0, z.height() / 2); };
    const auto top = [](QSize z) { return QPoint(z.width() / 2, 0); };
    const auto corner = [](QSize z) { return QPoint(z.width() - 1, z.height() - 1); };
    // Dragged far outwards, each edge stops at the viewport's edge. Dragged far inwards, the child
    // stops at its least size with the opposite edge fixed. For example, "left far right" gives a
    // left edge of base.right() + 1 - least.width().
    const Case cases[] = {
        {"bottom far down",
         HTBOTTOM,
         bottom,
         {0, 600},
         [&] { return QRect(base.topLeft(), QPoint(base.right(), room.bottom())); }},
        {"right far right",
         HTRIGHT,
         right,
         {900, 0},
         [&] { return QRect(base.topLeft(), QPoint(room.right(), base.bottom())); }},
        {"left far left",
         HTLEFT,
         left,
         {-600, 0},
         [&] { return QRect(QPoint(0, base.top()), base.bottomRight()); }},
        {"top far up",
         HTTOP,
         top,
         {0, -600},
         [&] { return QRect(QPoint(base.left(), 0), base.bottomRight()); }},
        {"corner far out",
         HTBOTTOMRIGHT,
         corner,
         {900, 600},
         [&] { return QRect(base.topLeft(), room.bottomRight()); }},
        {"right far left",
         HTRIGHT,
         right,
         {-600, 0},
         [&] { return QRect(base.topLeft(), QSize(least.width(), base.height())); }},
        {"left far right",
         HTLEFT,
         left,
         {600, 0},
         [&] { return QRect(QPoint(base.right() + 1 - least.width(), base.top()), base.bottomRight()); }},
        {"bottom far up",
         HTBOTTOM,
         bottom,
         {0, -600},
         [&] { return QRect(base.topLeft(), QSize(base.width(), least.height())); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(dragFrame(sub, s, base, c.hit, c.at, c.drag));
        EXPECT_EQ(sub->geometry(), c.expected());
        // Whatever the drag, the result lies inside the area.
        EXPECT_TRUE(room.contains(sub->geometry()));
        // Usable: every caption button inside the caption, right of the
        // window menu and the text's start.
        sub->repaint();
        // Where the caption text begins: a caption button aligned by 1 may not start left of it.
        const int textStart = set_->model().Title.LeftWidth;
        // Every visible caption button with a bitmap lies inside the child, even at its least
        // width.
        for (const auto& b : s->captionButtons()) {
            if (!b->visible || b->bitmap.isNull())
                continue;
            const QRect r = b->rect.toQRect();
            EXPECT_TRUE(QRect(QPoint(0, 0), sub->size()).contains(r)) << b->element->Action;
            if (b->element->Align == 1) {
                EXPECT_GE(r.left(), textStart) << b->element->Action;
            }
        }
    }

    // Moved by its caption far out: the point held stays in the area.
    for (const QPoint drag : {QPoint(-900, -600), QPoint(900, 600)}) {
        SCOPED_TRACE(drag.x());
        sub->setGeometry(base);
        QApplication::processEvents();
        // Half the width across and halfway down the top border: a point on the caption, checked
        // by HitTest before the drag.
        const QPoint held(sub->width() / 2, s->borders().top / 2);
        ASSERT_EQ(s->HitTest(held), HTCAPTION);
        mouseDrag(sub, held, drag);
        // Moved only, not resized.
        EXPECT_EQ(sub->size(), base.size());
        // The point held ends up inside the area, wherever the drag would have taken it.
        EXPECT_TRUE(room.contains(sub->mapToParent(held))) << sub->x() << " " << sub->y();
    }

    // Its size grip: the same bounds.
    ASSERT_NE(s->FindSkinControl(grip), nullptr);
    for (const QPoint drag : {QPoint(900, 600), QPoint(-600, -600)}) {
        SCOPED_TRACE(drag.x());
        sub->setGeometry(base);
        QApplication::processEvents();
        mouseDrag(grip, grip->rect().center(), drag);
        EXPECT_TRUE(room.contains(sub->geometry()))
            << sub->geometry().right() << " " << sub->geometry().bottom();
        EXPECT_GE(sub->width(), least.width());
        EXPECT_GE(sub->height(), least.height());
        // The grip only resizes; the child's top-left corner stays put.
        EXPECT_EQ(sub->pos(), base.topLeft());
    }
}

// The window's menu bar replaced while one of its drop-downs is open (the
// old bar and its menus deleted under the open drop-down): the skinned bar
// goes on with the new one.
TEST_F(SkinLifeTest, MenuBarReplacedUnderAnOpenDropDown)
{
    // The same replacement with the bar on an MDI frame and on a plain main window.
    for (const bool mdi : {true, false}) {
        SCOPED_TRACE(mdi ? "MDI frame" : "plain main window");
        QMainWindow main;
        main.setWindowTitle(QStringLiteral("Console"));
        // A QPointer, so the test can tell when the old bar's menu has been deleted along with it.
        QPointer<QMenu> file = main.menuBar()->addMenu(QStringLiteral("&Fichier"));
        file->addAction(QStringLiteral("&Quitter"));
        auto* edit = new QLineEdit(QStringLiteral("1"));
        if (mdi) {
            auto* area = new QMdiArea;
            main.setCentralWidget(area);
            area->addSubWindow(edit)->resize(260, 160);
        } else {
            main.setCentralWidget(edit);
        }
        main.resize(600, 420);
        TSkinnedForm* skinner = show(main);
        ASSERT_NE(skinner, nullptr);
        edit->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &main && edit->hasFocus(); },
                                    kWaitMs));
        // While the old "&Fichier" drop-down is open, the bar is replaced once. On later ticks any
        // drop-down still open is closed, so menu tracking can end.
        bool replaced = false;
        QTimer look;
        look.setInterval(20);
        QObject::connect(&look, &QTimer::timeout, [&] {
            if (!replaced && file && QApplication::activePopupWidget() == file) {
                auto* bar = new QMenuBar;
                bar->addMenu(QStringLiteral("&Lecteur"))->addAction(QStringLiteral("&Version"));
                main.setMenuBar(bar);
                replaced = true;
                return;
            }
            if (replaced && QApplication::activePopupWidget())
                QApplication::activePopupWidget()->close();
        });
        look.start();
        // The key press is sent from a timer, so the wait loop below is already running and the
        // polling timer keeps ticking while the drop-down is open.
        QTimer::singleShot(0, edit, [&] { QTest::keyClick(edit, Qt::Key_F, Qt::AltModifier); });
        // The bar replaced, and the skinner no longer tracking a menu.
        ASSERT_TRUE(QTest::qWaitFor([&] { return replaced && !skinner->menuTracking(); }, kWaitMs));
        look.stop();
        // The old bar was handed to deleteLater; this runs that deletion so the next check sees it
        // gone.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(file.isNull()) << "the old bar's menu went with it";
        const auto captions = [&] {
            QStringList list;
            for (const auto& item : skinner->menuBar()->items())
                list << item->caption;
            return list;
        };
        // The skinned bar must follow the new bar, which holds only "&Lecteur".
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return captions() == QStringList{QStringLiteral("&Lecteur")}; }, kWaitMs))
            << captions().join(QLatin1Char(' ')).toStdString();
        main.repaint();
        (void)main.grab();
    }
}

// Our skin with a caption `taller` pixels higher.
QByteArray tallerSkin(int taller)
{
    // Rewrites the stored skin one file at a time; only the caption's bitmap is changed.
    return rewrittenSkin([taller](const QString& name, QByteArray& bytes) {
        // Compared without regard to case; every other file passes through unchanged.
        if (name.compare(QStringLiteral("frametop.bmp"), Qt::CaseInsensitive) != 0)
            return;
        QImage top = QImage::fromData(bytes);
        // Two frames stacked: each grows.
        top = top.scaled(top.width(), top.height() + 2 * taller).convertToFormat(QImage::Format_RGB888);
        // Cleared, then the scaled bitmap saved back into the same bytes through a buffer.
        bytes.clear();
        QBuffer out(&bytes);
        out.open(QIODevice::WriteOnly);
        top.save(&out, "BMP");
    });
}

// Our skin with every element's margins, and the caption text's shift and
// clip, set to `value`.
QByteArray skinWithMargins(const QByteArray& value)
{
    // Rewrites every description file of the stored skin, leaving the bitmaps as they were.
    return rewrittenSkin([&value](const QString& name, QByteArray& bytes) {
        if (!name.endsWith(QStringLiteral(".ini"), Qt::CaseInsensitive))
            return;
        // Multiline mode, so ^ and $ match at each line. Each key listed has its whole value
        // replaced.
        static const QRegularExpression margin(
            QStringLiteral("^(LeftWidth|RightWidth|TopHeight|BottomHeight|TextShift|TextShiftVert|"
                           "TextRightClip|TileLeftMenu|"
                           "TileRightMenu)=.*$"),
            QRegularExpression::MultilineOption);
        // Read as Latin-1, and written back the same way below.
        QString text = QString::fromLatin1(bytes);
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        // The key is kept through the back-reference, and its value replaced with the text given.
        text.replace(margin, QStringLiteral("\\1=") + QString::fromLatin1(value));
        bytes = text.toLatin1();
    });
}

// A skin change while an MDI child is maximized or minimized: back to
// normal, it has the client size it had, as its siblings keep theirs.
TEST_F(SkinLifeTest, MdiChildOutOfTheNormalStateThroughASkinChangeKeepsItsClientSize)
{
    // The caption gets 14 px taller in the new skin, so the new skin's top border is 14 px more
    // than the old one's.
    constexpr int kTaller = 14;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("haute.skn"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The rewritten skin must not be empty, or writing it would leave a file that cannot be
        // loaded.
        const QByteArray skin = tallerSkin(kTaller);
        ASSERT_FALSE(skin.isEmpty());
        file.write(skin);
    }
    for (const bool maximized : {true, false}) {
        SCOPED_TRACE(maximized ? "maximized" : "minimized");
        // Our own skin again for each case.
        manager_->UnskinAll();
        delete set_;
        set_ = CreateSkinSet1(nullptr, StoredSkinFile());
        set_->setActive(true);
        manager_->setActive(true);
        QMainWindow main;
        auto* area = new QMdiArea;
        main.setCentralWidget(area);
        QMdiSubWindow* one = area->addSubWindow(new QLabel(QStringLiteral("premier")));
        QMdiSubWindow* two = area->addSubWindow(new QLabel(QStringLiteral("second")));
        main.resize(700, 520);
        ASSERT_NE(show(main), nullptr);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return skinnerOf(one) && skinnerOf(one)->state() == fsSkinned && skinnerOf(two) &&
                       skinnerOf(two)->state() == fsSkinned;
            },
            kWaitMs));
        // Both children the same size, so after the change the one that went through it can be
        // compared with the one that did not.
        one->setGeometry(10, 10, 260, 164);
        two->setGeometry(300, 10, 260, 164);
        QApplication::processEvents();
        const QSize clientOne = one->contentsRect().size();
        const QSize clientTwo = two->contentsRect().size();
        // The top border under the stored skin; the new skin's must be exactly kTaller more.
        const int top = skinnerOf(one)->borders().top;
        if (maximized)
            one->showMaximized();
        else
            one->showMinimized();
        QApplication::processEvents();

        // The skin changes while the first child is maximised or minimised.
        set_->setSkinFile(path);
        ASSERT_FALSE(set_->NoSkin());
        // The second child is reskinned when its top border has grown by kTaller and it is skinned
        // again.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return skinnerOf(two) && skinnerOf(two)->borders().top == top + kTaller &&
                       skinnerOf(two)->state() == fsSkinned;
            },
            kWaitMs));
        // Back to normal, both children have their old client sizes. Since both also have the same
        // borders, they end up the same size overall.
        one->showNormal();
        QApplication::processEvents();
        EXPECT_EQ(two->contentsRect().size(), clientTwo);
        EXPECT_EQ(one->contentsRect().size(), clientOne);
        EXPECT_EQ(one->size(), two->size());
        (void)main.grab();
    }
}

// A skin whose margins are out of all measure, or far below nothing: every
// kind is shown, painted, resized, its menus opened, and goes.
TEST_F(SkinLifeTest, EveryKindLivesThroughASkinOfHugeMargins)
{
    QTemporaryDir dir;
    // The largest and smallest 32-bit int, as every margin and text shift of the skin.
    for (const char* value : {"2147483647", "-2147483648"}) {
        SCOPED_TRACE(value);
        // The same path each time; the second value's skin overwrites the first.
        const QString path = dir.filePath(QStringLiteral("marges.skn"));
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            const QByteArray skin = skinWithMargins(QByteArray(value));
            ASSERT_FALSE(skin.isEmpty());
            file.write(skin);
        }
        // The skin must load despite the margins, with its menu-item element present.
        set_->setSkinFile(path);
        ASSERT_FALSE(set_->NoSkin());
        ASSERT_NE(set_->model().MenuItem, nullptr);
        {
            EveryKindForm f;
            TSkinnedForm* skinner = show(*f.window);
            ASSERT_NE(skinner, nullptr);
            repaintAll(f);
            f.window->resize(700, 520);
            QApplication::processEvents();
            repaintAll(f);
            f.edit->setFocus();
            ASSERT_TRUE(QTest::qWaitFor([&] { return f.edit->hasFocus(); }, kWaitMs));
            // Alt+F must still open the file menu, under a skin whose margins are either huge or
            // negative.
            const QWidget* opened = PopupOpenedBy(
                [&] { QTest::keyClick(f.edit, Qt::Key_F, Qt::AltModifier); }, f.window.get(), f.edit);
            EXPECT_EQ(opened, f.fileMenu);
            repaintAll(f);
        }
        QApplication::processEvents();
    }
}

} // namespace

#include "skin_life_test.moc"
