/*
 * Drives the control skinners on real Qt widgets: a button's state code and transparency, the
 * frames picked from the check and radio strips, a tab's close cross, a scroll bar's parts, repeat
 * and thumb, a progress fill, and the discovery pass that attaches skinners to a form's children.
 * Each test builds widgets, attaches a skinner with the skin set loaded in SetUp, then sends mouse
 * events synchronously or grabs the widget. It compares what the skinner reports (StateCode,
 * FrameIndex, HotPart, Thumb) or paints with what the widget holds. Every attach and discovery
 * call reads set_, so SetUp must succeed first.
 */
#include "skin/skin_message.h"
#include "skin/skin_set.h"
#include "skin/skin_widgets.h"
#include "skin/skinned_form.h"
#include "test_time.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <limits>

using namespace skin;

namespace
{

// Gives each test a fresh skin set, a helper that attaches a skinner to a widget, and a
// synchronous click.
class SkinWidgetsTest : public ::testing::Test
{
protected:
    // Loads the stored skin file into a new set created with owner_ as its owner. A fatal
    // assertion here skips the test body, so no test runs against a set without a skin.
    void SetUp() override
    {
        set_ = CreateSkinSet1(&owner_, StoredSkinFile());
        ASSERT_FALSE(set_->NoSkin());
    }

    // Builds skinner S on w, passing any extra arguments to its constructor after the widget (true
    // for the radio box below). It then attaches the skinner with the fixture's set and null for
    // the other two pointers, and returns it so the test can read its state.
    template <class S, class... A> S* attach(QWidget* w, A... args)
    {
        auto* s = new S(w, args...);
        s->AttachControl(nullptr, set_, false, nullptr);
        return s;
    }

