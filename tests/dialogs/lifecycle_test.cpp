// The dialogs' widgets alive in a shown window: resized, re-captioned,
// re-fonted, themed, enabled and disabled, focused by the keyboard and
// deleted in either order, inside a nested event loop.
#include "dialogs/lamp_user_led.h"
#include "dialogs/layered_message_dialog.h"

#include <QApplication>
#include <QEventLoop>
#include <QMainWindow>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace dialogs;

namespace
{

// Runs `body` inside a nested event loop and leaves it afterwards.
void inNestedLoop(const std::function<void()>& body)
{
    // The zero-delay single shot fires only after loop.exec() has started, so body runs inside a
    // nested loop. quit() is reached only after body returns, so a modal Execute inside body
    // finishes before exec() returns.
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] {
        body();
        loop.quit();
    });
    loop.exec();
}

// Everything a window's life brings, given to one widget.
void live(QWidget* w)
{
    // The widget grows by 37 by 11 and then shrinks to 1 by 1, with events processed after each
    // step. This gives two layout passes, the second smaller than any content.
    w->resize(w->width() + 37, w->height() + 11);
    QApplication::processEvents();
    w->resize(1, 1);
    QApplication::processEvents();
    // A font five points larger. setFont makes the widget lay out and measure again.
    QFont f = w->font();
    f.setPointSize(f.pointSize() + 5);
    w->setFont(f);
    // sendEvent delivers ThemeChange and StyleChange at once, so both are handled before the
    // enabled state is toggled.
    QEvent theme(QEvent::ThemeChange);
    QApplication::sendEvent(w, &theme);
    QEvent style(QEvent::StyleChange);
    QApplication::sendEvent(w, &style);
    // Events are processed while the widget is disabled, so both the disable and the later enable
    // are seen.
    w->setEnabled(false);
    QApplication::processEvents();
    w->setEnabled(true);
    // The widget takes focus as if tabbed into, and the Tab click then moves focus on through the
    // focus chain.
    w->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w, Qt::Key_Tab);
    // repaint paints synchronously; the following processEvents flushes whatever the steps above
    // queued.
    w->repaint();
    QApplication::processEvents();
}

// A 12 by 12 picture, the same size that Shown gives the image list's ImageSize.
QImage picture(QColor colour)
{
    QImage img(12, 12, QImage::Format_ARGB32);
    img.fill(colour);
    return img;
}

// Members are destroyed in reverse order: the two non-owning QPointers, then dialog, then main.
// Unless a test resets one of them first, the dialog therefore dies before its window.
struct Shown {
    std::unique_ptr<QMainWindow> main = std::make_unique<QMainWindow>();
    std::unique_ptr<TLayeredMessageDialog> dialog;
    QPointer<TGDIPPictureContainer> container;
    QPointer<TMarkupImageList> images;

    Shown()
    {
        main->resize(300, 200);
        main->show();
        dialog = std::make_unique<TLayeredMessageDialog>();
        // Non-modal, so the Execute below must return at once, and the EXPECT requires it to
        // return mrOk.
        dialog->SetModal(false);
        dialog->SetCaption(QStringLiteral("*** Mise à jour ***"));
        // The text draws pictures from both sources: SRC "p" and the list item named "p" come from
        // the picture container, and IDX:0 comes from the image list.
        dialog->HTMLText().SetText(QStringLiteral("<B>gras</B> <IMG SRC=\"p\"> <IMG SRC=\"IDX:0\"><BR>"
                                                  "<UL><LI TYPE=\"IMAGE\" NAME=\"p\">suite</UL>"));
        // Two buttons, so Items(1) in the tests is the "&Ok" button.
        for (const char* caption : {"Annuler", "&Ok"})
            dialog->Buttons().Add().SetCaption(QLatin1String(caption));
        // The container and image list are children of main and are watched by QPointer, so a test
        // can delete them and see them gone.
        container = new TGDIPPictureContainer(main.get());
        TPictureItem& item = container->Items().Add();
        item.Name = QStringLiteral("p");
        item.Picture().AssignImage(picture(Qt::red));
        images = new TMarkupImageList(main.get());
        images->ImageSize = QSize(12, 12);
        images->Images.push_back(picture(Qt::blue));
        dialog->SetPictureContainer(container);
        dialog->SetImages(images);
        EXPECT_EQ(dialog->Execute(), mrOk);
    }
};

} // namespace

TEST(DialogLifeCycle, LayeredDialogLivesInAShownWindowAndDiesInEitherOrder)
{
    for (const bool dialogFirst : {true, false}) {
        Shown s;
        inNestedLoop([&] {
            // Form() is the pop-up widget; Shown made it visible and parented it to the shown main
            // window.
            QPointer<TLayeredMessageDialogForm> form = s.dialog->Form();
            ASSERT_TRUE(form);
            EXPECT_TRUE(form->isVisible());
            EXPECT_EQ(form->parentWidget(), s.main.get());
            live(form);
            // Caption, caption font, text font and style changes on a live form, each of which has
            // to lay out and repaint again.
            s.dialog->SetCaption(QStringLiteral("autre"));
            TGdipFont font = s.dialog->CaptionFont();
            font.Font.setPointSize(14);
            s.dialog->SetCaptionFont(font);
            s.dialog->HTMLText().SetFont(font);
            s.dialog->ApplyStyle(10);
            s.dialog->Buttons().Items(1).SetEnabled(false);
            s.dialog->Buttons().Items(1).SetEnabled(true);
            QApplication::processEvents();
            // A non-null back buffer means the form repainted after all those changes.
            EXPECT_FALSE(form->BackBuffer().isNull());
            // Resetting the dialog must destroy its form as well, which the QPointer sees as null.
            if (dialogFirst) {
                s.dialog.reset();
                EXPECT_FALSE(form);
            } else {
                // The other order: the form dies first. The dialog must drop its pointer and still
                // accept SetCaption and CloseDialog afterwards.
                delete form.data();
                QApplication::processEvents();
                EXPECT_EQ(s.dialog->Form(), nullptr);
                s.dialog->SetCaption(QStringLiteral("encore"));
                s.dialog->CloseDialog(mrOk);
            }
        });
    }
}

