// A skinned MDI frame and its children on a real X display: what the screen
// shows once the event loop has painted on its own, read back from the X
// server, against what a full repaint of the window draws.
#include "skin/form_frame.h"
#include "skin/skin_manager.h"
#include "skin/skin_set.h"
#include "skin/skinned_form.h"

#include "mouse_drag.h"
#include "rewritten_skin.h"
#include "test_time.h"
#include "x_display.h"
#include "x_input.h"

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QSet>
#include <QSizeGrip>
#include <QStatusBar>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

using namespace skin;

namespace
{

const int kWaitMs = TestMs(60000); // a ceiling against a hang only

// The window as the X server shows it.
QImage onScreen(QWidget* w)
{
    return w->screen()->grabWindow(w->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

// What a full repaint of the window draws.
QImage drawn(QWidget* w)
{
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

class SkinScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_X_DISPLAY();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        // A blinking caret repaints on its own: what is read from the screen
        // would race it on a busy machine.
        QGuiApplication::styleHints()->setCursorFlashTime(0);
        set_ = CreateSkinSet1(nullptr, StoredSkinFile());
        ASSERT_FALSE(set_->NoSkin());
        manager_ = SkinManager();
        ASSERT_NE(manager_, nullptr);
        manager_->setState(smRunning);
        set_->setActive(true);
        manager_->setActive(true);
    }
    void TearDown() override
    {
        if (!manager_)
            return;
        manager_->UnskinAll();
        delete set_;
        manager_->setActive(false);
        QApplication::processEvents();
    }

    TSkinnedForm* skinnerOf(const QWidget* w) const
    {
        return dynamic_cast<TSkinnedForm*>(manager_->FindSkinForm(w));
    }
    bool skinned(const QWidget* w) const
    {
        const TSkinnedForm* s = skinnerOf(w);
        return s && s->state() == fsSkinned;
    }
    // The screen shows, in that part of the window, what a full repaint draws.
    // Read from the screen, the window is read under any other over it.
    static ::testing::AssertionResult screenShows(QWidget* w, const QRect& part)
    {
        const QRect whole = w->frameGeometry();
        for (const QWidget* other : QApplication::topLevelWidgets())
            if (other != w && other->isVisible() && other->windowType() != Qt::Popup &&
                other->windowType() != Qt::ToolTip && other->frameGeometry().intersects(whole)) {
                return ::testing::AssertionFailure() << "another window covers the one read from the screen";
            }
        QImage shown;
        QImage want;
        const bool same = QTest::qWaitFor(
            [&] {
                shown = onScreen(w).copy(part);
                want = drawn(w).copy(part);
                return !shown.isNull() && shown == want;
            },
            kWaitMs);
        if (same)
            return ::testing::AssertionSuccess();
        int differing = 0;
        QRect where;
        for (int y = 0; y < std::min(shown.height(), want.height()); ++y)
            for (int x = 0; x < std::min(shown.width(), want.width()); ++x)
                if (shown.pixel(x, y) != want.pixel(x, y)) {
                    ++differing;
                    where |= QRect(x, y, 1, 1);
                }
        return ::testing::AssertionFailure() << differing << " pixels differ within " << where.x() << ","
                                             << where.y() << " " << where.width() << "x" << where.height()
                                             << " of the part read, " << part.width() << "x" << part.height();
    }

    TSkinSet* set_ = nullptr;
    TSkinManager* manager_ = nullptr;
};

// The centre of a visible caption button of the skinner with that action.
std::optional<QPoint> buttonAt(const TSkinnedForm* s, std::initializer_list<int> actions, bool inBar)
{
    for (const auto& b : s->captionButtons())
        if (b->visible && (b->element->Visibility == 100) == inBar &&
            std::find(actions.begin(), actions.end(), b->element->Action) != actions.end())
            return b->rect.toQRect().center();
    return std::nullopt;
}

// The centre of the skinner's icon button, once it has painted it.
std::optional<QPoint> iconOf(const TSkinnedForm* s)
{
    std::optional<QPoint> icon;
    const bool shown = QTest::qWaitFor(
        [&] {
            return (icon = buttonAt(s, {caSysMenu, caIcon, caIconMenu}, false)).has_value();
        },
        kWaitMs);
    return shown ? icon : std::nullopt;
}

// Maximising, restoring, minimising and closing children, by their caption
// buttons, by the frame's bar and by the program, activating another and
// renaming the maximised one (closed, the child left takes its maximised
// place): each time the frame on screen shows the caption and the bar's
// buttons that go with the children's states.
TEST_F(SkinScreenTest, MdiFrameOnScreenFollowsItsChildren)
{
    QMainWindow main;
    main.setWindowTitle(QStringLiteral("Console"));
    main.menuBar()->addMenu(QStringLiteral("&Fichier"))->addAction(QStringLiteral("&Quitter"));
    main.menuBar()->addMenu(QStringLiteral("&Lecteur"))->addAction(QStringLiteral("&Version"));
    auto* area = new QMdiArea;
    main.setCentralWidget(area);
    QPointer<QMdiSubWindow> one = area->addSubWindow(new QLabel(QStringLiteral("premier")));
    one->setWindowTitle(QStringLiteral("Lecteur 1"));
    one->resize(260, 160);
    QPointer<QMdiSubWindow> two = area->addSubWindow(new QLabel(QStringLiteral("second")));
    two->setWindowTitle(QStringLiteral("Lecteur 2"));
    two->setGeometry(300, 120, 260, 160);
    main.setGeometry(40, 40, 720, 520);
    main.show();
    QApplication::setActiveWindow(&main);
    ASSERT_TRUE(QTest::qWaitFor([&] { return skinned(&main) && skinned(one) && skinned(two); }, kWaitMs));
    TSkinnedForm* frame = skinnerOf(&main);
    const QRect strip(0, 0, main.width(), frame->borders().top + frame->menuBarHeight());
    ASSERT_TRUE(screenShows(&main, strip)) << "shown";
    area->setActiveSubWindow(one);

    const auto clickChild = [&](QMdiSubWindow* s, std::initializer_list<int> actions) {
        // The child's buttons are placed when it paints.
        std::optional<QPoint> at;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (at = buttonAt(skinnerOf(s), actions, false)).has_value(); },
                                    kWaitMs));
        QTest::mouseClick(s, Qt::LeftButton, {}, *at);
    };
    const auto clickBar = [&](std::initializer_list<int> actions) {
        std::optional<QPoint> at;
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return (at = buttonAt(frame, actions, true)).has_value(); }, kWaitMs))
            << "the bar shows the maximised child's buttons";
        QTest::mouseClick(&main, Qt::LeftButton, {}, *at);
    };
    const QString console = QStringLiteral("Console");
    struct Step {
        const char* name;
        std::function<void()> act;
        std::function<bool()> done;
        QString caption;
    };
    const Step steps[] = {
        {"maximised by its caption button",
         [&] {
             clickChild(one, {caMaximize, caMaximize2});
         },
         [&] { return one->isMaximized(); }, QStringLiteral("Console - [Lecteur 1]")},
        {"restored by the bar's button",
         [&] {
             clickBar({caMdiRestore, caMdiRestore2});
         },
         [&] { return !one->isMaximized(); }, console},
        {"maximised again by its caption button",
         [&] {
             clickChild(one, {caMaximize, caMaximize2});
         },
         [&] { return one->isMaximized(); }, QStringLiteral("Console - [Lecteur 1]")},
        {"renamed while maximised", [&] { one->setWindowTitle(QStringLiteral("Lecteur 1 bis")); },
         [&] { return one->windowTitle() == QStringLiteral("Lecteur 1 bis"); },
         QStringLiteral("Console - [Lecteur 1 bis]")},
        {"minimised by the bar's button",
         [&] {
             clickBar({caMdiMinimize, caMdiMinimize2});
         },
         [&] { return one->isMinimized(); }, console},
        {"restored by the program", [&] { one->showNormal(); },
         [&] { return !one->isMinimized() && !one->isMaximized(); }, console},
        {"maximised by the program",
         [&] {
             area->setActiveSubWindow(two);
             two->showMaximized();
         },
         [&] { return two->isMaximized(); }, QStringLiteral("Console - [Lecteur 2]")},
        {"closed by the bar's button",
         [&] {
             clickBar({caMdiClose, caMdiClose2});
         },
         [&] { return two.isNull() && one->isMaximized(); }, QStringLiteral("Console - [Lecteur 1 bis]")},
        {"the one left, maximised in its place, restored by the bar's button",
         [&] {
             clickBar({caMdiRestore, caMdiRestore2});
         },
         [&] { return !one->isMaximized(); }, console},
        {"minimised by its caption button",
         [&] {
             clickChild(one, {caMinimize, caMinimize2});
         },
         [&] { return one->isMinimized(); }, console},
        {"maximised from minimised by the program", [&] { one->showMaximized(); },
         [&] { return one->isMaximized(); }, QStringLiteral("Console - [Lecteur 1 bis]")},
        {"closed by the program while maximised", [&] { one->close(); }, [&] { return one.isNull(); },
         console},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        ASSERT_TRUE(QTest::qWaitFor(step.done, kWaitMs));
        // Away from the buttons: no hot button, no hint.
        QTest::mouseMove(&main, QPoint(main.width() / 2, main.height() - 20));
        if (!step.caption.isEmpty()) {
            EXPECT_EQ(frame->captionText(), step.caption);
        }
        EXPECT_TRUE(screenShows(&main, strip)) << "the frame's caption and bar on screen";
    }
}