    // Sends a left press, then a release, at p straight to w with sendEvent. The widget and its
    // skinner have handled both before this returns, so no event loop is needed. The release
    // carries NoButton in its buttons field, as a real release does.
    static void click(QWidget* w, QPoint p)
    {
        QMouseEvent press(QEvent::MouseButtonPress, p, w->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(w, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, p, w->mapToGlobal(p), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(w, &release);
    }

    // Passed as owner when SetUp creates the skin set.
    QObject owner_;
    // Null until SetUp; attach hands it to every skinner.
    TSkinSet* set_ = nullptr;
};

TEST_F(SkinWidgetsTest, ButtonStatesAndTransparentTag)
{
    // The form's red background is what the tagged button must let through at its frame corners.
    QWidget form;
    form.setAutoFillBackground(true);
    QPalette pal = form.palette();
    pal.setColor(QPalette::Window, QColor(200, 30, 40));
    form.setPalette(pal);
    auto* layout = new QVBoxLayout(&form);
    auto* plain = new QPushButton(QStringLiteral("A||B"));
    auto* overParent = new QPushButton(QStringLiteral("Sur le fond"));
    // With the transparent tag the skinner leaves the frame corners to the parent; the untagged
    // button gets no such treatment.
    overParent->setProperty("Tag", kTransparentButtonTag);
    layout->addWidget(plain);
    layout->addWidget(overParent);
    form.resize(200, 120);
    auto* a = attach<TSkinButton>(plain);
    auto* b = attach<TSkinButton>(overParent);
    EXPECT_FALSE(a->Transparent);
    EXPECT_TRUE(b->Transparent);

    // The Buttons frame leaves its corners to the background.
    const QImage grab = form.grab().toImage();
    // (0, 0) is in the button's own coordinates; adding its geometry's top-left moves the point
    // into the form's grab.
    const QPoint corner(0, 0);
    EXPECT_EQ(grab.pixelColor(overParent->geometry().topLeft() + corner), QColor(200, 30, 40));
    // The untagged button fills the same corner with the skin's face colour instead of the form's
    // red.
    EXPECT_EQ(grab.pixelColor(plain->geometry().topLeft() + corner), set_->FaceColor());

    // Each step keeps the earlier ones in force: the button is still default when pressed, and
    // still pressed when disabled. The codes therefore show precedence: pressed over focused,
    // disabled over both.
    plain->setDefault(true);
    EXPECT_EQ(a->StateCode(), bsFocused);
    plain->setDown(true);
    EXPECT_EQ(a->StateCode(), bsPressed);
    plain->setEnabled(false);
    EXPECT_EQ(a->StateCode(), bsDisabled);
}

TEST_F(SkinWidgetsTest, CheckAndRadioFramesFromOurStrips)
{
    // The expected frame indices below hold only for these strip sizes, so the sizes are checked
    // first and stop the test if the skin differs.
    ASSERT_EQ(set_->model().Buttons.CheckButtonFrame, 12);
    ASSERT_EQ(set_->model().Buttons.RadioButtonFrame, 8);
    QWidget form;
    auto* check = new QCheckBox(QStringLiteral("USB"), &form);
    auto* radio = new QRadioButton(QStringLiteral("Mini"), &form);
    auto* c = attach<TSkinCheckBox>(check, false);
    auto* r = attach<TSkinCheckBox>(radio, true);
    EXPECT_TRUE(c->PaintsItself());
    check->setChecked(true);
    EXPECT_EQ(c->FrameIndex(), 5);
    check->setChecked(false);
    // The box is unchecked and disabled together; it stays disabled for the partial case that
    // follows.
    check->setEnabled(false);
    EXPECT_EQ(c->FrameIndex(), 4);
    check->setTristate(true);
    // Read while the box is still disabled from the step before.
    check->setCheckState(Qt::PartiallyChecked);
    EXPECT_EQ(c->FrameIndex(), 12);
    // The radio is checked and disabled at once before its frame is read.
    radio->setChecked(true);
    radio->setEnabled(false);
    EXPECT_EQ(r->FrameIndex(), 8);
}

TEST_F(SkinWidgetsTest, TabCloseCrossAsksTheWindow)
{
    // Runs once with the window answering 0 and once with 1. Each round builds its own form, so a
    // removed tab does not carry over.
    for (const qintptr reply : {qintptr(0), qintptr(1)}) {
        QWidget form;
        auto* tabs = new QTabWidget(&form);
        // The close-cross tag turns CloseCrosses on when the skinner attaches.
        tabs->setProperty("Tag", kCloseCrossTag);
        for (const char* name : {"Carte", "Journal", "Réseau"})
            tabs->addTab(new QWidget, QString::fromUtf8(name));
        form.resize(300, 200);
        tabs->resize(300, 200);
        auto* skinner = attach<TSkinTab>(tabs);
        ASSERT_TRUE(skinner->CloseCrosses);
        // Shown and laid out so the tab bar has real tab rects before the crosses are placed.
        form.show();
        QApplication::processEvents();
        tabs->tabBar()->repaint(); // the crosses are placed as the bar paints

        // Event filter on the form. It catches the tab-close skin message, records its LParam (the
        // page, 1 below) and answers with reply through Result. It then returns true, so the form
        // never handles the message. Every other event passes on.
        struct Asked : QObject {
            qintptr reply = 0;
            QList<qintptr> pages;
            bool eventFilter(QObject*, QEvent* e) override
            {
                if (TSkinMessage* m = AsSkinMessage(e); m && m->Msg == SKINMSG_TABCLOSE) {
                    pages.append(m->LParam);
                    m->Result = reply;
                    return true;
                }
                return false;
            }
        } asked;
        asked.reply = reply;
        form.installEventFilter(&asked);
        // QPointer turns null if the page widget is deleted, which shows whether a reply of 0
        // closed the page.
        QPointer<QWidget> second = tabs->widget(1);
        // Clicks the centre of the second tab's cross rect.
        click(tabs->tabBar(), CloseCrossRect(tabs->tabBar()->tabRect(1)).center());
        EXPECT_EQ(asked.pages, QList<qintptr>{1});
        EXPECT_EQ(tabs->currentIndex(), 0) << "the click does not select the tab";
        // With reply 0 the skinner removes the page (3 tabs to 2) and deletes its widget; with
        // reply 1 all 3 stay.
        EXPECT_EQ(tabs->count(), reply == 0 ? 2 : 3);
        EXPECT_EQ(second.isNull(), reply == 0);
        // A click elsewhere on a tab selects it as usual, asking nothing.
        click(tabs->tabBar(), tabs->tabBar()->tabRect(1).center() - QPoint(10, 0));
        // The click ten pixels left of the centre asked nothing. After a reply of 0 the tab at
        // index 1 is the former third one, and index 1 is still the one selected.
        EXPECT_EQ(asked.pages.size(), 1);
        EXPECT_EQ(tabs->currentIndex(), 1);
    }
}

TEST_F(SkinWidgetsTest, ScrollBarPartsDriveTheControl)
{
    // Range 0..100 with a page of 20 on a 17 x 200 vertical bar.
    QScrollBar bar(Qt::Vertical);
    bar.setRange(0, 100);
    bar.setPageStep(20);
    bar.resize(17, 200);
    auto* s = attach<TSkinScControl>(&bar);
    // At its minimum the thumb starts right after the first arrow.
    EXPECT_EQ(s->Thumb().start, 17);
    // Read before any click; the page click aims 5 pixels past the thumb's end.
    const TThumbSpan t = s->Thumb();
    // x = 8 is the middle of the 17-pixel-wide bar.
    click(&bar, QPoint(8, t.end + 5));
    EXPECT_EQ(s->HotPart, spPageAfter);
    // One page step: 0 + 20.
    EXPECT_EQ(bar.value(), 20);
    click(&bar, QPoint(8, 5));
    EXPECT_EQ(s->HotPart, spFirstArrow);
    // QScrollBar's default single step is 1, so the expected value is 20 - 1 = 19.
    EXPECT_EQ(bar.value(), 20 - bar.singleStep());
    // Dragging the thumb to the far end reaches the maximum.
    const TThumbSpan now = s->Thumb();
    // The thumb's middle after the two clicks.
    const QPoint on(8, (now.start + now.end) / 2);
    QMouseEvent press(QEvent::MouseButtonPress, on, bar.mapToGlobal(on), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // The press stays unreleased while the move is sent, so the thumb is still being dragged.
    QApplication::sendEvent(&bar, &press);
    EXPECT_EQ(s->HotPart, spThumb);
    // y = 400 is past the bar's 200-pixel height, so the drag must clamp at the maximum.
    const QPoint far(8, 400);
    // A move carries NoButton as its button and LeftButton among the held buttons.
    QMouseEvent move(QEvent::MouseMove, far, bar.mapToGlobal(far), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&bar, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, far, bar.mapToGlobal(far), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&bar, &release);
    EXPECT_EQ(bar.value(), 100);
}

TEST_F(SkinWidgetsTest, ProgressFillFollowsTheClampedRange)
{
    QProgressBar bar;
    // No text, so the sampled pixel shows only the fill.
    bar.setTextVisible(false);
    bar.resize(200, 20);
    attach<TSkinProgress>(&bar);
    // Grabs afresh on each call, so it sees the value set just before it.
    const auto middle = [&bar] { return bar.grab().toImage().pixelColor(100, 10); };
    bar.setRange(0, 100);
    bar.setValue(0);
    const QColor empty = middle();
    bar.setValue(100);
    const QColor full = middle();
    EXPECT_NE(empty, full);
    // An empty range fills nothing.
    bar.setRange(5, 5);
    bar.setValue(5);
    // With min equal to max the span is 0 and the value sits at both ends at once; the required
    // colour is the empty one, not the full one.
    EXPECT_EQ(middle(), empty);
}

// Held down, an arrow or a page area goes on scrolling after the first delay
// until the mouse is released or the thumb reaches the cursor; scrolling by
// other means marks the part its scroll code names.
TEST_F(SkinWidgetsTest, HeldArrowsAndPageAreasRepeat)
{
    // 1000 values with a page of 10, so the arrow run cannot reach an end during the waits.
    QScrollBar bar(Qt::Vertical);
    bar.setRange(0, 1000);
    bar.setPageStep(10);
    bar.resize(17, 300);
    auto* s = attach<TSkinScControl>(&bar);
    bar.show();
    // Sends a mouse event with the left button held, except on release, which carries NoButton.
    const auto send = [&bar](QEvent::Type type, QPoint p) {
        QMouseEvent e(type, p, bar.mapToGlobal(p), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&bar, &e);
    };
    // Runs a nested event loop for ms so that queued timers, the skinner's repeat among them, fire
    // meanwhile. A busy machine may keep it running longer.
    const auto hold = [](int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    };
    // Five pixels above the bottom edge, inside the second arrow.
    const QPoint downArrow(8, 300 - 5);
    QElapsedTimer held;
    held.start();
    send(QEvent::MouseButtonPress, downArrow);
    // The press itself scrolls one step, before any timer fires.
    EXPECT_EQ(bar.value(), 1);
    hold(TSkinScControl::kRepeatDelayMs + 6 * TSkinScControl::kRepeatIntervalMs + 25);
    // It repeats while held (a plain bar moves 8 in that time; a busy machine
    // may run fewer of its ticks in it).
    QElapsedTimer more;
    more.start();
    // Polls in interval-long waits until 3 steps have passed, capped at TestMs(5000).
    while (bar.value() < 3 && more.elapsed() < TestMs(5000))
        hold(TSkinScControl::kRepeatIntervalMs);
    EXPECT_GE(bar.value(), 3);
    // One step on the press, one at the delay, then one per interval (a busy
    // machine may hold the loop longer than asked, and a coarse timer may fire
    // up to 5% early: each wait is at least 19/20 of its length).
    const auto steps =
        2 + (held.elapsed() * 20 / 19 - TSkinScControl::kRepeatDelayMs) / TSkinScControl::kRepeatIntervalMs;
    // Suppose held.elapsed() were exactly the delay plus 6 intervals plus 25 ms. Scaling by 20/19
    // only adds, so the integer quotient is at least 6 and the bound at least 8, the count a plain
    // bar reaches.
    EXPECT_LE(bar.value(), steps);
    // Off the arrow it pauses; back on it, it goes on.
    const int before = bar.value();
    // y = 150 lies in the page area, off the held arrow, with the button still down.
    send(QEvent::MouseMove, QPoint(8, 150));
    hold(6 * TSkinScControl::kRepeatIntervalMs);
    EXPECT_EQ(bar.value(), before);
    send(QEvent::MouseMove, downArrow);
    hold(6 * TSkinScControl::kRepeatIntervalMs);
    EXPECT_GT(bar.value(), before);
    // Released on the arrow; the wait after it must see no further step.
    send(QEvent::MouseButtonRelease, downArrow);
    const int released = bar.value();
    hold(4 * TSkinScControl::kRepeatIntervalMs);
    EXPECT_EQ(bar.value(), released);

    // The page area below the thumb, held until the thumb comes under the cursor.
    bar.setRange(0, 200);
    // 200 values with a page of 10. Steps from the press, the delay and 25 intervals could reach
    // 270, past the maximum, so a value under 200 shows the run stopped at the cursor.
    bar.setValue(0);
    // y = 200 lies below the thumb while the value is 0.
    const QPoint page(8, 200);
    send(QEvent::MouseButtonPress, page);
    EXPECT_EQ(s->HotPart, spPageAfter);
    hold(TSkinScControl::kRepeatDelayMs + 25 * TSkinScControl::kRepeatIntervalMs);
    const TThumbSpan t = s->Thumb();
    EXPECT_GT(bar.value(), 50);
    EXPECT_LE(t.start, page.y() + 10);
    EXPECT_GE(t.end, page.y() - 10) << "stopped near the cursor, not at the end";
    EXPECT_LT(bar.value(), 200);
    send(QEvent::MouseButtonRelease, page);

    // Keys and the program mark the part their scroll code names.
    bar.triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(s->HotPart, spPageAfter);
    // Like the page step before it, a single step back by program sets HotPart from the action
    // alone, with no mouse involved.
    bar.triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(s->HotPart, spFirstArrow);
}

// Ranges as wide as int allows, on shown widgets: clicks, drags and paints
// compute without overflow and the ends are reached.
TEST_F(SkinWidgetsTest, ExtremeRangesOnScrollAndProgressBars)
{
    // The extreme ends of int. They are used both as scroll bar ranges and as the progress bar's
    // range.
    constexpr int kMin = std::numeric_limits<int>::min();
    constexpr int kMax = std::numeric_limits<int>::max();
    struct Range {
        int min;
        int max;
        int page;
    };
    // Qt's own scroll bar divides by range + page in 32 bits: the widest it
    // survives leaves room for the page.
    for (const Range r : {Range{0, kMax, 10}, Range{kMin, kMax - 1000, 1000}, Range{kMin, -1, 1}}) {
        SCOPED_TRACE(testing::Message() << r.min << ".." << r.max << " page " << r.page);
        QScrollBar bar(Qt::Horizontal);
        bar.setRange(r.min, r.max);
        bar.setPageStep(r.page);
        // A 300 x 17 horizontal bar: each arrow is 17 wide, so the thumb must stay within x
        // 17..284.
        bar.resize(300, 17);
        auto* s = attach<TSkinScControl>(&bar);
        bar.show();
        // The middle is r.min / 2 + r.max / 2, because r.min + r.max would overflow int for
        // kMin..-1.
        for (const int value : {r.min, r.min / 2 + r.max / 2, r.max}) {
            // The grab after each value makes the skinner paint at that value before Thumb is
            // read.
            bar.setValue(value);
            (void)bar.grab();
            const TThumbSpan t = s->Thumb();
            // Start at least 17 and end at most 300 - 17 + 1 = 284: the thumb stays between the
            // arrows.
            EXPECT_GE(t.start, 17);
            EXPECT_LE(t.end, 300 - 17 + 1);
        }
        bar.setValue(r.min);
        // Just past the thumb's end while at the minimum, so the click is a page click and the
        // value must rise.
        click(&bar, QPoint(s->Thumb().end + 3, 8));
        EXPECT_GT(bar.value(), r.min);
        // Five pixels from the right end, inside the second arrow.
        click(&bar, QPoint(300 - 5, 8));
        const QPoint on((s->Thumb().start + s->Thumb().end) / 2, 8);
        QMouseEvent press(QEvent::MouseButtonPress, on, bar.mapToGlobal(on), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&bar, &press);
        // Dragging 1000 pixels past each end must put the slider position exactly at r.max, then
        // r.min.
        for (const int x : {1000, -1000}) {
            QMouseEvent move(QEvent::MouseMove, QPoint(x, 8), bar.mapToGlobal(QPoint(x, 8)), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&bar, &move);
            EXPECT_EQ(bar.sliderPosition(), x > 0 ? r.max : r.min);
            (void)bar.grab();
        }
        QMouseEvent release(QEvent::MouseButtonRelease, on, bar.mapToGlobal(on), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(&bar, &release);
    }

    // The progress bar is given the whole int range, with its text shown.
    QProgressBar progress;
    progress.setTextVisible(true);
    progress.resize(200, 20);
    attach<TSkinProgress>(&progress);
    progress.show();
    // kMax - kMin is 2^32 - 1, more than any int holds.
    progress.setRange(kMin, kMax);
    const auto at = [&progress](int x) { return progress.grab().toImage().pixelColor(x, 10); };
    progress.setValue(kMin);
    const QColor empty = at(150);
    progress.setValue(kMax);
    const QColor full = at(150);
    EXPECT_NE(empty, full);
    // A value of 0 fills nothing; just above it, half way fills the first half.
    progress.setValue(0);
    EXPECT_EQ(at(50), empty);
    // 1 - kMin is 2^31 + 1 out of a span of 2^32 - 1, just over half. So x = 50 lies in the filled
    // first half of the 200-pixel bar, and x = 150 does not.
    progress.setValue(1);
    EXPECT_EQ(at(50), full) << "half way fills the first half";
    EXPECT_EQ(at(150), empty);
}

TEST_F(SkinWidgetsTest, DiscoveryHonoursDisableTagAndInnerWidgets)
{
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* skinned = new QPushButton(QStringLiteral("Oui"));
    auto* plain = new QPushButton(QStringLiteral("Non"));
    // DisableTag is read from the set, so the tag matches what discovery checks.
    plain->setProperty("Tag", set_->DisableTag());
    auto* spin = new QSpinBox;
    layout->addWidget(skinned);
    layout->addWidget(plain);
    layout->addWidget(spin);
    // The combo's drop-down view is never shown, yet discovery still reaches its scroll bar.
    auto* combo = new QComboBox;
    layout->addWidget(combo);
    // Returns the number of controls this pass skinned; the disable-tagged button is not among
    // them, as its answer of 0 below shows.
    EXPECT_EQ(SkinChildControls(&form, nullptr, set_), 3);
    EXPECT_EQ(SendSkinMessage(combo->view()->verticalScrollBar(), SKINMSG_ISSKINNED), 1)
        << "the drop-down list's scroll bar";
    EXPECT_EQ(SendSkinMessage(skinned, SKINMSG_ISSKINNED), 1);
    EXPECT_EQ(SendSkinMessage(plain, SKINMSG_ISSKINNED), 0);
    EXPECT_EQ(SendSkinMessage(spin, SKINMSG_ISSKINNED), 1);
    // findChild finds the spin box's inner line edit.
    EXPECT_EQ(SendSkinMessage(spin->findChild<QLineEdit*>(), SKINMSG_ISSKINNED), 0)
        << "the spin box's own edit is drawn with it";
    // A second pass skins nothing again.
    EXPECT_EQ(SkinChildControls(&form, nullptr, set_), 0);
}

TEST_F(SkinWidgetsTest, SkinningStartSkinsTheChildrenAndRestoreFreesThem)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* button = new QPushButton(QStringLiteral("Version"));
    layout->addWidget(button);
    window.resize(200, 80);
    window.show();
    QApplication::processEvents();
    {
        // The skinned form lives in this inner scope, so it is destroyed before window.
        TSkinnedForm form(&window, set_);
        // Start skins window's child controls with set_.
        form.Start();
        ASSERT_NE(form.FindSkinControl(button), nullptr);
        EXPECT_EQ(SendSkinMessage(button, SKINMSG_ISSKINNED), 1);
        // Unskin detaches the control skinners again, so FindSkinControl has no entry for the
        // button and it answers 0.
        form.Unskin();
        EXPECT_EQ(form.FindSkinControl(button), nullptr);
        EXPECT_EQ(SendSkinMessage(button, SKINMSG_ISSKINNED), 0);
    }
}

} // namespace
