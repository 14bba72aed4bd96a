// Every control of the library lived with in a shown form, inside a nested
// event loop: resized, re-captioned, re-fonted, themed, disabled and enabled,
// focused by the keyboard, then deleted with its form or before it.
#include "controls/ctl_button.h"
#include "controls/ctl_check_group.h"
#include "controls/ctl_led.h"
#include "controls/ctl_panel.h"

#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace
{

// The four Life* classes add only the inherited constructors, giving MakeLife a concrete type to
// build for each custom panel base.
class LifePanel : public TCTLCustomPanel
{
public:
    using TCTLCustomPanel::TCTLCustomPanel;
};

class LifeBevelPanel : public TCTLCustomBevelPanel
{
public:
    using TCTLCustomBevelPanel::TCTLCustomBevelPanel;
};

class LifeParentPanel : public TCTLCustomParentPanel
{
public:
    using TCTLCustomParentPanel::TCTLCustomParentPanel;
};

class LifeGroupBox : public TCTLCustomGroupBox
{
public:
    using TCTLCustomGroupBox::TCTLCustomGroupBox;
};

// name becomes the start of a test name, make builds the control as a child of the form, and
// caption sets text in whatever way that control accepts.
struct LifeKind {
    const char* name;
    std::function<QWidget*(QWidget* form)> make;
    std::function<void(QWidget* control, const QString& caption)> caption;
};

void SetCustomCaption(QWidget* w, const QString& c)
{
    // Assumes the widget derives from TCTLCustomControl; a row whose control does not must bring
    // its own caption function, as LedLabel does.
    static_cast<TCTLCustomControl*>(w)->SetCaption(c);
}

template <class T> QWidget* MakeLife(QWidget* form)
{
    return new T(form);
}

// Row order fixes the parameter index, and names must be unique because they become test names.
// LedLabel keeps four characters, so "Groupe" shows as "Grou".
const LifeKind kLifeKinds[] = {
    {"Panel", MakeLife<LifePanel>, SetCustomCaption},
    {"BevelPanel", MakeLife<LifeBevelPanel>, SetCustomCaption},
    {"ParentPanel", MakeLife<LifeParentPanel>, SetCustomCaption},
    {"GroupBox", MakeLife<LifeGroupBox>, SetCustomCaption},
    {"CheckBox", MakeLife<TCTLCheckBox>, SetCustomCaption},
    {"CheckGroup",
     [](QWidget* form) -> QWidget* {
         auto* g = new TCTLCheckGroup(form);
         // A filled group: four items in two columns, one with an ampersand mnemonic, and a value
         // set before the control is shown.
         g->SetColumns(2);
         g->SetItems({"&Un", "Deux", "Trois", "Quatre"});
         g->SetValue(5);
         return g;
     },
     SetCustomCaption},
    {"EmptyCheckGroup", MakeLife<TCTLCheckGroup>, SetCustomCaption},
    {"LedLabel", MakeLife<TCTLLEDLabel>,
     [](QWidget* w, const QString& c) { static_cast<TCTLLEDLabel*>(w)->SetCaption(c.left(4)); }},
};

// The life of one control in a shown form; runs inside a nested loop.
void Live(const LifeKind& kind, bool formFirst)
{
    // The parentless form owns the layout, the line edit and the control, so deleting it deletes
    // them all.
    auto* form = new QWidget;
    auto* layout = new QVBoxLayout(form);
    auto* before = new QLineEdit(form);
    layout->addWidget(before);
    // QPointer turns null once the control is destroyed, which the form-first branch checks.
    QPointer<QWidget> control = kind.make(form);
    layout->addWidget(control);
    kind.caption(control, "Groupe");
    form->resize(320, 240);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));

    // Sizes both tiny and larger than the form, each followed by event processing so that resize
    // and paint events run before the next size.
    for (const QSize s : {QSize(40, 30), QSize(400, 300), QSize(1, 1), QSize(185, 105)}) {
        control->resize(s);
        QApplication::processEvents();
    }
    form->resize(200, 400);
    QApplication::processEvents();

    kind.caption(control, "Autre groupe");
    QFont f = form->font();
    f.setPointSize(f.pointSize() + 6);
    form->setFont(f);
    QApplication::processEvents();

    // findChildren searches recursively, so every descendant receives its own theme event.
    QEvent theme(QEvent::ThemeChange);
    QApplication::sendEvent(control, &theme);
    for (QWidget* child : control->findChildren<QWidget*>()) {
        QEvent childTheme(QEvent::ThemeChange);
        QApplication::sendEvent(child, &childTheme);
    }
    QApplication::processEvents();

    form->setEnabled(false);
    QApplication::processEvents();
    form->setEnabled(true);
    control->setEnabled(false);
    control->setEnabled(true);

    // The line edit was added first, so Tab should move focus to the control or to one of its
    // descendants; this is checked only when the control's policy includes tab focus.
    form->activateWindow();
    before->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(before, Qt::Key_Tab);
    QApplication::processEvents();
    if (control->focusPolicy() & Qt::TabFocus) {
        QWidget* focused = QApplication::focusWidget();
        EXPECT_TRUE(focused == control || control->isAncestorOf(focused))
            << (focused ? focused->metaObject()->className() : "no focus");
    }
    (void)control->grab();

    // Form first: the control must die with the form. Control first: pending events run between
    // the two deletions.
    if (formFirst) {
        delete form;
        EXPECT_TRUE(control.isNull());
    } else {
        delete control;
        QApplication::processEvents();
        delete form;
    }
}