TEST(DialogLifeCycle, ModalExecuteEndsWhenTheDialogOrItsOwnerIsDeleted)
{
    for (const bool deleteOwner : {false, true}) {
        auto main = std::make_unique<QMainWindow>();
        main->show();
        // Parented to main, so resetting main also deletes the dialog. The QPointer becomes null
        // in both branches.
        QPointer<TLayeredMessageDialog> dialog = new TLayeredMessageDialog(main.get());
        dialog->Buttons().Add().SetCaption(QStringLiteral("Ok"));
        QPointer<TLayeredMessageDialogForm> form;
        // Were Execute to wait on, this ends it after a generous while.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        guard.start(30000);
        int result = -1;
        inNestedLoop([&] {
            // Queued inside the body, this shot fires only once Execute's own loop is waiting. It
            // records the form first, so the form's destruction can be checked afterwards.
            QTimer::singleShot(0, [&] {
                form = dialog->Form();
                if (deleteOwner)
                    main.reset(); // takes the dialog and its pop-up with it
                else
                    delete dialog.data();
            });
            result = dialog->Execute();
        });
        // The guard is still pending only if Execute returned before the 30-second timeout.
        EXPECT_TRUE(guard.isActive()) << deleteOwner;
        // Execute must report mrCancel whether the dialog itself or its owner was deleted.
        EXPECT_EQ(result, mrCancel) << deleteOwner;
        EXPECT_FALSE(dialog);
        EXPECT_FALSE(form);
    }
}

TEST(DialogLifeCycle, DeletedPictureContainerAndImageListAreForgotten)
{
    Shown s;
    inNestedLoop([&] {
        // Both objects are deleted while the dialog still refers to them. The dialog must notice
        // and return null for both.
        delete s.container.data();
        delete s.images.data();
        EXPECT_EQ(s.dialog->PictureContainer(), nullptr);
        EXPECT_EQ(s.dialog->Images(), nullptr);
        // Re-laid out and repainted without them.
        s.dialog->SetCaption(QStringLiteral("sans images"));
        live(s.dialog->Form());
        EXPECT_FALSE(s.dialog->GetPlainText().isEmpty());
    });
    // Closed after the nested loop has ended, still with neither picture source attached.
    s.dialog->CloseDialog(mrOk);
}

TEST(DialogLifeCycle, OwnerFallsBackToTheMainWindow)
{
    QMainWindow main;
    main.show();
    // other is made the active window, so the expectations show that the fallback picks the main
    // window rather than the active one.
    QWidget other; // shown and active, but not the main window
    other.show();
    QApplication::setActiveWindow(&other);
    QWidget child(&main);
    QObject plain;
    struct Case {
        const char* name;
        QObject* owner;
        QWidget* want;
    };
    // A null owner, a non-widget owner and a child widget all fall back to main. Only a top-level
    // window is used as given.
    const Case cases[] = {{"no owner", nullptr, &main},
                          {"an owner that is no widget", &plain, &main},
                          {"a widget that is not a window", &child, &main},
                          {"a window", &other, &other}};
    for (const Case& c : cases) {
        TLayeredMessageDialog d(c.owner);
        d.SetModal(false);
        d.Buttons().Add().SetCaption(QStringLiteral("Ok"));
        // Non-modal Execute returns at once and leaves the form alive until CloseDialog.
        d.Execute();
        ASSERT_NE(d.Form(), nullptr) << c.name;
        EXPECT_EQ(d.Form()->parentWidget(), c.want) << c.name;
        d.CloseDialog(mrOk);
    }
}

TEST(DialogLifeCycle, LampLivesInAShownFormAndDiesInEitherOrder)
{
    for (const bool lampFirst : {true, false}) {
        auto form = std::make_unique<QWidget>();
        form->resize(120, 60);
        QPointer<TLampUserLed> lamp = new TLampUserLed(form.get());
        SetPlayListLampLook(*lamp, 0x00FF00);
        int changes = 0;
        // The counter has to end at exactly 1 across all the calls below, including live, the
        // setters and the resize.
        QObject::connect(lamp.data(), &TLampUserLed::OnChange, [&changes] { ++changes; });
        form->show();
        inNestedLoop([&] {
            live(lamp);
            live(form.get());
            lamp->SetActive(true);
            lamp->SetOutlineWidth(3);
            lamp->Bevel().SetOuterWidth(4);
            lamp->resize(4, 2); // smaller than its rings
            lamp->repaint();
            QApplication::processEvents();
            EXPECT_EQ(changes, 1);
            // Either the lamp dies first and its parent repaints without it, or the parent's
            // destruction takes the child lamp with it.
            if (lampFirst) {
                delete lamp.data();
                form->repaint();
            } else {
                form.reset();
                EXPECT_FALSE(lamp);
            }
        });
    }
}
