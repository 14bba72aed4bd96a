/*
 * Tests the form skinner and the manager that attaches one when a window activates. Covered: frame
 * and caption painting from the skin's strips, caption buttons, hit testing, the system menu,
 * window regions cut from transparent pixels, MDI frames and children in each show state, and the
 * skinned menu bar. Unskinning must give back the window's flags, margins, palette and size. SetUp
 * loads a skin set and turns the global manager on; show() activates a window and looks up its
 * skinner; TearDown unskins all and turns the manager off. Most pixel checks compare a grab with a
 * skin bitmap pixel through framePixel.
 */
#include "skin/skin_draw.h"
#include "skin/skin_manager.h"
#include "skin/skin_message.h"
#include "skin/skin_set.h"
#include "skin/skinned_form.h"
#include "skin/skinned_menu.h"
#include "skinpack/container_writer.h"

#include <QApplication>
#include <QBuffer>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

using namespace skin;

namespace
{

// A solid 16 x 16 icon in (0, 160, 0), so the caption's icon can be found by its colour in a grab.
QIcon testIcon()
{
    QPixmap pm(16, 16);
    pm.fill(QColor(0, 160, 0));
    return QIcon(pm);
}

// A small form with a label filling its client area.
std::unique_ptr<QWidget> makeForm(const QString& title = QStringLiteral("Essai"))
{
    auto form = std::make_unique<QWidget>();
    form->setWindowTitle(title);
    form->setWindowIcon(testIcon());
    auto* layout = new QVBoxLayout(form.get());
    // Zero margins, so the label covers the whole client and any client pixel shows its (10, 200,
    // 30) background.
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(QStringLiteral("client"));
    label->setObjectName(QStringLiteral("client"));
    label->setAutoFillBackground(true);
    QPalette pal = label->palette();
    pal.setColor(QPalette::Window, QColor(10, 200, 30));
    label->setPalette(pal);
    layout->addWidget(label);
    // 400 x 200 is the client size that tests expect to survive both skinning and unskinning.
    form->resize(400, 200);
    return form;
}

// Counts a widget's resize events while it lives.
class ResizeCounter : public QObject
{
public:
    // Installs itself as a filter on widget at once. The destructor removes the filter through
    // widget_, so widget must outlive the counter.
    ResizeCounter(QWidget* widget, int* count) : widget_(widget), count_(count)
    {
        widget->installEventFilter(this);
    }
    ~ResizeCounter() override { widget_->removeEventFilter(this); }
    // Counts resize events and always returns false, so the widget still handles every event.
    bool eventFilter(QObject*, QEvent* e) override
    {
        *count_ += e->type() == QEvent::Resize ? 1 : 0;
        return false;
    }

private:
    QWidget* widget_;
    int* count_;
};

class SkinnedFormTest : public ::testing::Test
{
protected:
    // Each test gets a new skin set. The manager is global, so it is turned on here and off in
    // TearDown; model_ points into set_'s model for bitmap lookups.
    void SetUp() override
    {
        set_ = CreateSkinSet1(&owner_, StoredSkinFile());
        ASSERT_FALSE(set_->NoSkin());
        manager_ = SkinManager();
        ASSERT_NE(manager_, nullptr);
        manager_->setActive(true);
        model_ = &set_->model();
    }
    // Unskins before turning the manager off, so the next test finds no skinned window left over.
    void TearDown() override
    {
        manager_->UnskinAll();
        manager_->setActive(false);
    }

    // Shows and activates the form; the manager skins it as it activates.
    TSkinnedForm* show(QWidget& form)
    {
        // Two event passes: the second handles what the first posted while the window activated.
        form.show();
        QApplication::setActiveWindow(&form);
        QApplication::processEvents();
        QApplication::processEvents();
        // Null when the manager did not skin the window, or when its skinner is not a
        // TSkinnedForm.
        return dynamic_cast<TSkinnedForm*>(manager_->FindSkinForm(&form));
    }

    // A pixel of frame `frame` of an element's bitmap (frames side by side or stacked).
    static QColor framePixel(const TSkinItemObject& e, int frame, int frames, QPoint p, bool stacked)
    {
        // SkinFrameRect gives the rectangle of one frame inside the strip, and p is an offset
        // within it. Callers here pass frame numbers from 1 up to frames.
        const Rect r = SkinFrameRect(e.Bitmap, frame, frames, stacked);
        return e.Bitmap.pixelColor(r.left + p.x(), r.top + p.y());
    }