// A child's client: one colour all over, able to take the focus.
QWidget* colouredClient(const QColor& colour)
{
    auto* w = new QWidget;
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, colour);
    w->setPalette(pal);
    w->setFocusPolicy(Qt::StrongFocus);
    return w;
}

// Three coloured children in the area of a skinned frame with a menu bar.
struct MdiFrame {
    QMainWindow main;
    QMdiArea* area = new QMdiArea;
    QList<QPointer<QMdiSubWindow>> children;
    QList<QColor> colours{QColor(200, 40, 40), QColor(40, 160, 40), QColor(40, 60, 200)};

    MdiFrame()
    {
        main.setWindowTitle(QStringLiteral("Console"));
        main.menuBar()->addMenu(QStringLiteral("&Fichier"))->addAction(QStringLiteral("&Quitter"));
        main.setCentralWidget(area);
        for (int i = 0; i < colours.size(); ++i) {
            QMdiSubWindow* s = area->addSubWindow(colouredClient(colours[i]));
            s->setWindowTitle(QStringLiteral("Lecteur %1").arg(i + 1));
            s->setGeometry(10 + 230 * i, 10 + 20 * i, 220, 150);
            children.append(s);
        }
        main.setGeometry(40, 40, 720, 520);
    }
    // Shows the frame; true once it and its children are skinned.
    bool show(const std::function<bool(const QWidget*)>& skinned)
    {
        main.show();
        QApplication::setActiveWindow(&main);
        return QTest::qWaitFor(
            [&] {
                return skinned(&main) && std::all_of(children.begin(), children.end(),
                                                     [&](const auto& s) { return skinned(s); });
            },
            kWaitMs);
    }
    // The part of the frame a child covers, in the frame's coordinates.
    QRect partOf(const QMdiSubWindow* s) const { return QRect(s->mapTo(&main, QPoint(0, 0)), s->size()); }
};

// Carried from the maximised child to the one activated next, by the
// program, by Ctrl+Tab or as the maximised one closes: the newly active
// child fills the area on screen, the others stay normal.
TEST_F(SkinScreenTest, MaximisedModeGoesToTheNewlyActiveChild)
{
    struct Case {
        const char* name;
        std::function<void(MdiFrame&)> activate;
    };
    const Case cases[] = {
        {"by the program", [](MdiFrame& f) { f.area->setActiveSubWindow(f.children[2]); }},
        {"by the next child", [](MdiFrame& f) { f.area->activateNextSubWindow(); }},
        {"by closing the maximised one", [](MdiFrame& f) { f.children[0]->close(); }},
        {"by the bar's close button",
         [this](MdiFrame& f) {
             std::optional<QPoint> at;
             ASSERT_TRUE(QTest::qWaitFor(
                 [&] {
                     return (at = buttonAt(skinnerOf(&f.main), {caMdiClose, caMdiClose2}, true)).has_value();
                 },
                 kWaitMs));
             QTest::mouseClick(&f.main, Qt::LeftButton, {}, *at);
         }},
        {"by Ctrl+Tab",
         [](MdiFrame& f) {
             QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : f.area;
             QTest::keyPress(focus, Qt::Key_Control);
             QTest::keyClick(focus, Qt::Key_Tab, Qt::ControlModifier);
             QTest::keyRelease(focus, Qt::Key_Control);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MdiFrame f;
        ASSERT_TRUE(f.show([&](const QWidget* w) { return skinned(w); }));
        QMdiSubWindow* first = f.children[0];
        f.area->setActiveSubWindow(first);
        first->widget()->setFocus();
        first->showMaximized();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return first->isMaximized() && manager_->mdiMaximized(); }, kWaitMs));

        c.activate(f);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return f.area->activeSubWindow() && f.area->activeSubWindow() != first; }, kWaitMs));
        QMdiSubWindow* active = f.area->activeSubWindow();
        // Where no normal child is.
        const QPoint centre = f.area->mapTo(&f.main, f.area->rect().bottomRight() - QPoint(20, 20));
        const QColor colour = f.colours[static_cast<int>(f.children.indexOf(active))];
        EXPECT_TRUE(QTest::qWaitFor([&] { return onScreen(&f.main).pixelColor(centre) == colour; }, kWaitMs))
            << "the newly active child fills the area on screen";
        for (const auto& s : f.children)
            if (s) {
                EXPECT_EQ(s->isMaximized(), s == active) << s->windowTitle().toStdString();
            }
        EXPECT_TRUE(manager_->mdiMaximized());
        EXPECT_EQ(skinnerOf(&f.main)->captionText().toStdString(),
                  QStringLiteral("Console - [%1]").arg(active->windowTitle()).toStdString());
    }
}