class ControlLife : public ::testing::TestWithParam<std::tuple<int, bool>>
{
};

} // namespace

TEST_P(ControlLife, ShownFormSurvivesEverything)
{
    const LifeKind& kind = kLifeKinds[std::get<0>(GetParam())];
    const bool formFirst = std::get<1>(GetParam());
    QEventLoop loop;
    // Running Live from a zero-delay timer makes the whole life happen inside a nested loop; quit
    // still runs if an ASSERT returns early from Live.
    QTimer::singleShot(0, &loop, [&] {
        Live(kind, formFirst);
        loop.quit();
    });
    loop.exec();
}

// 8 rows times two deletion orders give 16 tests, named for example CheckGroup_FormFirst.
INSTANTIATE_TEST_SUITE_P(EveryControl, ControlLife,
                         ::testing::Combine(::testing::Range(0, int(std::size(kLifeKinds))),
                                            ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<int, bool>>& info) {
                             return std::string(kLifeKinds[std::get<0>(info.param)].name) +
                                    (std::get<1>(info.param) ? "_FormFirst" : "_ControlFirst");
                         });

// Even in a form resized to 60 by 60 beside an expanding line edit, the control must get at least
// its minimum size hint, and that hint must reach the bounds in least.
TEST(ControlRoom, KeepsItsRoomInALayoutItSharesWithAGreedyNeighbour)
{
    const struct {
        const char* name;
        std::function<QWidget*(QWidget*)> make;
        QSize least; // the glyph, the caption, the rows of buttons
    } cases[] = {
        {"CheckBox",
         [](QWidget* form) -> QWidget* {
             auto* b = new TCTLCheckBox(form);
             b->SetCaption("Option longue");
             return b;
         },
         QSize(13 + 40, 13)},
        {"GroupBox",
         [](QWidget* form) -> QWidget* {
             auto* g = new LifeGroupBox(form);
             g->SetCaption("Configuration");
             return g;
         },
         QSize(40, 10)},
        {"CheckGroup",
         [](QWidget* form) -> QWidget* {
             auto* g = new TCTLCheckGroup(form);
             g->SetCaption("Options");
             g->SetColumns(2);
             g->SetItems({"Un", "Deux", "Trois", "Quatre"});
             return g;
         },
         QSize(2 * (13 + 20), 2 * 13 + 10)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget form;
        auto* layout = new QVBoxLayout(&form);
        QWidget* control = c.make(&form);
        layout->addWidget(control);
        auto* greedy = new QLineEdit(&form);
        greedy->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        layout->addWidget(greedy);
        form.resize(60, 60);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        const QSize hint = control->minimumSizeHint();
        EXPECT_GE(hint.width(), c.least.width());
        EXPECT_GE(hint.height(), c.least.height());
        EXPECT_GE(control->sizeHint().height(), hint.height());
        EXPECT_GE(control->height(), hint.height());
        EXPECT_GE(control->width(), hint.width());
    }
}