    QObject owner_;
    TSkinSet* set_ = nullptr;
    // The global manager returned by SkinManager(); the fixture never deletes it.
    TSkinManager* manager_ = nullptr;
    // Points into set_'s model and is valid while set_ lives.
    const TSkinModel* model_ = nullptr;
};

TEST_F(SkinnedFormTest, SkinnedFormGrabsWithTheSkinsFrameActiveAndInactive)
{
    auto form = makeForm();
    TSkinnedForm* skinner = show(*form);
    ASSERT_NE(skinner, nullptr);
    ASSERT_EQ(skinner->state(), fsSkinned);
    const TFrameBorders b = skinner->borders();
    // A plain shown widget is sizeable, so its borders are the skin's sizeable ones.
    EXPECT_EQ(b, ReadBorderSizes(*model_, bkSizeable));
    EXPECT_GT(b.top, 0);
    // The skinner removes the system frame and paints its own in its place.
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(form->size(), QSize(400 + b.left + b.right, 200 + b.top + b.bottom))
        << "the client keeps its size";
    // The client starts right after the left and top borders.
    EXPECT_EQ(form->contentsRect(), QRect(b.left, b.top, 400, 200));

    const TWinSysButton* close = nullptr;
    const TWinSysButton* icon = nullptr;
    // The close button is found by its action, the icon by isIcon.
    for (const auto& button : skinner->captionButtons()) {
        if (button->element->Action == caClose)
            close = button.get();
        if (button->isIcon())
            icon = button.get();
    }
    ASSERT_NE(close, nullptr);
    ASSERT_NE(icon, nullptr);

    struct State {
        bool active;
        int borderFrame;
        int buttonFrame;
        int textColour;
    };
    // The active state is matched with frame 1 of the two-frame border strips and of the
    // four-frame button strip; the inactive state with frames 2 and 4. Each state also has its own
    // title text colour.
    for (const State s : {State{true, 1, 1, scTitleTextActive}, State{false, 2, 4, scTitleTextNoActive}}) {
        // Each state is forced with NcActivate and checked on a fresh grab.
        skinner->NcActivate(s.active);
        const QImage grab = form->grab().toImage();
        const int h = grab.height();
        const int w = grab.width();
        // Samples each border half way along, at a small offset into the strip, against the same
        // offset in the bitmap's frame: (1, 50) on the left, (60, 2) at the bottom.
        EXPECT_EQ(grab.pixelColor(1, h / 2), framePixel(model_->Left, s.borderFrame, 2, {1, 50}, false))
            << "left border, active " << s.active;
        EXPECT_EQ(grab.pixelColor(w - 2, h / 2), framePixel(model_->Right, s.borderFrame, 2, {2, 50}, false));
        EXPECT_EQ(grab.pixelColor(w / 2, h - 2), framePixel(model_->Bottom, s.borderFrame, 2, {60, 2}, true));
        EXPECT_EQ(grab.pixelColor(w / 2, 3), framePixel(model_->Top, s.borderFrame, 2, {60, 3}, true))
            << "caption, active " << s.active;
        // Four pixels in and ten down from the close button's corner, compared with the same
        // offset in its frame.
        const QPoint inButton(close->rect.left + 4, close->rect.top + 10);
        EXPECT_EQ(grab.pixelColor(inButton), framePixel(*close->element, s.buttonFrame, 4, {4, 10}, false))
            << "close button, active " << s.active;
        EXPECT_EQ(grab.pixelColor(icon->rect.left + 8, icon->rect.top + 8), QColor(0, 160, 0))
            << "the window icon";
        // The caption text shows in the title colour.
        const QColor text = platform::gdi::toQColor(model_->Colors[s.textColour]);
        const Rect t = skinner->captionTextRect();
        // Scans the caption text rect row by row and stops at the first pixel in exactly the title
        // colour.
        bool found = false;
        for (int y = t.top; y < t.bottom && !found; ++y)
            for (int x = t.left; x < t.right && !found; ++x)
                found = grab.pixelColor(x, y) == text;
        EXPECT_TRUE(found) << "caption text, active " << s.active;
        // (200, 100) of the client, past the borders, must still show the label's green.
        EXPECT_EQ(grab.pixelColor(b.left + 200, b.top + 100), QColor(10, 200, 30))
            << "the client is left alone";
    }
}

TEST_F(SkinnedFormTest, DoubleClickOnTheCaptionMaximisesAndRestores)
{
    auto form = makeForm();
    TSkinnedForm* skinner = show(*form);
    ASSERT_NE(skinner, nullptr);
    // Half way across and half way down the top border. The hit test must class this point as
    // caption before the click is trusted.
    const QPoint caption(form->width() / 2, skinner->borders().top / 2);
    ASSERT_EQ(skinner->HitTest(caption), HTCAPTION);

    QTest::mouseDClick(form.get(), Qt::LeftButton, Qt::NoModifier, caption);
    QApplication::processEvents();
    EXPECT_TRUE(form->windowState().testFlag(Qt::WindowMaximized));
    // showState follows the maximised window state.
    EXPECT_EQ(skinner->showState(), ssMaximized);
    // Maximised, the restore button replaces the maximise button.
    form->grab();
    // The grab just before laid out the caption buttons. Of the elements with the maximise action,
    // only those whose Visibility is 1 are shown while maximised.
    for (const auto& button : skinner->captionButtons()) {
        if (button->element->Action == caMaximize) {
            EXPECT_EQ(button->visible, button->element->Visibility == 1)
                << button->element->Name.toStdString();
        }
    }

    // A second double click at the same point restores the window.
    QTest::mouseDClick(form.get(), Qt::LeftButton, Qt::NoModifier, caption);
    QApplication::processEvents();
    EXPECT_FALSE(form->windowState().testFlag(Qt::WindowMaximized));
    EXPECT_EQ(skinner->showState(), ssNormal);
}

TEST_F(SkinnedFormTest, CaptionButtonClickMaximises)
{
    auto form = makeForm();
    TSkinnedForm* skinner = show(*form);
    ASSERT_NE(skinner, nullptr);
    form->grab(); // lays the buttons out
    const TWinSysButton* max = nullptr;
    // The visible element with the maximise action; if several match, the last one wins.
    for (const auto& button : skinner->captionButtons())
        if (button->element->Action == caMaximize && button->visible)
            max = button.get();
    ASSERT_NE(max, nullptr);
    const QPoint centre = max->rect.toQRect().center();
    // A press alone makes the button hot and pressed; the action waits for the release.
    QTest::mousePress(form.get(), Qt::LeftButton, Qt::NoModifier, centre);
    EXPECT_EQ(skinner->hotObject(), max);
    EXPECT_EQ(max->state, 2) << "pressed";
    // Releasing over the same button carries out the maximise.
    QTest::mouseRelease(form.get(), Qt::LeftButton, Qt::NoModifier, centre);
    QApplication::processEvents();
    EXPECT_TRUE(form->windowState().testFlag(Qt::WindowMaximized));
}

TEST_F(SkinnedFormTest, UnskinAllGivesTheFormItsOwnFrameBack)
{
    auto form = makeForm();
    // Saved before skinning, to compare after unskinning.
    const Qt::WindowFlags flags = form->windowFlags();
    const QMargins margins = form->contentsMargins();
    const QColor window = form->palette().color(QPalette::Window);
    TSkinnedForm* skinner = show(*form);
    ASSERT_NE(skinner, nullptr);
    // The form is maximised by double click, then restored through the skinner's SysCommand, so
    // unskinning starts from a geometry the skinner has changed twice.
    QTest::mouseDClick(form.get(), Qt::LeftButton, Qt::NoModifier, QPoint(form->width() / 2, 10));
    QApplication::processEvents();
    ASSERT_TRUE(form->windowState().testFlag(Qt::WindowMaximized));
    skinner->SysCommand(SC_RESTORE);
    QApplication::processEvents();

    // Unskinning goes through the manager's command path: pending data, a posted scUnskinAll, then
    // RunCommand to carry it out.
    manager_->setPendingSkinData(set_);
    manager_->PostCommand(scUnskinAll, 0);
    manager_->RunCommand();
    QApplication::processEvents();
    EXPECT_EQ(manager_->FindSkinForm(form.get()), nullptr);
    // Unskinning all this way also turns the manager off.
    EXPECT_FALSE(manager_->active());
    EXPECT_EQ(form->windowFlags(), flags);
    EXPECT_EQ(form->contentsMargins(), margins);
    EXPECT_EQ(form->palette().color(QPalette::Window), window);
    // 400 x 200 again: the skin's borders are taken back off the window.
    EXPECT_EQ(form->size(), QSize(400, 200));
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(SendSkinMessage(form.get(), SKINMSG_ISSKINNED), 0);
}

// A message box whose title is wider than the box is widened to the caption
// text, its contents moved right by half the difference; restoring gives the
// box its own width back.
TEST_F(SkinnedFormTest, MessageBoxWidenedForItsLongTitleUntilRestored)
{
    // A long title with short text, so the title alone decides the skinned width.
    const QString title =
        QStringLiteral("Mise à jour du micrologiciel du lecteur de cartes ") + QString(30, u'x');
    QMessageBox box(QMessageBox::Information, title, QStringLiteral("Terminé."), QMessageBox::Ok);
    QWidget* label = box.findChild<QWidget*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_NE(label, nullptr);
    // Shown once with the manager off to measure the box's own size and label place, then hidden
    // and the manager turned back on.
    manager_->setActive(false);
    box.show();
    QApplication::processEvents();
    const QSize own = box.size();
    const int ownLabelX = label->mapTo(&box, QPoint()).x();
    box.hide();
    manager_->setActive(true);

    TSkinnedForm* skinner = show(box);
    ASSERT_NE(skinner, nullptr);
    QApplication::processEvents();
    const TFrameBorders b = skinner->borders();
    const TSkinItemTitle& t = model_->Title;
    // The width the caption needs: the title in the caption font with two spaces before and one
    // after, plus the title strip's left and right text margins.
    const int text =
        QFontMetrics(set_->CaptionFont()).horizontalAdvance(QStringLiteral("  ") + title + u' ') +
        t.TXTBackleft + t.TXTBackRight;
    ASSERT_GT(text, own.width() + b.left + b.right) << "the title is wider than the skinned box";
    EXPECT_GE(box.width(), text);
    EXPECT_LE(box.width(), text + 2);
    // Half the growth goes to the left of the content. For example, with borders 4 and 4, an own
    // width of 300 and a needed width of 420, grow is 112 and the label moves right by 4 + 56.
    const int grow = text - (own.width() + b.left + b.right);
    EXPECT_EQ(label->mapTo(&box, QPoint()).x(), ownLabelX + b.left + grow / 2);
    // It stays so when the box lays itself out again.
    box.setText(QStringLiteral("Terminé sans erreur."));
    QApplication::processEvents();
    EXPECT_GE(box.width(), text);
    // ... and settles: no tug of war between the box and the skinner.
    int resizes = 0;
    // Counts resizes only from this point on.
    ResizeCounter counter(&box, &resizes);
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_EQ(resizes, 0);

    // Unskinned through the command path; the box gets back its measured size and the label its
    // place.
    manager_->setPendingSkinData(set_);
    manager_->PostCommand(scUnskinAll, 0);
    manager_->RunCommand();
    QApplication::processEvents();
    EXPECT_EQ(box.size(), own);
    EXPECT_EQ(label->mapTo(&box, QPoint()).x(), ownLabelX);
}

// A main window whose active MDI child is maximized shows the MDI buttons at
// its menu bar's end; each acts on that child.
TEST_F(SkinnedFormTest, MdiButtonsInTheMenuBarActOnTheMaximizedChild)
{
    // Each case names the MDI button to press and whether the child should end restored or closed.
    struct Case {
        int action;
        bool restored;
        bool closed;
    };
    for (const Case& c : {Case{caMdiRestore, true, false}, Case{caMdiClose, false, true},
                          Case{caMdiMinimize, false, false}}) {
        SCOPED_TRACE(c.action);
        QMainWindow main;
        main.setWindowTitle(QStringLiteral("Console"));
        main.menuBar()->addMenu(QStringLiteral("&Fichier"))->addAction(QStringLiteral("&Quitter"));
        auto* area = new QMdiArea;
        main.setCentralWidget(area);
        // QPointer turns null when the sub-window is deleted.
        QPointer<QMdiSubWindow> sub = area->addSubWindow(new QLabel(QStringLiteral("lecteur")));
        // Closing deletes the sub-window, so the close case can check for deletion.
        sub->setAttribute(Qt::WA_DeleteOnClose);
        main.resize(500, 360);
        // Maximised before the main window is shown and skinned.
        sub->showMaximized();
        TSkinnedForm* skinner = show(main);
        ASSERT_NE(skinner, nullptr);
        area->setActiveSubWindow(sub);
        (void)main.grab();
        // The grab just before laid out the menu bar and its MDI buttons.
        const TWinSysButton* button = nullptr;
        for (const auto& b : skinner->captionButtons())
            if (b->element->Action == c.action)
                button = b.get();
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->visible);
        const int barTop = skinner->borders().top;
        // The button must lie in the band from the frame's top border down to the top border plus
        // the menu bar height.
        EXPECT_GE(button->rect.top, barTop) << "in the menu bar";
        EXPECT_LE(button->rect.bottom, barTop + skinner->menuBarHeight());
        const QPoint at = button->rect.toQRect().center();
        QTest::mousePress(&main, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(&main, Qt::LeftButton, Qt::NoModifier, at);
        QApplication::processEvents();
        QApplication::processEvents();
        if (c.closed) {
            // Deletion on close is deferred; dispatching DeferredDelete carries it out.
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(sub.isNull());
            continue;
        }
        ASSERT_FALSE(sub.isNull());
        // Restore leaves the child unmaximised and minimise leaves it minimised, so in each case
        // reaching this line isMaximized is expected false.
        EXPECT_EQ(sub->isMaximized(), !c.restored && c.action != caMdiMinimize);
        EXPECT_EQ(sub->isMinimized(), c.action == caMdiMinimize);
    }
}

// A main window holding an MDI area with one sub-window, the area filling
// the client.
struct MdiFrame {
    QMainWindow main;
    // Members initialise in declaration order, so main exists before area's initialiser runs. The
    // constructor then hands area to main with setCentralWidget.
    QMdiArea* area = new QMdiArea;
    QPointer<QMdiSubWindow> sub;
    MdiFrame()
    {
        main.setWindowTitle(QStringLiteral("Console"));
        main.setCentralWidget(area);
        auto* client = new QLabel(QStringLiteral("lecteur"));
        // An auto-filled green client, so grabs show whether the frame left it alone.
        client->setAutoFillBackground(true);
        QPalette pal = client->palette();
        pal.setColor(QPalette::Window, QColor(10, 200, 30));
        client->setPalette(pal);
        sub = area->addSubWindow(client);
        sub->setWindowTitle(QStringLiteral("Lecteur"));
        // A 260 x 160 sub-window inside a 600 x 420 main window.
        sub->resize(260, 160);
        main.resize(600, 420);
    }
};

// An MDI child gets its skinner when shown: its frame shows the skin's
// borders and caption where its own title bar was, and the main window
// becomes an MDI frame.
TEST_F(SkinnedFormTest, MdiChildIsSkinnedWithTheSkinsCaptionAndBorders)
{
    MdiFrame f;
    // Showing the main window skins both it and its MDI child.
    TSkinnedForm* frame = show(f.main);
    ASSERT_NE(frame, nullptr);
    // The frame takes the MDI frame role, and the manager records the area and the window holding
    // it.
    EXPECT_EQ(frame->mdiRole(), mdFrame);
    EXPECT_EQ(manager_->mdiClient(), f.area);
    EXPECT_EQ(manager_->mdiFrame(), &f.main);
    auto* skinner = dynamic_cast<TSkinnedForm*>(manager_->FindSkinForm(f.sub));
    ASSERT_NE(skinner, nullptr);
    EXPECT_EQ(skinner->mdiRole(), mdChild);
    EXPECT_EQ(skinner->state(), fsSkinned);
    const TFrameBorders b = skinner->borders();
    // With the stored skin, the caption is not lower than the system's, so no strip sits below it.
    // The client starts right after the skinned left and top borders.
    EXPECT_EQ(f.sub->contentsRect().topLeft(), QPoint(b.left, b.top));
    const QImage grab = f.sub->grab().toImage();
    const int w = grab.width();
    const int h = grab.height();
    // Caption and border pixels are compared with frame 1 of the two-frame strips.
    EXPECT_EQ(grab.pixelColor(w / 2, 3), framePixel(model_->Top, 1, 2, {60, 3}, true)) << "caption";
    EXPECT_EQ(grab.pixelColor(1, h / 2), framePixel(model_->Left, 1, 2, {1, 50}, false)) << "left border";
    EXPECT_EQ(grab.pixelColor(w / 2, h - 2), framePixel(model_->Bottom, 1, 2, {60, 2}, true));
    EXPECT_EQ(grab.pixelColor(b.left + 20, b.top + 20), QColor(10, 200, 30)) << "the client is left alone";
}

// The skinned close and maximise buttons of an MDI child act on the sub-window.
TEST_F(SkinnedFormTest, MdiChildCaptionButtonsActOnTheSubWindow)
{
    for (const int action : {caMaximize, caClose}) {
        SCOPED_TRACE(action);
        MdiFrame f;
        // Deleted on close, so the close case can watch the QPointer turn null.
        f.sub->setAttribute(Qt::WA_DeleteOnClose);
        ASSERT_NE(show(f.main), nullptr);
        auto* skinner = dynamic_cast<TSkinnedForm*>(manager_->FindSkinForm(f.sub));
        ASSERT_NE(skinner, nullptr);
        (void)f.sub->grab();
        // The grab just before laid out the child's caption buttons.
        const TWinSysButton* button = nullptr;
        for (const auto& b : skinner->captionButtons())
            if (b->element->Action == action && b->visible)
                button = b.get();
        ASSERT_NE(button, nullptr);
        const QPoint at = button->rect.toQRect().center();
        QTest::mousePress(f.sub, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(f.sub, Qt::LeftButton, Qt::NoModifier, at);
        QApplication::processEvents();
        // Deferred deletions run in both cases; only the close case deletes.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (action == caClose) {
            EXPECT_TRUE(f.sub.isNull());
            continue;
        }
        ASSERT_FALSE(f.sub.isNull());
        EXPECT_TRUE(f.sub->isMaximized());
    }
}

// The manager records that an MDI child is maximized; the same value again
// changes nothing.
TEST_F(SkinnedFormTest, SetMdiMaximizedRecordsTheFlag)
{
    EXPECT_FALSE(manager_->mdiMaximized());
    manager_->SetMDIMaximized(true);
    EXPECT_TRUE(manager_->mdiMaximized());
    manager_->SetMDIMaximized(true);
    EXPECT_TRUE(manager_->mdiMaximized());
    manager_->SetMDIMaximized(false);
    EXPECT_FALSE(manager_->mdiMaximized());
}

// Restoring puts the sub-window back as it was: its own title bar and size.
TEST_F(SkinnedFormTest, UnskinnedMdiChildGetsItsOwnFrameBack)
{
    MdiFrame f;
    // Shown before skinning, so its own flags, margins, contents, size and place are the ones
    // recorded.
    f.sub->show();
    QApplication::processEvents();
    const Qt::WindowFlags flags = f.sub->windowFlags();
    const QMargins margins = f.sub->contentsMargins();
    const QRect contents = f.sub->contentsRect();
    const QSize size = f.sub->size();
    const QPoint pos = f.sub->pos();
    ASSERT_NE(show(f.main), nullptr);
    ASSERT_NE(manager_->FindSkinForm(f.sub), nullptr);
    // UnskinAll is called directly here, not through the command path.
    manager_->UnskinAll();
    QApplication::processEvents();
    EXPECT_EQ(manager_->FindSkinForm(f.sub), nullptr);
    EXPECT_EQ(f.sub->windowFlags(), flags);
    EXPECT_EQ(f.sub->contentsMargins(), margins);
    EXPECT_EQ(f.sub->contentsRect(), contents);
    EXPECT_EQ(f.sub->size(), size);
    EXPECT_EQ(f.sub->pos(), pos);
    EXPECT_TRUE(f.sub->isVisible());
}

// What the program changes of a window while it is skinned (a window flag,
// a colour of its palette) is the program's own: it stays when the window
// is unskinned.
TEST_F(SkinnedFormTest, WhatTheProgramChangesWhileSkinnedIsItsOwn)
{
    const QColor red(200, 0, 0);
    const QColor blue(0, 0, 200);
    struct Case {
        const char* name;
        bool mdiChild;
        std::function<void(QWidget*)> change;
        std::function<void(QWidget*, Qt::WindowFlags, const QPalette&)> check;
    };
    // recolour builds a change that sets one palette role of the widget to the given colour.
    const auto recolour = [](QPalette::ColorRole role, QColor colour) {
        return [role, colour](QWidget* w) {
            QPalette pal = w->palette();
            pal.setColor(role, colour);
            w->setPalette(pal);
        };
    };
    // Each case pairs a change made while skinned with the check made after unskinning, given the
    // flags and palette recorded before skinning.
    const Case cases[] = {
        {"nothing", false, [](QWidget*) {},
         [](QWidget* w, Qt::WindowFlags flags, const QPalette& pal) {
             EXPECT_EQ(w->windowFlags(), flags);
             EXPECT_EQ(w->palette().color(QPalette::Window), pal.color(QPalette::Window));
         }},
        {"a window flag", false,
         [](QWidget* w) {
             // Changing flags on a shown window hides it, as Qt does for any window flag change,
             // so it is shown again.
             w->setWindowFlag(Qt::WindowStaysOnTopHint);
             w->show();
         },
         [](QWidget* w, Qt::WindowFlags flags, const QPalette&) {
             // The skinner's own flag changes are gone and the program's new flag is kept.
             EXPECT_EQ(w->windowFlags(), flags | Qt::WindowStaysOnTopHint);
         }},
        {"the text colour", false, recolour(QPalette::WindowText, red),
         [&](QWidget* w, Qt::WindowFlags, const QPalette& pal) {
             EXPECT_EQ(w->palette().color(QPalette::WindowText), red);
             EXPECT_EQ(w->palette().color(QPalette::Window), pal.color(QPalette::Window));
         }},
        {"the window colour", false, recolour(QPalette::Window, blue),
         [&](QWidget* w, Qt::WindowFlags, const QPalette&) {
             EXPECT_EQ(w->palette().color(QPalette::Window), blue);
         }},
        {"an MDI child's text colour, minimised meanwhile", true,
         [&](QWidget* w) {
             // The MDI case also goes through minimise and normal while skinned, between the
             // change and the unskin.
             recolour(QPalette::WindowText, red)(w);
             w->showMinimized();
             QApplication::processEvents();
             w->showNormal();
         },
         [&](QWidget* w, Qt::WindowFlags flags, const QPalette& pal) {
             EXPECT_EQ(w->windowFlags(), flags);
             EXPECT_EQ(w->palette().color(QPalette::WindowText), red);
             EXPECT_EQ(w->palette().color(QPalette::Window), pal.color(QPalette::Window));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round starts with the manager on, whatever the previous round's UnskinAll left.
        manager_->setActive(true);
        auto form = makeForm();
        // A plain form and an MDI frame are built each round; only the one the case names is shown
        // and checked.
        MdiFrame f;
        QWidget* w = c.mdiChild ? static_cast<QWidget*>(f.sub) : form.get();
        // The MDI child is shown first, so the flags and palette recorded are those of a shown
        // sub-window.
        if (c.mdiChild)
            f.sub->show();
        const Qt::WindowFlags flags = w->windowFlags();
        const QPalette pal = w->palette();
        ASSERT_NE(show(c.mdiChild ? static_cast<QWidget&>(f.main) : *form), nullptr);
        ASSERT_NE(manager_->FindSkinForm(w), nullptr);
        c.change(w);
        QApplication::processEvents();
        // Still skinned after the change: the change must not drop the skinner.
        ASSERT_NE(manager_->FindSkinForm(w), nullptr);
        manager_->UnskinAll();
        QApplication::processEvents();
        ASSERT_EQ(manager_->FindSkinForm(w), nullptr);
        c.check(w, flags, pal);
    }
}

TEST_F(SkinnedFormTest, FormTaggedNinetyNineIsLeftAlone)
{
    auto form = makeForm();
    // The default disable tag keeps both the manager and SkinWindow away.
    form->setProperty("Tag", kDefaultDisableTag);
    const Qt::WindowFlags flags = form->windowFlags();
    const QPalette palette = form->palette();
    // Shown unskinned first; this grab is the picture that must come out unchanged.
    form->show();
    QApplication::processEvents();
    const QImage before = form->grab().toImage();
    // show() finds no skinner, and a direct SkinWindow call refuses too.
    EXPECT_EQ(show(*form), nullptr);
    EXPECT_FALSE(manager_->SkinWindow(form.get()));
    QApplication::processEvents();
    EXPECT_EQ(form->windowFlags(), flags);
    EXPECT_EQ(form->palette(), palette);
    EXPECT_EQ(form->size(), QSize(400, 200));
    EXPECT_EQ(form->grab().toImage(), before);
    EXPECT_EQ(SendSkinMessage(form.get(), SKINMSG_ISSKINNED), 0);
}

TEST_F(SkinnedFormTest, WindowWithoutCaptionKeepsItsFrame)
{
    auto form = makeForm();
    // The program removes the system frame itself before skinning.
    form->setWindowFlag(Qt::FramelessWindowHint);
    TSkinnedForm* skinner = show(*form);
    ASSERT_NE(skinner, nullptr);
    // No border kind, so zero borders, no size change and no region.
    EXPECT_EQ(skinner->borderKind(), bkNone);
    EXPECT_EQ(skinner->borders(), TFrameBorders{});
    EXPECT_EQ(form->size(), QSize(400, 200));
    EXPECT_EQ(form->contentsMargins(), QMargins());
    EXPECT_FALSE(skinner->hasRegion());
    EXPECT_EQ(SendSkinMessage(form.get(), SKINMSG_ISSKINNED), 1) << "still skinned: its colours and controls";
}

TEST_F(SkinnedFormTest, PrivateQueriesAndPaintingIntoAnImage)
{
    auto form = makeForm();
    TSkinnedForm* skinner = show(*form);
    ASSERT_NE(skinner, nullptr);
    // A query carrying kSkinQueryAnswer in its last argument answers with the same value; carrying
    // 7, it answers 1.
    EXPECT_EQ(SendSkinMessage(form.get(), SKINMSG_QUERY, 0, kSkinQueryAnswer), kSkinQueryAnswer);
    EXPECT_EQ(SendSkinMessage(form.get(), SKINMSG_QUERY, 0, 7), 1);
    QImage image(form->size(), QImage::Format_RGB32);
    // Black everywhere first, so any pixel the frame paint skips stays black.
    image.fill(Qt::black);
    // The image's address is the message's first argument; the frame is painted into it at the
    // form's size.
    EXPECT_EQ(SendSkinMessage(form.get(), SKINMSG_PAINTFRAMEDC, reinterpret_cast<qintptr>(&image),
                              kSkinQueryAnswer),
              kSkinQueryAnswer);
    EXPECT_EQ(image.pixelColor(1, image.height() / 2), framePixel(model_->Left, 1, 2, {1, 50}, false));
    EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2), QColor(Qt::black)) << "only the frame";
}

TEST_F(SkinnedFormTest, CaptionTextStopsBeforeTheRightButtons)
{
    // 200 W's, wider than any caption, so the text rect has to be cut short.
    auto form = makeForm(QString(200, QLatin1Char('W')));
    TSkinnedForm* skinner = show(*form);
    ASSERT_NE(skinner, nullptr);
    // The grab lays out the caption buttons before their rects are read.
    form->grab();
    int leftmost = form->width();
    // The left edge of the leftmost visible button with Align 1; the form width if there is none.
    for (const auto& button : skinner->captionButtons())
        if (button->visible && button->element->Align == 1)
            leftmost = std::min(leftmost, button->rect.left);
    EXPECT_LE(skinner->captionTextRect().right, leftmost);
    // The text also ends exactly the title strip's right-part width from the window's right edge.
    EXPECT_EQ(skinner->captionTextRect().right, form->width() - model_->Title.RightWidth);
}

TEST_F(SkinnedFormTest, RightClickOnTheCaptionOpensOurSystemMenu)
{
    auto form = makeForm();
    TSkinnedForm* skinner = show(*form);
    ASSERT_NE(skinner, nullptr);
    // A right press in the caption, ten pixels down.
    QTest::mousePress(form.get(), Qt::RightButton, Qt::NoModifier, QPoint(form->width() / 2, 10));
    QMenu* menu = skinner->systemMenu();
    ASSERT_NE(menu, nullptr);
    // The menu carries the system-menu tag, and each action's Tag holds its command.
    EXPECT_EQ(menu->property("Tag").toInt(), kSystemMenuTag);
    struct Item {
        int command;
        bool enabled;
    };
    // A normal, sizeable window with both boxes.
    const Item expected[] = {{SC_RESTORE, false}, {SC_MOVE, true}, {SC_SIZE, true}, {SC_MINIMIZE, true},
                             {SC_MAXIMIZE, true}, {0, true},       {SC_CLOSE, true}};
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), static_cast<qsizetype>(std::size(expected)));
    for (qsizetype i = 0; i < actions.size(); ++i) {
        EXPECT_EQ(actions[i]->property("Tag").toInt(), expected[i].command) << i;
        EXPECT_EQ(actions[i]->isEnabled(), expected[i].enabled) << actions[i]->text().toStdString();
    }
    EXPECT_EQ(actions.last()->shortcut(), QKeySequence(QStringLiteral("Alt+F4")));
    // The menu is hidden before close is triggered, so no popup stays open when the window goes.
    menu->hide();
    // Triggering the last action hides the window once the posted events are handled.
    actions.last()->trigger();
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_FALSE(form->isVisible()) << "Fermer closes the window";
}

} // namespace