constexpr int kCornerCut = 3; // the magenta triangle at each outer top corner

// Our skin with transparent side borders whose outer top corners are magenta.
QByteArray cutCornerSkin()
{
    return rewrittenSkin([](const QString& name, QByteArray& bytes) {
        const QString lower = name.toLower();
        if (lower.endsWith(QStringLiteral(".ini"))) {
            QString text = QString::fromLatin1(bytes);
            text.replace(QStringLiteral("LeftTrans=0"), QStringLiteral("LeftTrans=1"));
            text.replace(QStringLiteral("RightTrans=0"), QStringLiteral("RightTrans=1"));
            bytes = text.toLatin1();
            return;
        }
        const bool left = lower == QStringLiteral("frameleft.bmp");
        if (!left && lower != QStringLiteral("frameright.bmp"))
            return;
        QImage image = QImage::fromData(bytes).convertToFormat(QImage::Format_RGB888);
        const int frames = 2; // side by side: active, inactive
        const int w = image.width() / frames;
        for (int f = 0; f < frames; ++f)
            for (int y = 0; y < kCornerCut; ++y)
                for (int x = 0; x < kCornerCut - y; ++x)
                    image.setPixel(f * w + (left ? x : w - 1 - x), y, qRgb(255, 0, 255));
        bytes.clear();
        QBuffer out(&bytes);
        out.open(QIODevice::WriteOnly);
        image.save(&out, "BMP");
    });
}

int magentaIn(const QImage& image, const QRect& part)
{
    int n = 0;
    const QRect r = part.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) == 0xFF00FF ? 1 : 0;
    return n;
}

// A skin whose side borders are transparent at the top corners: every
// normal child shows the area through them on screen, after being shown,
// resized, activated, re-styled, restored, and after a maximised child was
// minimised from the frame's bar (no child is maximised any more).
TEST_F(SkinScreenTest, TransparentSideBordersShapeEveryNormalMdiChildOnScreen)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("coins.skn"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const QByteArray skin = cutCornerSkin();
        ASSERT_FALSE(skin.isEmpty());
        file.write(skin);
    }
    set_->setSkinFile(path);
    ASSERT_FALSE(set_->NoSkin());
    ASSERT_EQ(set_->model().Left.Trans, 1);
    MdiFrame f;
    ASSERT_TRUE(f.show([&](const QWidget* w) { return skinned(w); }));
    TSkinnedForm* frame = skinnerOf(&f.main);
    QMdiSubWindow* one = f.children[0];
    QMdiSubWindow* two = f.children[1];
    struct Step {
        const char* name;
        std::function<void()> act;
        std::function<bool()> done;
    };
    const Step steps[] = {
        {"shown", [] {}, [] { return true; }},
        {"resized", [&] { one->resize(250, 170); }, [&] { return one->size() == QSize(250, 170); }},
        {"another activated", [&] { f.area->setActiveSubWindow(f.children[2]); },
         [&] { return f.area->activeSubWindow() == f.children[2]; }},
        {"re-styled",
         [&] {
             QEvent style(QEvent::StyleChange);
             QApplication::sendEvent(one, &style);
         },
         [] { return true; }},
        {"another maximised", [&] { two->showMaximized(); }, [&] { return two->isMaximized(); }},
        {"the maximised one minimised from the bar",
         [&] {
             std::optional<QPoint> at;
             ASSERT_TRUE(QTest::qWaitFor(
                 [&] {
                     return (at = buttonAt(frame, {caMdiMinimize, caMdiMinimize2}, true)).has_value();
                 },
                 kWaitMs));
             QTest::mouseClick(&f.main, Qt::LeftButton, {}, *at);
         },
         [&] { return two->isMinimized(); }},
        {"resized after", [&] { one->resize(240, 160); }, [&] { return one->size() == QSize(240, 160); }},
        {"restored", [&] { two->showNormal(); }, [&] { return !two->isMinimized() && !two->isMaximized(); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        ASSERT_TRUE(QTest::qWaitFor(step.done, kWaitMs));
        const bool anyMaximized =
            std::any_of(f.children.begin(), f.children.end(), [](const auto& s) { return s->isMaximized(); });
        EXPECT_EQ(manager_->mdiMaximized(), anyMaximized);
        for (const auto& s : f.children) {
            if (!s->isVisible() || s->isMaximized() || s->isMinimized())
                continue;
            SCOPED_TRACE(s->windowTitle().toStdString());
            const QRect part = f.partOf(s);
            ASSERT_TRUE(screenShows(&f.main, part)) << "painted";
            EXPECT_EQ(magentaIn(onScreen(&f.main), part), 0) << "the corners are cut out";
        }
    }
}

// A real double click on a window's icon, its clicks 80 or 200 ms apart by
// the X server's clock, closes that window only: an MDI child, or the frame.
// Clicks further apart than the double-click time, a double click of the
// right button on the caption and Alt+Space twice open the system menu and
// close nothing.
TEST_F(SkinScreenTest, DoubleClickOnAWindowsIconClosesThatWindowOnly)
{
    if (!XInputAvailable())
        GTEST_SKIP() << "no X test input: " << XInputAbsence();
    const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    enum Target { Child, Frame };
    enum How { IconClicks, RightClicks, AltSpace };
    struct Case {
        const char* name;
        Target target;
        How how;
        unsigned long apartMs;
        bool closes;
    };
    const unsigned long slow = static_cast<unsigned long>(interval) + 300;
    const Case cases[] = {
        {"child's icon, 80 ms", Child, IconClicks, 80, true},
        {"child's icon, 200 ms", Child, IconClicks, 200, true},
        {"frame's icon, 80 ms", Frame, IconClicks, 80, true},
        {"frame's icon, 200 ms", Frame, IconClicks, 200, true},
        {"child's icon, slower than a double click", Child, IconClicks, slow, false},
        {"frame's icon, slower than a double click", Frame, IconClicks, slow, false},
        {"frame's caption, right button", Frame, RightClicks, 80, false},
        {"Alt+Space twice", Frame, AltSpace, 0, false},
    };
    // Counts the close requests a window takes.
    struct Closes : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            count += e->type() == QEvent::Close ? 1 : 0;
            return false;
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MdiFrame f;
        ASSERT_TRUE(f.show([&](const QWidget* w) { return skinned(w); }));
        QPointer<QMdiSubWindow> child = f.children[1];
        f.area->setActiveSubWindow(child);
        child->widget()->setFocus();
        QWidget* window = c.target == Child ? static_cast<QWidget*>(child) : &f.main;
        Closes closes;
        window->installEventFilter(&closes);
        const TSkinnedForm* s = skinnerOf(window);
        const std::optional<QPoint> icon = iconOf(s);
        ASSERT_TRUE(icon.has_value());
        const QPoint caption(window->width() / 2, s->borders().top / 2);
        ASSERT_EQ(s->HitTest(caption), HTCAPTION);
        XPointerTo(window->mapToGlobal(*icon));
        switch (c.how) {
        case IconClicks:
            XClick(window->mapToGlobal(*icon), 1);
            XClick(window->mapToGlobal(*icon), 1, c.apartMs);
            break;
        case RightClicks:
            XClick(window->mapToGlobal(caption), 3);
            XClick(window->mapToGlobal(caption), 3, c.apartMs);
            break;
        case AltSpace:
            for (int i = 0; i < 2; ++i) {
                QWidget* to =
                    QApplication::activePopupWidget() ? QApplication::activePopupWidget() : child->widget();
                QTest::keyClick(to, Qt::Key_Space, Qt::AltModifier);
            }
            break;
        }
        if (c.closes) {
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return c.target == Child ? child.isNull() : !f.main.isVisible(); }, kWaitMs))
                << "the window is closed";
            // The rest of the double click's events come by then.
            QTest::qWait(interval);
            EXPECT_EQ(closes.count, 1) << "asked to close once";
        } else {
            // Whatever the clicks would do has come by then.
            QTest::qWait(interval + 200);
            EXPECT_TRUE(f.main.isVisible());
            EXPECT_FALSE(child.isNull());
        }
        for (const auto& other : f.children)
            if (other != f.children[1]) {
                EXPECT_FALSE(other.isNull()) << "the other children stay";
            }
        if (c.target == Child) {
            EXPECT_TRUE(f.main.isVisible()) << "the frame stays";
        }
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        EXPECT_TRUE(QTest::qWaitFor([] { return !QApplication::activePopupWidget(); }, kWaitMs));
        XClick(QPoint(1200, 1000), 1); // away from the windows, once nothing is open
        QApplication::processEvents();
    }
}