namespace
{

// Encodes image as BMP bytes in memory, for the .bmp entries the skin's ini names.
QByteArray bmp(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

// A solid w x h image in one colour, with no magenta anywhere.
QImage filled(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(90, 100, 120));
    return image;
}

// A skin whose caption strip has a magenta (transparent) 3 x 3 corner in each frame.
QByteArray roundedSkin()
{
    // A 40 x 40 caption strip holding two stacked 20-pixel frames. The loops paint a 3 x 3 corner
    // at each frame's top left: x 0..2 at rows 0..2 and 20..22.
    QImage top = filled(40, 40);
    for (int frame = 0; frame < 2; ++frame)
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x)
                top.setPixelColor(x, frame * 20 + y, QColor(255, 0, 255));
    // Two frames per strip, with Trans=1 on the left, right and top strips and 0 on the bottom
    // one.
    const QByteArray ini = "[Personality]\n"
                           "Left=l.bmp\nLeftFrame=2\nLeftTrans=1\n"
                           "Right=r.bmp\nRightFrame=2\nRightTrans=1\n"
                           "Top=t.bmp\nTopFrame=2\nTopTrans=1\nTopTopHeight=8\nTopBotHeight=8\n"
                           "Bottom=b.bmp\nBottomFrame=2\nBottomTrans=0\n";
    // Packs the ini and the four bitmaps into a container, then into a skin file.
    const auto container = skinpack::WriteContainer({{QStringLiteral("r.ini"), ini},
                                                     {QStringLiteral("l.bmp"), bmp(filled(8, 40))},
                                                     {QStringLiteral("r.bmp"), bmp(filled(8, 40))},
                                                     {QStringLiteral("t.bmp"), bmp(top)},
                                                     {QStringLiteral("b.bmp"), bmp(filled(40, 8))}});
    return skinpack::PackSkinFile(container.value());
}

} // namespace

TEST_F(SkinnedFormTest, TransparentBorderPixelsShapeTheWindow)
{
    QObject owner;
    // Created after set_, so it is the newest skin data.
    TSkinSet* rounded = CreateSkinSet1(&owner, roundedSkin());
    ASSERT_FALSE(rounded->NoSkin());
    auto form = makeForm();
    TSkinnedForm* skinner = show(*form);
    ASSERT_NE(skinner, nullptr);
    ASSERT_EQ(skinner->data(), rounded) << "the newest main skin data serves";
    // Each strip holds two frames: 8 / 2 = 4 for the side strips, 40 / 2 = 20 for the caption and
    // 8 / 2 = 4 for the bottom.
    EXPECT_EQ(skinner->borders(), (TFrameBorders{4, 20, 4, 4}));
    ASSERT_TRUE(skinner->hasRegion());
    const QRegion mask = form->mask();
    // (5, 1) falls in the caption's transparent corner; (5, 5) lies below the corner's three rows
    // and is kept.
    EXPECT_FALSE(mask.contains(QPoint(5, 1))) << "the caption's transparent corner";
    EXPECT_TRUE(mask.contains(QPoint(5, 5)));
    EXPECT_TRUE(mask.contains(QPoint(1, 1))) << "the left border covers it";
    EXPECT_TRUE(mask.contains(QPoint(200, 100))) << "the client";
    EXPECT_TRUE(mask.contains(QPoint(form->width() - 1, form->height() - 1)));

    // Thirty pixels wider: the old region would not reach the new bottom-right corner.
    form->resize(form->width() + 30, form->height());
    QApplication::processEvents();
    EXPECT_TRUE(form->mask().contains(QPoint(form->width() - 1, form->height() - 1))) << "rebuilt on resize";

    // UnskinAll clears the mask at once.
    manager_->UnskinAll();
    EXPECT_TRUE(form->mask().isEmpty()) << "the region goes at restore";
}