// The same children in a skinned frame and in one left plain (Tag 99).
struct TwinFrames {
    MdiFrame skinned;
    MdiFrame plain;
    explicit TwinFrames(const std::function<QWidget*(int)>& content)
    {
        for (MdiFrame* f : {&skinned, &plain}) {
            for (const auto& s : f->children)
                delete s.data();
            f->children.clear();
            for (int i = 0; i < 3; ++i) {
                QMdiSubWindow* s = f->area->addSubWindow(content(i));
                s->setWindowTitle(QStringLiteral("Lecteur %1").arg(i + 1));
                f->children.append(s);
            }
        }
        plain.main.setProperty("Tag", 99);
        for (const auto& s : plain.children)
            s->setProperty("Tag", 99);
    }
    // Puts the plain frame beside the skinned one, which its borders have
    // made larger: where the skinned one is read from the screen, nothing
    // covers it.
    void placePlain() { plain.main.move(skinned.main.frameGeometry().topRight() + QPoint(40, 0)); }
    void showPlain()
    {
        placePlain();
        plain.main.show();
    }
};

// A child's contents: a label, a small form, a text editor.
QWidget* childContent(int kind)
{
    switch (kind) {
    case 0:
        return new QLabel(QStringLiteral("Lecteur"));
    case 1: {
        auto* w = new QWidget;
        auto* grid = new QGridLayout(w);
        grid->addWidget(new QLabel(QStringLiteral("Adresse")), 0, 0);
        grid->addWidget(new QLineEdit(QStringLiteral("10.0.0.1")), 0, 1);
        grid->addWidget(new QLabel(QStringLiteral("Port")), 1, 0);
        grid->addWidget(new QLineEdit(QStringLiteral("1470")), 1, 1);
        return w;
    }
    default:
        return new QTextEdit(QStringLiteral("journal"));
    }
}