namespace
{

// Records the private messages a window receives.
class MessageLog : public QObject
{
public:
    QList<std::pair<int, qintptr>> seen;

protected:
    // Records the message and first argument of each skin message and always returns false, so the
    // window still gets them.
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (const TSkinMessage* m = AsSkinMessage(e))
            seen.append({m->Msg, m->WParam});
        return false;
    }
};

} // namespace

TEST_F(SkinnedFormTest, OtherCaptionButtonActionsArePostedToTheWindow)
{
    auto form = makeForm();
    TSkinnedForm* skinner = show(*form);
    ASSERT_NE(skinner, nullptr);
    MessageLog log;
    form->installEventFilter(&log);
    // An action other than the built-in ones is posted to the window as a custom-button message
    // carrying 42.
    skinner->DoAction(42, QPoint(10, 10));
    EXPECT_TRUE(log.seen.isEmpty()) << "posted, not sent";
    QApplication::processEvents();
    ASSERT_EQ(log.seen.size(), 1);
    EXPECT_EQ(log.seen[0], (std::pair<int, qintptr>(SKINMSG_CUSTOMBUTTON, 42)));
    log.seen.clear();
    // The is-skinned query is answered at once; the notify it also posts arrives with the next
    // event pass.
    EXPECT_EQ(SendSkinMessage(form.get(), SKINMSG_ISSKINNED), 1);
    QApplication::processEvents();
    EXPECT_TRUE(log.seen.contains(std::pair<int, qintptr>(SKINMSG_NOTIFY, 0))) << "is-skinned also notifies";
}

// The skin data may be freed before the manager gives its forms back (it is
// often the window's child): restoring then must not reach it.
TEST_F(SkinnedFormTest, FormsOutliveTheirSkinDataSafely)
{
    auto form = makeForm();
    TSkinnedForm* skinner = show(*form);
    ASSERT_NE(skinner, nullptr);
    ASSERT_EQ(skinner->data(), set_);
    // The set is deleted while the form is still skinned; set_ is nulled so the fixture never
    // reaches it again.
    delete set_;
    set_ = nullptr;
    // The skinner notices the deletion and drops its pointer.
    EXPECT_EQ(skinner->data(), nullptr);
    manager_->UnskinAll();
    // Unskinning still completes and removes every form.
    EXPECT_EQ(manager_->formCount(), 0);
}

// Maximising a skinned MDI child tells the manager, which takes the child's
// painted frame and every child's region away; restoring gives them back.
TEST_F(SkinnedFormTest, MaximisedMdiChildLosesItsFrameUntilRestored)
{
    QObject owner;
    // Newest, so the children get this rounded skin with its transparent corners.
    TSkinSet* rounded = CreateSkinSet1(&owner, roundedSkin());
    ASSERT_FALSE(rounded->NoSkin());
    MdiFrame f;
    // A second child is left normal, to see what maximising the first does to the others.
    QPointer<QMdiSubWindow> other = f.area->addSubWindow(new QLabel(QStringLiteral("autre")));
    other->resize(200, 120);
    ASSERT_NE(show(f.main), nullptr);
    auto* skinner = dynamic_cast<TSkinnedForm*>(manager_->FindSkinForm(f.sub));
    auto* otherSkinner = dynamic_cast<TSkinnedForm*>(manager_->FindSkinForm(other));
    ASSERT_NE(skinner, nullptr);
    ASSERT_NE(otherSkinner, nullptr);
    const TFrameBorders b = skinner->borders();
    // The skin's caption is lower than the window system's: a strip below it.
    const QPoint clientAt(b.left, b.top + skinner->menuBarHeight());
    // The normal size, compared again after restoring.
    const QSize normal = f.sub->size();
    ASSERT_EQ(f.sub->contentsRect().topLeft(), clientAt);
    ASSERT_EQ(skinner->data(), rounded);
    ASSERT_TRUE(skinner->hasRegion()) << "the skin's caption has transparent corners";
    ASSERT_TRUE(otherSkinner->hasRegion());

    f.sub->showMaximized();
    QApplication::processEvents();
    EXPECT_TRUE(manager_->mdiMaximized());
    // Maximised, the whole child is client: no borders and no strip.
    EXPECT_EQ(f.sub->contentsRect(), f.sub->rect()) << "no painted frame";
    EXPECT_FALSE(skinner->hasRegion());
    EXPECT_FALSE(otherSkinner->hasRegion()) << "the other child's region goes too";
    // The other child keeps its painted frame; only its region goes.
    EXPECT_EQ(other->contentsRect().topLeft(), clientAt) << "its frame stays";
    const QImage max = f.sub->grab().toImage();
    // Row 3, where the caption was, now shows the client's green.
    EXPECT_EQ(max.pixelColor(max.width() / 2, 3), QColor(10, 200, 30)) << "the client fills the child";

    f.sub->showNormal();
    QApplication::processEvents();
    EXPECT_FALSE(manager_->mdiMaximized());
    EXPECT_EQ(skinner->showState(), ssNormal);
    EXPECT_EQ(f.sub->contentsRect().topLeft(), clientAt) << "the frame is back";
    EXPECT_EQ(f.sub->size(), normal);
    EXPECT_TRUE(skinner->hasRegion());
    EXPECT_TRUE(otherSkinner->hasRegion());
    const QImage back = f.sub->grab().toImage();
    // Point (20, 5) of the caption's first frame lies clear of the transparent 3 x 3 corner.
    EXPECT_EQ(back.pixelColor(back.width() / 2, 3), framePixel(rounded->model().Top, 1, 2, {20, 5}, true));
}

// With the skin's MDI-child-border option an MDI child keeps its own frame,
// maximised or not.
TEST_F(SkinnedFormTest, MdiChildBorderOptionLeavesTheChildsFrameAlone)
{
    const TSkinOptions options = set_->Options();
    // Sets the option bit on this set; the original options are put back at the end.
    set_->setOptions(options | TSkinOptions(1u << xoMDIChildBorder));
    MdiFrame f;
    f.sub->show();
    QApplication::processEvents();
    const Qt::WindowFlags flags = f.sub->windowFlags();
    const QRect contents = f.sub->contentsRect();
    ASSERT_NE(show(f.main), nullptr);
    auto* skinner = dynamic_cast<TSkinnedForm*>(manager_->FindSkinForm(f.sub));
    ASSERT_NE(skinner, nullptr);
    // The child gets a skinner, but its frame is not skinned, so its flags and client area stay
    // its own.
    EXPECT_FALSE(skinner->frameSkinning());
    EXPECT_EQ(f.sub->windowFlags(), flags);
    EXPECT_EQ(f.sub->contentsRect(), contents);
    // Maximised bookkeeping leaves the client area of a child whose frame was never skinned as it
    // was.
    manager_->SetMDIMaximized(true);
    EXPECT_TRUE(manager_->mdiMaximized());
    manager_->SetMDIMaximized(false);
    EXPECT_EQ(f.sub->contentsRect(), contents);
    set_->setOptions(options);
}

// An MDI child is dragged by its skinned caption inside its area.
TEST_F(SkinnedFormTest, MdiChildMovesByItsCaption)
{
    MdiFrame f;
    ASSERT_NE(show(f.main), nullptr);
    auto* skinner = dynamic_cast<TSkinnedForm*>(manager_->FindSkinForm(f.sub));
    ASSERT_NE(skinner, nullptr);
    // Moved to (10, 10) inside the area before the drag.
    f.sub->move(10, 10);
    const QPoint caption(f.sub->width() / 2, skinner->borders().top / 2);
    ASSERT_EQ(skinner->HitTest(caption), HTCAPTION);
    QTest::mousePress(f.sub, Qt::LeftButton, Qt::NoModifier, caption);
    // The local position is the press point plus (40, 30), while the global one repeats the press
    // point. The expected end place is (10 + 40, 10 + 30).
    QMouseEvent move(QEvent::MouseMove, QPointF(caption + QPoint(40, 30)),
                     f.sub->mapToGlobal(QPointF(caption)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f.sub, &move);
    // Released at the press point; the move has already placed the child.
    QTest::mouseRelease(f.sub, Qt::LeftButton, Qt::NoModifier, caption);
    EXPECT_EQ(f.sub->pos(), QPoint(50, 40));
}

namespace
{

// Looks up the window's skinner through the global manager; null without a manager or without a
// skinner.
TSkinnedForm* skinnerOf(const QWidget* window)
{
    TSkinManager* manager = SkinManager();
    return manager ? dynamic_cast<TSkinnedForm*>(manager->FindSkinForm(window)) : nullptr;
}

// Counts a widget's paint events and the MDI redraw requests it gets.
class PaintCounter : public QObject
{
public:
    int paints = 0;
    int redraws = 0;

protected:
    // Counts paint events and MDI redraw messages, and always returns false.
    bool eventFilter(QObject*, QEvent* e) override
    {
        paints += e->type() == QEvent::Paint ? 1 : 0;
        if (const TSkinMessage* m = AsSkinMessage(e); m && m->Msg == SKINMSG_MDIREDRAW)
            ++redraws;
        return false;
    }
};

} // namespace

// The MDI area shows no scroll bars while skinned unless the skin keeps
// them; restore gives the program's choice back.
TEST_F(SkinnedFormTest, MdiAreaLosesItsScrollBarsUnlessTheSkinKeepsThem)
{
    const TSkinOptions options = set_->Options();
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "the skin keeps them" : "removed");
        // Sets or clears the keep-scroll-bars option before the frame is built.
        set_->setOptions(keep ? options | TSkinOptions(1u << xoMDIScrollbar)
                              : options & ~TSkinOptions(1u << xoMDIScrollbar));
        MdiFrame f;
        f.area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        f.area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // At (900, 700) the child lies beyond the area's view, so as-needed bars would show.
        f.sub->move(900, 700); // beyond the area's view
        TSkinnedForm* frame = show(f.main);
        ASSERT_NE(frame, nullptr);
        ASSERT_EQ(frame->mdiClient(), f.area);
        EXPECT_EQ(f.area->horizontalScrollBar()->isVisible(), keep);
        EXPECT_EQ(f.area->verticalScrollBar()->isVisible(), keep);
        // Asked for again while skinned: gone at the next layout.
        f.area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        const QSize before = f.area->size();
        // The program asked for an always-on vertical bar while skinned. Widening by 20 forces a
        // new layout, and the size check confirms it ran.
        f.main.resize(f.main.width() + 20, f.main.height());
        QApplication::processEvents();
        ASSERT_NE(f.area->size(), before);
        EXPECT_EQ(f.area->verticalScrollBar()->isVisible(), keep);
        manager_->UnskinAll();
        QApplication::processEvents();
        // After unskinning, the policies are the program's, including the one set while skinned,
        // and the bar it asked for shows.
        EXPECT_EQ(f.area->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
        EXPECT_EQ(f.area->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        EXPECT_TRUE(f.area->verticalScrollBar()->isVisible());
        // Turned on again for the next round.
        manager_->setActive(true);
    }
    set_->setOptions(options);
}

// While child windows come and go the frame's skinned menu bar is not
// reloaded for every change; once the last child has gone it is, and the
// skin data's flag is as the frame found it.
TEST_F(SkinnedFormTest, MenuBarReloadsOnceTheLastMdiChildHasGone)
{
    MdiFrame f;
    f.sub->setAttribute(Qt::WA_DeleteOnClose);
    f.main.menuBar()->addMenu(QStringLiteral("&Fichier"))->addAction(QStringLiteral("&Quitter"));
    TSkinnedForm* frame = show(f.main);
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(frame->menuBar(), nullptr);
    // The skin data's menu-update flag is set once the frame is skinned.
    ASSERT_TRUE(set_->MenuUpdate());
    // Creating a second child clears the flag.
    QPointer<QMdiSubWindow> added = f.area->addSubWindow(new QLabel(QStringLiteral("autre")));
    added->setAttribute(Qt::WA_DeleteOnClose);
    added->show();
    QApplication::processEvents();
    EXPECT_FALSE(set_->MenuUpdate()) << "a child window was created";

    // A new menu while children live; the skinned bar keeps its one item.
    f.main.menuBar()->addMenu(QStringLiteral("&Outils"))->addAction(QStringLiteral("&Options"));
    QApplication::processEvents();
    EXPECT_EQ(frame->menuBar()->items().size(), 1U) << "not reloaded while children live";

    // Closing one of the two children leaves the flag cleared.
    added->close();
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    EXPECT_FALSE(set_->MenuUpdate()) << "a child is still there";
    EXPECT_EQ(frame->menuBar()->items().size(), 1U);

    // Closing the last child sets the flag again, and the skinned bar reloads with both menus.
    f.sub->close();
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    ASSERT_TRUE(f.sub.isNull());
    EXPECT_TRUE(set_->MenuUpdate());
    ASSERT_EQ(frame->menuBar()->items().size(), 2U) << "reloaded once the last child went";
    EXPECT_EQ(frame->menuBar()->items()[1]->caption, QStringLiteral("&Outils"));
}

// A maximized child ends maximized when the area tiles or cascades its
// children; when it closes, the child the area activates next takes its
// maximized place: the manager's flag follows and the children out of it
// get their frames back.
TEST_F(SkinnedFormTest, TileCascadeAndCloseEndTheMaximizedChildState)
{
    enum class Ending { Tile, Cascade, Close };
    for (const Ending ending : {Ending::Tile, Ending::Cascade, Ending::Close}) {
        SCOPED_TRACE(static_cast<int>(ending));
        MdiFrame f;
        // The bar where a maximized child's buttons show.
        f.main.menuBar()->addMenu(QStringLiteral("&Fichier"))->addAction(QStringLiteral("&Quitter"));
        f.sub->setAttribute(Qt::WA_DeleteOnClose);
        // A second child is left normal, to take the maximised place when the first closes.
        QPointer<QMdiSubWindow> other = f.area->addSubWindow(new QLabel(QStringLiteral("autre")));
        other->resize(200, 120);
        // Maximised before the frame is skinned.
        f.sub->showMaximized();
        TSkinnedForm* frame = show(f.main);
        ASSERT_NE(frame, nullptr);
        f.area->setActiveSubWindow(f.sub);
        QApplication::processEvents();
        ASSERT_TRUE(manager_->mdiMaximized());
        // The other child's skinned client corner is the reference for frames that come back.
        TSkinnedForm* otherSkinner = skinnerOf(other);
        ASSERT_NE(otherSkinner, nullptr);
        const QPoint clientAt(otherSkinner->borders().left,
                              otherSkinner->borders().top + otherSkinner->menuBarHeight());

        // Tile and cascade rearrange every child; close removes the maximised one and lets the
        // area activate the other.
        switch (ending) {
        case Ending::Tile:
            f.area->tileSubWindows();
            break;
        case Ending::Cascade:
            f.area->cascadeSubWindows();
            break;
        case Ending::Close:
            f.sub->close();
            break;
        }
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        ASSERT_FALSE(other.isNull());
        // Whether any child is still maximised; the first child is read only if it still exists.
        const bool anyMaximized = other->isMaximized() || (f.sub && f.sub->isMaximized());
        EXPECT_EQ(manager_->mdiMaximized(), anyMaximized);
        if (!other->isMaximized()) {
            EXPECT_EQ(other->contentsRect().topLeft(), clientAt) << "its frame is back";
        }
        if (ending != Ending::Close) {
            EXPECT_FALSE(manager_->mdiMaximized());
            EXPECT_EQ(f.sub->contentsRect().topLeft(), clientAt);
        } else {
            EXPECT_TRUE(other->isMaximized()) << "in the closed one's place";
        }
        // The frame's menu bar shows the MDI buttons only for a maximized child.
        (void)f.main.grab();
        // Elements with Visibility 100 must show exactly when a child is maximised.
        for (const auto& b : frame->captionButtons())
            if (b->element->Visibility == 100) {
                EXPECT_EQ(b->visible, anyMaximized) << "MDI button " << b->element->Action;
            }
    }
}

// A menu bar put in place of the frame's own is the one the skinned bar
// shows; the new bar is hidden until restore.
TEST_F(SkinnedFormTest, ReplacedMenuBarIsTheOneTheSkinnedBarShows)
{
    for (const bool mdi : {true, false}) {
        SCOPED_TRACE(mdi ? "MDI frame" : "main window");
        MdiFrame f;
        // In the main-window round a label replaces the area as central widget, and dispatching
        // deferred deletions removes the area.
        if (!mdi) {
            f.main.setCentralWidget(new QLabel(QStringLiteral("client")));
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the area goes
        }
        f.main.menuBar()->addMenu(QStringLiteral("&Fichier"))->addAction(QStringLiteral("&Quitter"));
        TSkinnedForm* frame = show(f.main);
        ASSERT_NE(frame, nullptr);
        ASSERT_EQ(frame->mdiRole(), mdi ? mdFrame : mdNone);
        ASSERT_EQ(frame->menuBar()->items().size(), 1U);
        // Watches the old bar, which setMenuBar replaces and deletes.
        QPointer<QMenuBar> old = f.main.menuBar();

        auto* bar = new QMenuBar;
        bar->addMenu(QStringLiteral("&Lecteur"))->addAction(QStringLiteral("&Version"));
        bar->addMenu(QStringLiteral("&Aide"))->addAction(QStringLiteral("&A propos"));
        // The menu bar is replaced while skinned.
        f.main.setMenuBar(bar);
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        EXPECT_TRUE(old.isNull());
        // The skinned bar now wraps the new bar and its two menus.
        ASSERT_EQ(frame->menuBar()->menu(), bar);
        ASSERT_EQ(frame->menuBar()->items().size(), 2U);
        EXPECT_EQ(frame->menuBar()->items()[0]->caption, QStringLiteral("&Lecteur"));
        EXPECT_TRUE(bar->isHidden()) << "the skin draws it in the frame";
        (void)f.main.grab();
        // The grab lays out the skinned bar, giving the second item a non-empty rect.
        EXPECT_FALSE(frame->menuBar()->items()[1]->rect.isEmpty()) << "laid out in the bar";

        manager_->UnskinAll();
        QApplication::processEvents();
        // Restoring shows the program's bar again.
        EXPECT_FALSE(bar->isHidden());
        manager_->setActive(true);
    }
}

// A redraw asked of the MDI area repaints the frame window at once and goes
// no further; a maximized child asks for one when it starts and when its
// title changes.
TEST_F(SkinnedFormTest, MdiRedrawRepaintsTheFrame)
{
    MdiFrame f;
    PaintCounter area;
    // Qt runs the most recently installed filter first. Installed before skinning, this one sees
    // only what the skinner passes on.
    f.area->installEventFilter(&area); // behind the skinner: it sees what passes
    ASSERT_NE(show(f.main), nullptr);
    ASSERT_NE(skinnerOf(f.sub), nullptr);

    PaintCounter main;
    f.main.installEventFilter(&main);
    // Sent to the area with no event pass, so the frame's repaint must happen inside the call.
    SendSkinMessage(f.area, SKINMSG_MDIREDRAW);
    EXPECT_GE(main.paints, 1) << "repainted at once";
    EXPECT_EQ(area.redraws, 0) << "not passed on";

    PaintCounter asked;
    // Installed after skinning, this one runs first and sees every redraw request.
    f.area->installEventFilter(&asked); // in front of the skinner: it sees what comes
    QPointer<QMdiSubWindow> added = f.area->addSubWindow(new QLabel(QStringLiteral("autre")));
    added->showMaximized();
    QApplication::processEvents();
    QApplication::processEvents();
    ASSERT_NE(skinnerOf(added), nullptr);
    EXPECT_EQ(asked.redraws, 1) << "a child that starts maximized";
    added->setWindowTitle(QStringLiteral("Lecteur 2"));
    QApplication::processEvents();
    EXPECT_EQ(asked.redraws, 2) << "the maximized child's title changed";
    // Once normal, a title change asks for no frame redraw.
    added->showNormal();
    QApplication::processEvents();
    added->setWindowTitle(QStringLiteral("Lecteur 3"));
    QApplication::processEvents();
    EXPECT_EQ(asked.redraws, 2) << "a normal child repaints its own caption";
    EXPECT_EQ(area.redraws, 0);
}

// A skin whose caption is lower than the window system's caption and frame
// leaves a strip of the face colour of the difference below an MDI child's
// caption, so the child's client stays where its own frame put it.
TEST_F(SkinnedFormTest, ShortSkinCaptionLeavesAStripBelowAnMdiChildsCaption)
{
    QObject owner;
    TSkinSet* rounded = nullptr;
    for (const bool shortCaption : {false, true}) {
        SCOPED_TRACE(shortCaption ? "20-pixel caption" : "the stored skin's caption");
        if (shortCaption) {
            // Created only in the second round, so it is then the newest data and serves the
            // child.
            rounded = CreateSkinSet1(&owner, roundedSkin());
            ASSERT_FALSE(rounded->NoSkin());
        }
        MdiFrame f;
        f.sub->show();
        QApplication::processEvents();
        const QSize own = f.sub->contentsRect().size();
        ASSERT_NE(show(f.main), nullptr);
        TSkinnedForm* skinner = skinnerOf(f.sub);
        ASSERT_NE(skinner, nullptr);
        ASSERT_EQ(skinner->data(), shortCaption ? rounded : set_);
        // The style's title bar height plus its MDI frame width: the height the sub-window's own
        // caption and frame took.
        QStyleOptionTitleBar option;
        option.initFrom(f.sub);
        const int system = f.sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, f.sub) +
                           f.sub->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, f.sub);
        const TFrameBorders b = skinner->borders();
        ASSERT_EQ(b.top < system, shortCaption);
        // Suppose the style gave 22 + 4 = 26. With the rounded skin's 20-pixel top, the strip is 6
        // and the client starts at 20 + 6 = 26, where its own frame put it. With a taller skin
        // caption the strip is 0.
        const int strip = std::max(0, system - b.top);
        EXPECT_EQ(skinner->menuBarHeight(), strip);
        EXPECT_EQ(f.sub->contentsRect().topLeft(), QPoint(b.left, b.top + strip));
        EXPECT_EQ(f.sub->contentsRect().size(), own) << "the client keeps its size";
        // The child grows by the skin's borders and the strip, keeping its client size.
        EXPECT_EQ(f.sub->height(), own.height() + b.top + strip + b.bottom);
        const QImage grab = f.sub->grab().toImage();
        if (shortCaption) {
            // The strip's middle row shows the face colour.
            EXPECT_EQ(grab.pixelColor(grab.width() / 2, b.top + strip / 2), rounded->FaceColor())
                << "the strip";
        }
        EXPECT_EQ(grab.pixelColor(b.left + 20, b.top + strip + 2), QColor(10, 200, 30)) << "the client";
        manager_->UnskinAll();
        QApplication::processEvents();
        EXPECT_EQ(f.sub->contentsRect().size(), own);
        manager_->setActive(true);
    }
}