// Every way the area or the program sizes or places a child (cascade and
// tile from normal, from maximised and with a minimised child; a new child;
// maximise, minimise and restore; the area resized under tiled or maximised
// children; a resize or a move by the program, up to and past the area's
// edge; a skin change) leaves each normal child its frame, with its caption
// buttons inside it, and a client as usable as the plain area's (no
// smaller, or where the plain frame's size is given no smaller than its
// contents allow); the screen shows the frame as a full repaint draws it.
TEST_F(SkinScreenTest, EveryWayAChildIsSizedLeavesItsFrameAndAUsableClient)
{
    QTemporaryDir dir;
    const QString taller = dir.filePath(QStringLiteral("haut.skn"));
    {
        QFile file(taller);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(rewrittenSkin([](const QString& name, QByteArray& bytes) {
            if (name.compare(QStringLiteral("frametop.bmp"), Qt::CaseInsensitive) != 0)
                return;
            QImage top = QImage::fromData(bytes);
            top = top.scaled(top.width(), top.height() + 16).convertToFormat(QImage::Format_RGB888);
            bytes.clear();
            QBuffer out(&bytes);
            out.open(QIODevice::WriteOnly);
            top.save(&out, "BMP");
        }));
    }
    using Act = std::function<void(MdiFrame&)>;
    enum Sizes {
        LikePlain, // each client no smaller than the plain area's
        Tiles,     // the normal children within the area, covering it
        Given,     // by the program
    };
    struct Case {
        const char* name;
        Act act;
        Sizes sizes;
        bool reskin = false;
    };
    // The area tiles again as it is resized, whatever the children went
    // through meanwhile that left their size.
    const auto tiledThenResized = [](QSize by, const Act& between = {}) {
        return [by, between](MdiFrame& f) {
            f.area->tileSubWindows();
            QApplication::processEvents();
            if (between) {
                between(f);
                QApplication::processEvents();
            }
            f.main.resize(f.main.size() + by);
        };
    };
    const auto eachChild = [](const std::function<void(QMdiSubWindow*)>& act) {
        return [act](MdiFrame& f) {
            for (const auto& s : f.children)
                act(s);
        };
    };
    const Case cases[] = {
        {"cascaded", [](MdiFrame& f) { f.area->cascadeSubWindows(); }, LikePlain},
        {"cascaded from maximised",
         [](MdiFrame& f) {
             f.children[1]->showMaximized();
             f.area->cascadeSubWindows();
         },
         LikePlain},
        {"cascaded with a minimised child",
         [](MdiFrame& f) {
             f.children[2]->showMinimized();
             f.area->cascadeSubWindows();
         },
         LikePlain},
        {"tiled", [](MdiFrame& f) { f.area->tileSubWindows(); }, Tiles},
        {"tiled from maximised",
         [](MdiFrame& f) {
             f.children[1]->showMaximized();
             QApplication::processEvents();
             f.area->tileSubWindows();
         },
         Tiles},
        {"tiled with a minimised child",
         [](MdiFrame& f) {
             f.children[2]->showMinimized();
             QApplication::processEvents();
             f.area->tileSubWindows();
         },
         Tiles},
        {"tiled, then the area made smaller", tiledThenResized(QSize(-240, -140)), Tiles},
        {"tiled, then the area made larger", tiledThenResized(QSize(120, 100)), Tiles},
        // (A style change ends the plain area's tiling as well.)
        {"tiled, activated, re-fonted, given a title, then the area resized",
         tiledThenResized(QSize(-200, -100), eachChild([](QMdiSubWindow* s) {
                              s->mdiArea()->setActiveSubWindow(s);
                              QFont font = s->font();
                              font.setItalic(!font.italic());
                              s->setFont(font);
                              s->setWindowTitle(s->windowTitle() + QStringLiteral(" bis"));
                          })),
         Tiles},
        {"maximised, then the area made smaller",
         [](MdiFrame& f) {
             f.children[0]->showMaximized();
             QApplication::processEvents();
             f.main.resize(f.main.size() - QSize(200, 120));
         },
         Given},
        {"minimised and restored",
         [](MdiFrame& f) {
             f.children[0]->showMinimized();
             QApplication::processEvents();
             f.children[0]->showNormal();
         },
         LikePlain},
        {"resized by the program to the area's edge, then smaller",
         [](MdiFrame& f) {
             const QSize room = f.area->viewport()->size();
             f.children[0]->setGeometry(room.width() - 320, room.height() - 240, 320, 240);
             QApplication::processEvents();
             f.children[0]->resize(260, 190);
         },
         Given},
        {"moved by the program past the area's edge, then back",
         [](MdiFrame& f) {
             const QSize room = f.area->viewport()->size();
             f.children[1]->move(room.width() - 120, room.height() - 90);
             QApplication::processEvents();
             f.children[1]->move(room.width() - f.children[1]->width(), 20);
         },
         Given},
        {"its contents' least size raised by the program",
         [](MdiFrame& f) { f.children[1]->widget()->setMinimumSize(330, 240); }, LikePlain},
        {"a new child",
         [](MdiFrame& f) {
             QMdiSubWindow* s = f.area->addSubWindow(childContent(1));
             s->setWindowTitle(QStringLiteral("Lecteur 4"));
             s->show();
             f.children.append(s);
         },
         LikePlain},
        {"cascaded, maximised and restored",
         [](MdiFrame& f) {
             f.area->cascadeSubWindows();
             f.children[0]->showMaximized();
             f.children[0]->showNormal();
         },
         LikePlain},
        // The last: the skin stays changed.
        {"cascaded, then a skin change", [](MdiFrame& f) { f.area->cascadeSubWindows(); }, LikePlain, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TwinFrames t(childContent);
        ASSERT_TRUE(t.skinned.show([&](const QWidget* w) { return skinned(w); }));
        t.showPlain();
        for (MdiFrame* f : {&t.skinned, &t.plain})
            c.act(*f);
        t.placePlain();
        ASSERT_EQ(skinnerOf(&t.plain.main), nullptr);
        if (c.reskin) {
            set_->setSkinFile(taller);
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    const TSkinnedForm* s = skinnerOf(t.skinned.children[0]);
                    return s && s->borders().top > 32 && s->state() == fsSkinned;
                },
                kWaitMs));
        }
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return std::all_of(t.skinned.children.begin(), t.skinned.children.end(),
                                   [&](const auto& s) { return skinned(s); });
            },
            kWaitMs));
        QApplication::processEvents();
        for (int i = 0; i < t.skinned.children.size(); ++i) {
            QMdiSubWindow* s = t.skinned.children[i];
            QMdiSubWindow* p = t.plain.children[i];
            if (!s->isVisible() || s->isMinimized() || s->isMaximized())
                continue;
            SCOPED_TRACE(s->windowTitle().toStdString());
            const TSkinnedForm* form = skinnerOf(s);
            const QSize client = s->widget()->size();
            const QSize least = s->widget()->minimumSizeHint();
            EXPECT_GE(client.width(), least.width()) << "client " << client.width() << "x" << client.height();
            EXPECT_GE(client.height(), least.height())
                << "client " << client.width() << "x" << client.height();
            if (c.sizes == LikePlain) {
                const QSize plain = p->widget()->size();
                EXPECT_GE(client.width(), plain.width())
                    << "plain " << plain.width() << "x" << plain.height();
                EXPECT_GE(client.height(), plain.height())
                    << "plain " << plain.width() << "x" << plain.height();
            }
            EXPECT_EQ(s->size(),
                      client + QSize(form->borders().left + form->borders().right,
                                     form->borders().top + form->borders().bottom + form->menuBarHeight()))
                << "the frame around the client";
            // What the area shows of it: a tile may reach past the area.
            const QWidget* viewport = t.skinned.area->viewport();
            const QRect seen(viewport->mapTo(&t.skinned.main, QPoint(0, 0)), viewport->size());
            EXPECT_TRUE(screenShows(&t.skinned.main, t.skinned.partOf(s).intersected(seen))) << "painted";
            for (const auto& b : form->captionButtons())
                if (b->visible && !b->bitmap.isNull()) {
                    EXPECT_TRUE(QRect(0, 0, s->width(), form->borders().top).contains(b->rect.toQRect()))
                        << "caption button " << b->element->Action;
                }
        }
        // The plain area's tiles first: they show what the case asks.
        for (MdiFrame* f : {&t.plain, &t.skinned}) {
            if (c.sizes != Tiles)
                break;
            SCOPED_TRACE(f == &t.plain ? "plain" : "skinned");
            const QRect room = f->area->viewport()->rect();
            QRegion tiles;
            for (const auto& s : f->children)
                if (s->isVisible() && !s->isMinimized()) {
                    EXPECT_TRUE(room.contains(s->geometry()))
                        << s->windowTitle().toStdString() << " reaches " << s->geometry().right() << ","
                        << s->geometry().bottom() << " in " << room.width() << "x" << room.height();
                    tiles += s->geometry();
                }
            const QRect covered = tiles.intersected(room).boundingRect();
            EXPECT_TRUE(tiles.intersected(room) == QRegion(room))
                << "the tiles cover the area: " << covered.width() << "x" << covered.height() << " of "
                << room.width() << "x" << room.height();
        }
        EXPECT_TRUE(screenShows(&t.skinned.main, t.skinned.main.rect())) << "the whole frame painted";
    }
}