// An MDI child's caption shows active only while it is the area's active
// child in the active window.
TEST_F(SkinnedFormTest, MdiChildCaptionShowsWhichChildIsActive)
{
    MdiFrame f;
    QPointer<QMdiSubWindow> other = f.area->addSubWindow(new QLabel(QStringLiteral("autre")));
    other->setWindowTitle(QStringLiteral("Autre"));
    // Placed beside the first child.
    other->setGeometry(280, 10, 260, 160);
    ASSERT_NE(show(f.main), nullptr);
    TSkinnedForm* first = skinnerOf(f.sub);
    TSkinnedForm* second = skinnerOf(other);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const auto caption = [&](QWidget* w) {
        const QImage grab = w->grab().toImage();
        return grab.pixelColor(grab.width() / 2, 3);
    };
    // Caption pixels of the active and inactive frames; they must differ for the checks to tell
    // the states apart.
    const QColor active = framePixel(model_->Top, 1, 2, {60, 3}, true);
    const QColor inactive = framePixel(model_->Top, 2, 2, {60, 3}, true);
    ASSERT_NE(active, inactive);

    f.area->setActiveSubWindow(f.sub);
    QApplication::processEvents();
    EXPECT_TRUE(first->active());
    EXPECT_FALSE(second->active());
    EXPECT_EQ(caption(f.sub), active);
    EXPECT_EQ(caption(other), inactive);

    f.area->setActiveSubWindow(other);
    QApplication::processEvents();
    EXPECT_FALSE(first->active());
    EXPECT_TRUE(second->active());
    EXPECT_EQ(caption(f.sub), inactive);
    EXPECT_EQ(caption(other), active);

    // Another window becomes the active one: no child shows active.
    QWidget elsewhere;
    elsewhere.show();
    // Another top-level window becomes active, so every child shows inactive.
    QApplication::setActiveWindow(&elsewhere);
    QApplication::processEvents();
    EXPECT_FALSE(first->active());
    EXPECT_FALSE(second->active());
    EXPECT_EQ(caption(other), inactive);
    QApplication::setActiveWindow(&f.main);
    QApplication::processEvents();
    // Back in the main window, the area's active child shows active again.
    EXPECT_TRUE(second->active());
}

// A minimized MDI child takes the area's minimized size and place and shows
// the skin's caption over the face colour; a double click on it restores it
// with its skinned frame.
TEST_F(SkinnedFormTest, MinimizedMdiChildShowsTheSkinsCaptionAndComesBack)
{
    MdiFrame f;
    f.sub->show();
    QApplication::processEvents();
    // Recorded before skinning, for the check after unskinning while minimised.
    const Qt::WindowFlags flags = f.sub->windowFlags();
    ASSERT_NE(show(f.main), nullptr);
    TSkinnedForm* skinner = skinnerOf(f.sub);
    ASSERT_NE(skinner, nullptr);
    const TFrameBorders b = skinner->borders();
    const QSize normal = f.sub->size();
    const QPoint clientAt(b.left, b.top + skinner->menuBarHeight());
    (void)f.sub->grab();
    const TWinSysButton* minimize = nullptr;
    for (const auto& button : skinner->captionButtons())
        if (button->element->Action == caMinimize && button->visible)
            minimize = button.get();
    ASSERT_NE(minimize, nullptr);
    // Clicks the skinned minimise button.
    const QPoint at = minimize->rect.toQRect().center();
    QTest::mousePress(f.sub, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(f.sub, Qt::LeftButton, Qt::NoModifier, at);
    QApplication::processEvents();

    ASSERT_TRUE(f.sub->isMinimized());
    EXPECT_TRUE(skinner->mdiIconic());
    EXPECT_EQ(skinner->showState(), ssMinimized);
    EXPECT_TRUE(f.sub->isVisible());
    // The geometry the area gave the minimised child.
    const QRect icon = f.sub->geometry();
    EXPECT_GT(icon.width(), 40);
    EXPECT_GT(icon.height(), 10);
    EXPECT_TRUE(f.area->viewport()->rect().contains(icon)) << "inside the area";
    const QImage grab = f.sub->grab().toImage();
    // Bounded by the grab's height, because a minimised child can be shorter than the skin's top
    // border.
    const int top = std::min(grab.height(), b.top);
    EXPECT_EQ(grab.pixelColor(grab.width() / 2, 3), framePixel(model_->Top, 1, 2, {60, 3}, true));
    EXPECT_EQ(grab.pixelColor(1, top - 1), set_->FaceColor()) << "no border, the face colour";

    // A double click on the minimised caption restores the child.
    QTest::mouseDClick(f.sub, Qt::LeftButton, Qt::NoModifier, QPoint(grab.width() / 2, 4));
    QApplication::processEvents();
    EXPECT_FALSE(f.sub->isMinimized());
    EXPECT_FALSE(skinner->mdiIconic());
    // The restored child is frameless again, with its frame painted by the skin.
    EXPECT_TRUE(f.sub->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(f.sub->size(), normal);
    EXPECT_EQ(f.sub->contentsRect().topLeft(), clientAt) << "its skinned frame again";
    const QImage back = f.sub->grab().toImage();
    EXPECT_EQ(back.pixelColor(1, back.height() / 2), framePixel(model_->Left, 1, 2, {1, 50}, false));

    // Restored while minimized: the sub-window's own frame and flags.
    f.sub->showMinimized();
    QApplication::processEvents();
    // Unskinned while minimised: the flags go back at once, and showNormal then brings back the
    // sub-window's own title bar.
    manager_->UnskinAll();
    QApplication::processEvents();
    EXPECT_EQ(f.sub->windowFlags(), flags);
    f.sub->showNormal();
    QApplication::processEvents();
    EXPECT_FALSE(f.sub->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_GT(f.sub->contentsRect().top(), 0) << "its own title bar";
}

// The main skin's MDI-child-border option alone stops the maximized-child
// bookkeeping: a child framed by another skin keeps its region.
TEST_F(SkinnedFormTest, MdiChildBorderOptionOfTheMainSkinStopsTheMaximizedBookkeeping)
{
    QObject owner;
    TSkinSet* rounded = CreateSkinSet1(&owner, roundedSkin());
    ASSERT_FALSE(rounded->NoSkin());
    // The main skin data, which is not the rounded set the child uses.
    TSkinSet* main = manager_->mainSkinData();
    ASSERT_NE(main, rounded) << "the child is skinned with another skin than the main one";
    for (const bool option : {false, true}) {
        SCOPED_TRACE(option ? "option set" : "no option");
        MdiFrame f;
        ASSERT_NE(show(f.main), nullptr);
        TSkinnedForm* skinner = skinnerOf(f.sub);
        ASSERT_NE(skinner, nullptr);
        // In each round the child is frame-skinned with rounded and has a region.
        ASSERT_TRUE(skinner->frameSkinning());
        ASSERT_EQ(skinner->data(), rounded);
        ASSERT_TRUE(skinner->hasRegion());
        const TSkinOptions options = main->Options();
        // The option goes on the main data only.
        if (option)
            main->setOptions(options | TSkinOptions(1u << xoMDIChildBorder));
        manager_->SetMDIMaximized(true);
        EXPECT_TRUE(manager_->mdiMaximized()) << "the flag is kept either way";
        // Without the option, the maximised flag takes the child's region away; with it, the
        // region stays.
        EXPECT_EQ(skinner->hasRegion(), option);
        manager_->SetMDIMaximized(false);
        EXPECT_TRUE(skinner->hasRegion());
        // Options are restored and everything unskinned, so the next round starts from an
        // unskinned frame.
        main->setOptions(options);
        manager_->UnskinAll();
        manager_->setActive(true);
    }
}

// A right click on an MDI child's caption opens no system menu and goes no
// further than the frame.
TEST_F(SkinnedFormTest, RightClickOnAnMdiChildsCaptionOpensNoSystemMenu)
{
    MdiFrame f;
    ASSERT_NE(show(f.main), nullptr);
    TSkinnedForm* skinner = skinnerOf(f.sub);
    ASSERT_NE(skinner, nullptr);
    const QPoint caption(f.sub->width() / 2, skinner->borders().top / 2);
    ASSERT_EQ(skinner->HitTest(caption), HTCAPTION);
    // A right press on the child's caption.
    QTest::mousePress(f.sub, Qt::RightButton, Qt::NoModifier, caption);
    QApplication::processEvents();
    // Either no system menu exists or it is not showing, and no popup is open.
    EXPECT_TRUE(skinner->systemMenu() == nullptr || !skinner->systemMenu()->isVisible());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

// The frame's menu bar showing the buttons of a maximized child tells the
// manager, also when the child keeps its own frame.
TEST_F(SkinnedFormTest, MenuBarWithTheMdiButtonsSetsTheMaximizedFlag)
{
    QObject owner;
    // The newest data, so the frame takes it; with the option set, children keep their own frames.
    TSkinSet* bordered = CreateSkinSet1(&owner, StoredSkinFile());
    ASSERT_FALSE(bordered->NoSkin());
    bordered->setOptions(bordered->Options() | TSkinOptions(1u << xoMDIChildBorder));
    // The main data lacks the option, so the main data's option plays no part here.
    ASSERT_FALSE(manager_->mainSkinData()->hasOption(xoMDIChildBorder));
    MdiFrame f;
    f.main.menuBar()->addMenu(QStringLiteral("&Fichier"))->addAction(QStringLiteral("&Quitter"));
    f.sub->showMaximized();
    TSkinnedForm* frame = show(f.main);
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->data(), bordered);
    TSkinnedForm* child = skinnerOf(f.sub);
    ASSERT_NE(child, nullptr);
    ASSERT_FALSE(child->frameSkinning()) << "the child keeps its own frame";
    f.area->setActiveSubWindow(f.sub);
    QApplication::processEvents();
    (void)f.main.grab();
    // Laying out the menu bar with a maximised child's buttons sets the manager's flag.
    EXPECT_TRUE(manager_->mdiMaximized());
}

// The frame's caption names its maximized child, as the window system
// shows it, and only while it is maximized.
TEST_F(SkinnedFormTest, FrameCaptionNamesItsMaximizedChild)
{
    MdiFrame f;
    TSkinnedForm* frame = show(f.main);
    ASSERT_NE(frame, nullptr);
    f.area->setActiveSubWindow(f.sub);
    QApplication::processEvents();
    // Not maximised: the frame's own title alone.
    EXPECT_EQ(frame->captionText(), QStringLiteral("Console"));
    (void)f.main.grab();
    // The width of the plain caption, for comparison.
    const int plain = frame->captionTextRect().width();

    f.sub->showMaximized();
    QApplication::processEvents();
    // Maximised: the child's title follows in brackets after a dash.
    EXPECT_EQ(frame->captionText(), QStringLiteral("Console - [Lecteur]"));
    (void)f.main.grab();
    EXPECT_GT(frame->captionTextRect().width(), plain) << "the longer text is drawn";
    f.sub->setWindowTitle(QStringLiteral("Lecteur 2"));
    QApplication::processEvents();
    // The caption follows the maximised child's title changes.
    EXPECT_EQ(frame->captionText(), QStringLiteral("Console - [Lecteur 2]"));

    f.sub->showNormal();
    QApplication::processEvents();
    EXPECT_EQ(frame->captionText(), QStringLiteral("Console"));
}

// A child minimized before it is skinned keeps the area's minimized frame
// under the skin's caption, and gets the skinned frame when restored.
TEST_F(SkinnedFormTest, MdiChildSkinnedWhileMinimizedComesBackFramed)
{
    MdiFrame f;
    f.sub->show();
    QApplication::processEvents();
    const Qt::WindowFlags flags = f.sub->windowFlags();
    // Minimised before the frame is skinned.
    f.sub->showMinimized();
    QApplication::processEvents();
    const QRect icon = f.sub->geometry();
    ASSERT_FALSE(icon.isEmpty());
    ASSERT_NE(show(f.main), nullptr);
    TSkinnedForm* skinner = skinnerOf(f.sub);
    ASSERT_NE(skinner, nullptr);
    ASSERT_EQ(skinner->state(), fsSkinned);
    EXPECT_TRUE(skinner->mdiIconic());
    // Flags unchanged: the skinner keeps the area's minimised frame.
    EXPECT_EQ(f.sub->windowFlags(), flags);
    EXPECT_EQ(f.sub->size(), icon.size()) << "the area's minimized size";
    const QImage grab = f.sub->grab().toImage();
    EXPECT_EQ(grab.pixelColor(grab.width() / 2, 3), framePixel(model_->Top, 1, 2, {60, 3}, true));

    // A double click on the caption restores the child, and the skinned frame goes on.
    QTest::mouseDClick(f.sub, Qt::LeftButton, Qt::NoModifier, QPoint(grab.width() / 2, 4));
    QApplication::processEvents();
    ASSERT_FALSE(f.sub->isMinimized());
    EXPECT_FALSE(skinner->mdiIconic());
    EXPECT_TRUE(f.sub->windowFlags().testFlag(Qt::FramelessWindowHint));
    const TFrameBorders b = skinner->borders();
    EXPECT_EQ(f.sub->contentsRect().topLeft(), QPoint(b.left, b.top + skinner->menuBarHeight()));
    const QImage back = f.sub->grab().toImage();
    EXPECT_EQ(back.pixelColor(1, back.height() / 2), framePixel(model_->Left, 1, 2, {1, 50}, false));

    manager_->UnskinAll();
    QApplication::processEvents();
    // The flags are back as they were before skinning.
    EXPECT_EQ(f.sub->windowFlags(), flags);
}