// A child's contents holding a kind of grip, which it gives back.
struct GripKind {
    const char* name;
    std::function<QWidget*(QWidget**)> content;
};

// Every kind of grip a child can hold, dragged far in and far out: the
// child stops at a usable size, its client no smaller than the plain area's
// with the same drag, and within the area.
TEST_F(SkinScreenTest, EveryKindOfGripInAChildStopsAtAUsableSize)
{
    const GripKind kinds[] = {
        {"a status bar's own grip",
         [](QWidget** grip) {
             auto* w = new QWidget;
             auto* box = new QVBoxLayout(w);
             box->setContentsMargins(0, 0, 0, 0);
             box->addWidget(new QLabel(QStringLiteral("Lecteur")));
             auto* bar = new QStatusBar;
             bar->showMessage(QStringLiteral("Prêt"));
             box->addWidget(bar);
             *grip = bar->findChild<QSizeGrip*>();
             return w;
         }},
        {"a size grip",
         [](QWidget** grip) {
             auto* w = new QWidget;
             auto* grid = new QGridLayout(w);
             grid->setContentsMargins(0, 0, 0, 0);
             grid->addWidget(new QLabel(QStringLiteral("Lecteur")), 0, 0);
             *grip = new QSizeGrip(w);
             grid->addWidget(*grip, 1, 1, Qt::AlignRight | Qt::AlignBottom);
             return w;
         }},
        {"a dialog's grip",
         [](QWidget** grip) {
             auto* d = new QDialog;
             auto* box = new QVBoxLayout(d);
             box->addWidget(new QLineEdit(QStringLiteral("Lecteur")));
             d->setSizeGripEnabled(true);
             *grip = d->findChild<QSizeGrip*>();
             return d;
         }},
        {"a grip left plain by its tag",
         [](QWidget** grip) {
             auto* w = new QWidget;
             auto* grid = new QGridLayout(w);
             grid->setContentsMargins(0, 0, 0, 0);
             grid->addWidget(new QLabel(QStringLiteral("Lecteur")), 0, 0);
             *grip = new QSizeGrip(w);
             (*grip)->setProperty("Tag", kDefaultDisableTag);
             grid->addWidget(*grip, 1, 1, Qt::AlignRight | Qt::AlignBottom);
             return w;
         }},
    };
    for (const GripKind& k : kinds) {
        SCOPED_TRACE(k.name);
        QWidget* grips[2] = {};
        int made = 0;
        TwinFrames t([&](int i) -> QWidget* {
            if (i != 0)
                return new QLabel(QStringLiteral("autre"));
            return k.content(&grips[made++]);
        });
        ASSERT_EQ(made, 2);
        ASSERT_TRUE(t.skinned.show([&](const QWidget* w) { return skinned(w); }));
        t.showPlain();
        QApplication::processEvents();
        const QRect room = t.skinned.area->viewport()->rect();
        for (const QPoint drag : {QPoint(-900, -700), QPoint(900, 700)}) {
            SCOPED_TRACE(drag.x());
            QSize plainClient;
            for (int side = 0; side < 2; ++side) {
                MdiFrame& f = side == 0 ? t.skinned : t.plain;
                QMdiSubWindow* s = f.children[0];
                s->setGeometry(60, 40, 320, 220);
                QApplication::processEvents();
                QWidget* grip = grips[side];
                ASSERT_NE(grip, nullptr);
                ASSERT_TRUE(QTest::qWaitFor([&] { return grip->isVisible(); }, kWaitMs)) << "the grip shows";
                mouseDrag(grip, grip->rect().center(), drag);
                if (side == 1) {
                    plainClient = s->widget()->size();
                    continue;
                }
                const QSize client = s->widget()->size();
                EXPECT_TRUE(room.contains(s->geometry()))
                    << s->geometry().right() << " " << s->geometry().bottom();
                EXPECT_GE(client.width(), s->widget()->minimumSizeHint().width());
                EXPECT_GE(client.height(), s->widget()->minimumSizeHint().height());
            }
            if (drag.x() < 0) {
                const QSize client = t.skinned.children[0]->widget()->size();
                EXPECT_GE(client.width(), plainClient.width());
                EXPECT_GE(client.height(), plainClient.height());
            }
        }
    }
}

// A child at its least width shows its title's start and an end ellipsis
// before the right-hand buttons, on screen: with the title it had, with one
// given at that width, and with a skin that centres the caption, which
// starts a title too long for the room where it would start unless centred.
TEST_F(SkinScreenTest, CaptionAtTheLeastWidthShowsItsEllipsis)
{
    QTemporaryDir dir;
    const QString centred = dir.filePath(QStringLiteral("centre.skn"));
    {
        QFile file(centred);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(rewrittenSkin([](const QString& name, QByteArray& bytes) {
            if (name.endsWith(QStringLiteral(".ini"), Qt::CaseInsensitive))
                bytes.replace("TextAlignment=0", "TextAlignment=1");
        }));
    }
    struct Case {
        const char* name;
        bool centre;
        QString title;
        QString renamed; // at the least width; empty: kept
    };
    const QString hall = QStringLiteral("Lecteur de badges du hall");
    const Case cases[] = {
        {"its title", false, hall, {}},
        {"a title given at the least width", false, hall, QStringLiteral("WWWW du quai")},
        {"centred", true, QStringLiteral("WWWW"), {}},
        {"centred, a long title", true, hall, {}},
        {"centred, a title given at the least width", true, QStringLiteral("ii"), QStringLiteral("WWWW")},
    };
    const QColor ink = platform::gdi::toQColor(set_->model().Colors[scTitleTextActive]);
    const auto inked = [&](const QColor& c) {
        return std::abs(c.red() - ink.red()) + std::abs(c.green() - ink.green()) +
                   std::abs(c.blue() - ink.blue()) <
               96;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.centre) {
            set_->setSkinFile(centred);
            ASSERT_EQ(set_->model().Title.TextAlignment, 1);
        }
        MdiFrame f;
        QMdiSubWindow* s = f.children[0];
        s->setWindowTitle(c.title);
        ASSERT_TRUE(f.show([&](const QWidget* w) { return skinned(w); }));
        f.area->setActiveSubWindow(s);
        TSkinnedForm* form = skinnerOf(s);
        s->setGeometry(40, 40, 300, 160);
        QApplication::processEvents();
        const QPoint edge(s->width() - 1, s->height() / 2);
        ASSERT_EQ(form->HitTest(edge), HTRIGHT);
        mouseDrag(s, edge, QPoint(-600, 0));
        ASSERT_LT(s->width(), 300);
        if (!c.renamed.isEmpty())
            s->setWindowTitle(c.renamed);
        const QString title = c.renamed.isEmpty() ? c.title : c.renamed;
        ASSERT_TRUE(screenShows(&f.main, f.partOf(s)));
        // Where the text goes: after the text's start, before the first
        // right-hand button.
        const TSkinItemTitle& t = set_->model().Title;
        int buttons = s->width();
        for (const auto& b : form->captionButtons())
            if (b->visible && !b->bitmap.isNull() && b->element->Align == 1)
                buttons = std::min(buttons, b->rect.left);
        const QRect text(QPoint(t.LeftWidth, 0), QPoint(buttons - 1, form->borders().top - 1));
        ASSERT_GT(text.width(), 0);
        const QImage shown = onScreen(&f.main).copy(text.translated(s->mapTo(&f.main, QPoint(0, 0))));
        // The text's pixels, smoothed at their edges: near the title colour.
        int count = 0;
        int left = shown.width();
        int right = -1;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (inked(shown.pixelColor(x, y))) {
                    ++count;
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        EXPECT_GT(count, 8) << "the title's first letter and the ellipsis show";
        // It starts with the two blanks before the title, within the borders.
        const QFontMetrics fm(set_->CaptionFont());
        EXPECT_GE(left, t.TXTBackleft + fm.horizontalAdvance(QStringLiteral("  ")) - 3)
            << "starts at " << left;
        // It holds at least the first letter and the ellipsis's three dots:
        // four runs of inked columns.
        int runs = 0;
        bool inRun = false;
        for (int x = 0; x < shown.width(); ++x) {
            bool column = false;
            for (int y = 0; y < shown.height() && !column; ++y)
                column = inked(shown.pixelColor(x, y));
            runs += column && !inRun ? 1 : 0;
            inRun = column;
        }
        EXPECT_GE(runs, 4) << "ink from " << left << " to " << right;
        // It ends with the ellipsis: its last pixels are low dots, a few rows
        // deep, not a letter's stem.
        QSet<int> rows;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = std::max(0, right - 6); x <= right; ++x)
                if (inked(shown.pixelColor(x, y)))
                    rows.insert(y);
        EXPECT_GE(rows.size(), 1);
        EXPECT_LE(rows.size(), 3) << "an ellipsis at the text's end";
    }
}

// A minimum the program gives a child while it is minimised or maximised
// holds once the child is back to normal, as in the plain area; a child
// unskinned while minimised comes back with the program's own minimum and
// the plain area's size. Sized smaller by the program, it stops at that
// minimum; the screen shows it as a full repaint draws it.
TEST_F(SkinScreenTest, MinimumGivenOutOfTheNormalStateHoldsAsInThePlainArea)
{
    struct Case {
        const char* name;
        bool maximised; // else minimised
        QSize minimum;  // given meanwhile; empty: none
        bool unskin;    // meanwhile
    };
    const Case cases[] = {
        {"given while minimised", false, QSize(300, 220), false},
        {"given while maximised", true, QSize(300, 220), false},
        {"unskinned while minimised", false, QSize(), true},
        {"given, then unskinned while minimised", false, QSize(300, 220), true},
        {"given while minimised, smaller than the skinned frame's least", false, QSize(40, 30), false},
        {"minimised and restored", false, QSize(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        manager_->setActive(true);
        TwinFrames t(childContent);
        ASSERT_TRUE(t.skinned.show([&](const QWidget* w) { return skinned(w); }));
        t.showPlain();
        QApplication::processEvents();
        QMdiSubWindow* s = t.skinned.children[0];
        QMdiSubWindow* p = t.plain.children[0];
        const QSize client = s->widget()->size();
        for (QMdiSubWindow* w : {s, p})
            c.maximised ? w->showMaximized() : w->showMinimized();
        QApplication::processEvents();
        if (!c.minimum.isEmpty()) {
            for (QMdiSubWindow* w : {s, p})
                w->setMinimumSize(c.minimum);
            QApplication::processEvents();
            EXPECT_EQ(s->minimumSize(), p->minimumSize()) << "read back at once";
        }
        if (c.unskin) {
            manager_->UnskinAll();
            ASSERT_TRUE(QTest::qWaitFor([&] { return !skinnerOf(s); }, kWaitMs));
        }
        for (QMdiSubWindow* w : {s, p})
            w->showNormal();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !s->isMinimized() && !s->isMaximized(); }, kWaitMs));
        QApplication::processEvents();
        t.placePlain();
        const QSize own = p->minimumSize();
        EXPECT_EQ(own, c.minimum.isEmpty() ? QSize(0, 0) : c.minimum) << "the plain child keeps it";
        const QSize least = s->minimumSize();
        if (c.unskin) {
            EXPECT_EQ(least, own) << "own minimum " << least.width() << "x" << least.height();
            // Its own frame, as the plain child's, around the client it had.
            EXPECT_EQ(s->size() - s->widget()->size(), p->size() - p->widget()->size())
                << "back " << s->width() << "x" << s->height() << ", plain " << p->width() << "x"
                << p->height();
        } else {
            EXPECT_TRUE(least.width() >= own.width() && least.height() >= own.height())
                << "minimum " << least.width() << "x" << least.height();
        }
        if (c.minimum.isEmpty() && !c.maximised) {
            EXPECT_EQ(s->widget()->size(), client) << "the client it had";
        }
        // The program sizes both smaller than either minimum.
        for (QMdiSubWindow* w : {s, p})
            w->resize(20, 20);
        QApplication::processEvents();
        EXPECT_TRUE(s->width() >= own.width() && s->height() >= own.height())
            << "sized to " << s->width() << "x" << s->height();
        EXPECT_EQ(s->size().expandedTo(least), s->size());
        const QWidget* viewport = t.skinned.area->viewport();
        const QRect seen(viewport->mapTo(&t.skinned.main, QPoint(0, 0)), viewport->size());
        EXPECT_TRUE(screenShows(&t.skinned.main, t.skinned.partOf(s).intersected(seen))) << "painted";
    }
}

// A child's system menu, opened from its icon, offers "Déplacer" unless the
// child is maximised and "Taille" only while it is normal; a minimised
// child moved by the menu's "Déplacer" and the arrow keys shows on screen
// where it went.
TEST_F(SkinScreenTest, SystemMenuMovesAChildUnlessMaximised)
{
    if (!XInputAvailable())
        GTEST_SKIP() << "no X test input: " << XInputAbsence();
    struct Case {
        const char* name;
        std::function<void(QMdiSubWindow*)> state;
        bool move;
        bool size;
    };
    const Case cases[] = {
        {"normal", [](QMdiSubWindow*) {}, true, true},
        {"minimised", [](QMdiSubWindow* w) { w->showMinimized(); }, true, false},
        {"maximised", [](QMdiSubWindow* w) { w->showMaximized(); }, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MdiFrame f;
        ASSERT_TRUE(f.show([&](const QWidget* w) { return skinned(w); }));
        QMdiSubWindow* child = f.children[1];
        f.area->setActiveSubWindow(child);
        c.state(child);
        QApplication::processEvents();
        TSkinnedForm* s = skinnerOf(child);
        if (child->isMaximized()) {
            // A maximised child's icon is the frame's: its own menu comes by Alt+"-".
            QTest::keyClick(child->widget(), Qt::Key_Minus, Qt::AltModifier);
        } else {
            const std::optional<QPoint> icon = iconOf(s);
            ASSERT_TRUE(icon.has_value());
            XPointerTo(child->mapToGlobal(*icon));
            XClick(child->mapToGlobal(*icon), 1);
        }
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return s->systemMenu() && s->systemMenu()->isVisible(); }, kWaitMs));
        QMenu* menu = s->systemMenu();
        const auto action = [&](int command) -> QAction* {
            for (QAction* a : menu->actions())
                if (a->property("Tag").toInt() == command)
                    return a;
            return nullptr;
        };
        ASSERT_NE(action(SC_MOVE), nullptr);
        ASSERT_NE(action(SC_SIZE), nullptr);
        EXPECT_EQ(action(SC_MOVE)->isEnabled(), c.move) << "Déplacer";
        EXPECT_EQ(action(SC_SIZE)->isEnabled(), c.size) << "Taille";
        if (!child->isMinimized()) {
            menu->close();
            continue;
        }
        const QPoint from = child->pos();
        QTest::keyClick(menu, Qt::Key_D);
        ASSERT_TRUE(QTest::qWaitFor([&] { return s->keyTracking() == ktMove; }, kWaitMs)) << "moving";
        for (int i = 0; i < 2; ++i)
            QTest::keyClick(child->widget(), Qt::Key_Right);
        QTest::keyClick(child->widget(), Qt::Key_Return);
        EXPECT_EQ(s->keyTracking(), ktNone);
        QApplication::processEvents();
        EXPECT_EQ(child->pos(), from + QPoint(16, 0));
        EXPECT_TRUE(child->isMinimized());
        EXPECT_TRUE(screenShows(&f.main, f.partOf(child))) << "where it went";
    }
}

// The maximised child's minimise, restore and close buttons in the frame's
// menu bar show their hot frame under the pointer and their pressed frame
// while pressed, on screen, as the frame's own caption buttons do.
TEST_F(SkinScreenTest, MaximisedChildsButtonsInTheBarShowHotAndPressed)
{
    if (!XInputAvailable())
        GTEST_SKIP() << "no X test input: " << XInputAbsence();
    struct Case {
        const char* name;
        std::initializer_list<int> actions;
        bool inBar;
    };
    const Case cases[] = {
        {"the bar's minimise", {caMdiMinimize, caMdiMinimize2}, true},
        {"the bar's restore", {caMdiRestore, caMdiRestore2}, true},
        {"the bar's close", {caMdiClose, caMdiClose2}, true},
        {"the frame's own minimise", {caMinimize, caMinimize2}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MdiFrame f;
        ASSERT_TRUE(f.show([&](const QWidget* w) { return skinned(w); }));
        f.area->setActiveSubWindow(f.children[0]);
        f.children[0]->showMaximized();
        TSkinnedForm* frame = skinnerOf(&f.main);
        std::optional<QPoint> at;
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return (at = buttonAt(frame, c.actions, c.inBar)).has_value(); }, kWaitMs));
        TNCObject* button = frame->ObjectAt(*at);
        ASSERT_NE(button, nullptr);
        const QRect part = button->rect.toQRect();
        XPointerTo(f.main.mapToGlobal(QPoint(f.main.width() / 2, f.main.height() - 20)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return frame->hotObject() == nullptr; }, kWaitMs));
        ASSERT_TRUE(screenShows(&f.main, part));
        const QImage normal = onScreen(&f.main).copy(part);
        const auto changed = [&](const QImage& from) {
            const QImage now = onScreen(&f.main).copy(part);
            int n = 0;
            for (int y = 0; y < now.height(); ++y)
                for (int x = 0; x < now.width(); ++x)
                    n += now.pixel(x, y) != from.pixel(x, y) ? 1 : 0;
            return n;
        };
        XPointerTo(f.main.mapToGlobal(*at));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return frame->hotObject() == button && button->state == 3; }, kWaitMs));
        EXPECT_TRUE(screenShows(&f.main, part));
        const int hot = changed(normal);
        EXPECT_GT(hot, 0) << "hot";
        const QImage hotImage = onScreen(&f.main).copy(part);
        QTest::mousePress(&f.main, Qt::LeftButton, {}, *at);
        ASSERT_EQ(button->state, 2);
        EXPECT_TRUE(screenShows(&f.main, part));
        EXPECT_GT(changed(normal), 0) << "pressed";
        EXPECT_GT(changed(hotImage), 0) << "pressed, not hot";
        // Let go away from it: nothing happens.
        XPointerTo(f.main.mapToGlobal(QPoint(f.main.width() / 2, f.main.height() - 20)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return frame->hotObject() == nullptr; }, kWaitMs));
        QTest::mouseRelease(&f.main, Qt::LeftButton, {}, QPoint(f.main.width() / 2, f.main.height() - 20));
        EXPECT_TRUE(screenShows(&f.main, part));
        EXPECT_EQ(changed(normal), 0) << "normal again";
        EXPECT_TRUE(f.children[0]->isMaximized());
    }
}

} // namespace
