/*
 * Tests TSkinControl, an object attached to a widget that handles skin messages before and after
 * the widget's own handler. Probe, the widget, counts the skin messages that reach it and records
 * mouse presses. Counting subclasses the skinner and counts its BeforeMessage, AfterMessage and
 * Unskin hooks. The tests cover the enable switch and the ISSKINNED answer, and show that a
 * skinner's lifetime follows its control or foreign window. They also cover palette save and
 * restore, reading a parent's Color property, mouse forwarding, and the helpers that get and set
 * properties by name.
 */
#include "skin/skin_control.h"
#include "skin/skin_message.h"
#include "skin/skin_set.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

using namespace skin;

namespace
{

// Counts what reaches the control's own handler.
class Probe : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
    // Skin messages that got through to the widget itself.
    int skinMessages = 0;
    QList<QPoint> presses;

protected:
    bool event(QEvent* e) override
    {
        // Counted before QWidget::event, so every skin message delivered to the widget counts,
        // whatever the base does with it.
        if (AsSkinMessage(e))
            ++skinMessages;
        return QWidget::event(e);
    }
    void mousePressEvent(QMouseEvent* e) override { presses.append(e->position().toPoint()); }
};

// Counts the base's hooks.
class Counting : public TSkinControl
{
public:
    using TSkinControl::TSkinControl;
    int before = 0;
    int after = 0;
    int unskins = 0;
    // Both point at the test's own locals, so the values can still be read after the skinner has
    // been deleted together with its control.
    int* unskinsSeen = nullptr; // survives the skinner
    int* stateSeen = nullptr;
    bool BeforeMessage(QEvent* m) override
    {
        if (AsSkinMessage(m))
            ++before;
        return TSkinControl::BeforeMessage(m);
    }
    void AfterMessage(QEvent* m) override
    {
        if (AsSkinMessage(m))
            ++after;
        TSkinControl::AfterMessage(m);
    }
    void Unskin() override
    {
        ++unskins;
        if (unskinsSeen)
            ++*unskinsSeen;
        if (stateSeen)
            *stateSeen = State;
        TSkinControl::Unskin();
    }
};

// A parent with a published colour of each kind.
class IntColourParent : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int Color READ color)
public:
    [[nodiscard]] int color() const { return 0x00332211; } // red 0x11, green 0x22, blue 0x33
};

class QColourParent : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QColor Color READ color)
public:
    [[nodiscard]] QColor color() const { return QColor(7, 8, 9); }
};

// One property per kind the by-name helpers either handle or reject: integer, enum, wide string,
// byte string, object pointer and double.
class Holder : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int Count MEMBER count)
    Q_PROPERTY(Mode Kind MEMBER kind)
    Q_PROPERTY(QString Caption MEMBER caption)
    Q_PROPERTY(QByteArray Raw MEMBER raw)
    Q_PROPERTY(QObject* Other MEMBER other)
    Q_PROPERTY(double Ratio MEMBER ratio)
public:
    enum Mode { mdOff, mdOn };
    Q_ENUM(Mode)
    int count = 5;
    Mode kind = mdOn;
    QString caption = QStringLiteral("Lecteur");
    // These bytes are expected to read back as "été", so byte strings are decoded one byte per
    // character, not as UTF-8.
    QByteArray raw = "\xe9t\xe9";
    QObject* other = nullptr;
    double ratio = 0.5;
};

constexpr int kProbe = SKINMSG_PAINTFRAME; // any message the base passes on

// The image starts black, so if FillParentColor paints nothing the pixel read back stays black.
QColor colourAt(TSkinControl& s, const QRect& r)
{
    QImage image(r.size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    s.FillParentColor(p, QRect(QPoint(), r.size()));
    p.end();
    return image.pixelColor(0, 0);
}

} // namespace

TEST(SkinControl, EnableOffPassesEverythingStraightOnUntilEnabledAgain)
{
    Probe control;
    auto* s = new Counting(&control);
    s->AttachControl(nullptr, nullptr, false, nullptr);

    SendSkinMessage(&control, kProbe);
    EXPECT_EQ(control.skinMessages, 1);
    EXPECT_EQ(s->after, 1);

    // SKINMSG_ENABLE is used up by the skinner; neither the widget nor AfterMessage sees it.
    SendSkinMessage(&control, SKINMSG_ENABLE, 0);
    EXPECT_FALSE(s->Active);
    EXPECT_EQ(control.skinMessages, 1) << "the control never sees SKINMSG_ENABLE";
    EXPECT_EQ(s->after, 1) << "nor does AfterMessage";

    SendSkinMessage(&control, kProbe);
    EXPECT_EQ(control.skinMessages, 2);
    EXPECT_EQ(s->before, 1) << "switched off: straight to the control";
    EXPECT_EQ(s->after, 1);
    EXPECT_EQ(SendSkinMessage(&control, SKINMSG_ISSKINNED), 0) << "not answered while off";

    // While switched off, the ISSKINNED query reached the widget, raising its count to 3; the
    // probe sent after re-enabling makes 4.
    SendSkinMessage(&control, SKINMSG_ENABLE, 1);
    EXPECT_TRUE(s->Active);
    SendSkinMessage(&control, kProbe);
    EXPECT_EQ(control.skinMessages, 4);
    EXPECT_EQ(s->after, 2);
}

TEST(SkinControl, IsSkinnedIsAnsweredWithoutReachingTheControl)
{
    Probe control;
    EXPECT_EQ(SendSkinMessage(&control, SKINMSG_ISSKINNED), 0) << "a plain control";
    auto* s = new TSkinControl(&control);
    s->AttachControl(nullptr, nullptr, false, nullptr);
    control.skinMessages = 0;
    // Once attached, the skinner answers 1 itself and the widget's counter stays 0.
    EXPECT_EQ(SendSkinMessage(&control, SKINMSG_ISSKINNED), 1);
    EXPECT_EQ(control.skinMessages, 0);
}

TEST(SkinControl, DestroyedControlIsUnskinnedOnceAndFreesItsSkinner)
{
    auto* control = new Probe;
    QPalette pal = control->palette();
    pal.setColor(control->backgroundRole(), QColor(1, 2, 3));
    control->setPalette(pal);
    auto* s = new Counting(control);
    // Passing true makes AttachControl save the background colour in SavedColor and replace it
    // with the face colour; State becomes 1.
    s->AttachControl(nullptr, nullptr, true, nullptr);
    EXPECT_EQ(s->State, 1);
    EXPECT_EQ(s->SavedColor, QColor(1, 2, 3));
    EXPECT_NE(control->palette().color(control->backgroundRole()), QColor(1, 2, 3)) << "the face colour";
    int unskins = 0;
    int state = -1;
    s->unskinsSeen = &unskins;
    s->stateSeen = &state;
    QPointer<TSkinControl> watch(s);
    // The skinner is the control's child, so deleting the control deletes it as well. Unskin runs
    // exactly once on the way, seeing State 6.
    delete control;
    EXPECT_TRUE(watch.isNull()) << "the skinner goes with its control";
    EXPECT_EQ(unskins, 1);
    EXPECT_EQ(state, 6);
}

TEST(SkinControl, UnskinGivesTheColourBack)
{
    Probe control;
    QPalette pal = control.palette();
    pal.setColor(control.backgroundRole(), QColor(1, 2, 3));
    control.setPalette(pal);
    auto* s = new TSkinControl(&control);
    s->AttachControl(nullptr, nullptr, true, nullptr);
    // Unskin turns the skinner off and writes SavedColor back into the palette.
    s->Unskin();
    EXPECT_FALSE(s->Active);
    EXPECT_EQ(control.palette().color(control.backgroundRole()), QColor(1, 2, 3));
}

TEST(SkinControl, FreeingTheSkinnerOfAForeignWindowUnhooksIt)
{
    Probe window;
    QObject formSkinner;
    // The skinner is owned by another object, not by the window it hooks.
    auto* s = new TSkinControl(&formSkinner);
    window.setWindowTitle(QStringLiteral("Lecteur"));
    // AttachWindow copies the window title into Text and marks the control as enabled.
    s->AttachWindow(&window, nullptr, nullptr, nullptr);
    EXPECT_EQ(s->Text, QStringLiteral("Lecteur"));
    EXPECT_TRUE(s->ControlEnabled);
    EXPECT_EQ(SendSkinMessage(&window, SKINMSG_ISSKINNED), 1);
    // Deleting the skinner unhooks it: ISSKINNED is no longer answered and reaches the window's
    // own handler.
    delete s;
    window.skinMessages = 0;
    EXPECT_EQ(SendSkinMessage(&window, SKINMSG_ISSKINNED), 0);
    EXPECT_EQ(window.skinMessages, 1) << "the window's own handler again";
}

TEST(SkinControl, ForeignWindowGoingFirstLeavesItsSkinnerHarmless)
{
    QObject formSkinner;
    auto* window = new Probe;
    auto* s = new Counting(&formSkinner);
    s->AttachWindow(window, nullptr, nullptr, nullptr);
    // The window dies first. The skinner survives because formSkinner owns it, but it is unskinned
    // once, reaches State 6 and drops its Handle.
    delete window;
    EXPECT_EQ(s->State, 6);
    EXPECT_EQ(s->unskins, 1);
    EXPECT_TRUE(s->Handle.isNull());
    s->Repaint(); // nothing left to paint
}

TEST(SkinControl, FillParentColorReadsThePublishedColour)
{
    TSkinSet data;
    const QColor face = data.FaceColor();
    QWidget plain;
    IntColourParent intParent;
    QColourParent qParent;
    struct Case {
        const char* name;
        QWidget* parent;
        QColor expected;
    };
    const Case cases[] = {
        {"no Color property", &plain, face},
        {"integer colour", &intParent, QColor(0x11, 0x22, 0x33)},
        {"colour value", &qParent, QColor(7, 8, 9)},
    };
    // Each control is a child of the case's parent, whose Color property, read as an int or a
    // QColor, decides the fill. With no such property the face colour is used.
    for (const Case& c : cases) {
        auto* control = new QWidget(c.parent);
        auto* s = new TSkinControl(control);
        s->AttachControl(nullptr, &data, false, nullptr);
        EXPECT_EQ(colourAt(*s, QRect(0, 0, 4, 4)), c.expected) << c.name;
        // Deleting the control also deletes its skinner.
        delete control;
    }
    // A skinner with no control still fills with the face colour from its Data.
    TSkinControl foreign;
    foreign.Data = &data;
    EXPECT_EQ(colourAt(foreign, QRect(0, 0, 4, 4)), face) << "no control";
}

TEST(SkinControl, ForwardMouseDownTakesTheCursorForHugeControls)
{
    QWidget window;
    window.resize(200, 100);
    auto* normal = new Probe(&window);
    normal->setGeometry(0, 0, 100, 20);
    auto* huge = new Probe(&window);
    // 40000 pixels wide.
    huge->setGeometry(0, 30, 40000, 20);
    window.show();
    QApplication::processEvents();
    struct Case {
        Probe* control;
        QPoint expected;
    };
    // The cursor is read back rather than assumed, since the platform may not place it exactly
    // where asked.
    QCursor::setPos(huge->mapToGlobal(QPoint(123, 7)));
    const QPoint cursor = huge->mapFromGlobal(QCursor::pos());
    const Case cases[] = {{normal, QPoint(5, 6)}, {huge, cursor}};
    for (const Case& c : cases) {
        auto* s = new TSkinControl(c.control);
        s->AttachControl(nullptr, nullptr, false, nullptr);
        const QMouseEvent message(QEvent::MouseButtonPress, QPointF(5, 6),
                                  c.control->mapToGlobal(QPointF(5, 6)), Qt::LeftButton, Qt::LeftButton,
                                  Qt::NoModifier);
        // The normal control receives the press at the message's own (5, 6). The huge control
        // receives it at the current cursor position instead.
        s->ForwardMouseDown(message);
        ASSERT_EQ(c.control->presses.size(), 1);
        EXPECT_EQ(c.control->presses[0], c.expected) << c.control->width();
    }
    // Ensures the two cases can be told apart at all.
    EXPECT_NE(cursor, QPoint(5, 6)) << "the cursor was somewhere else";
}

TEST(SkinControl, PropertiesByName)
{
    Holder h;
    QObject target;
    h.other = &target;
    // Integer reads return -1 for a non-integer, a missing name or a null object.
    EXPECT_EQ(GetOrdPropByName(&h, "Count"), 5);
    EXPECT_EQ(GetOrdPropByName(&h, "Ratio"), -1) << "not an integer";
    EXPECT_EQ(GetOrdPropByName(&h, "Missing"), -1);
    EXPECT_EQ(GetOrdPropByName(nullptr, "Count"), -1);
    EXPECT_EQ(GetEnumPropByName(&h, "Kind"), QStringLiteral("mdOn"));
    EXPECT_EQ(GetEnumPropByName(&h, "Count"), QString());
    EXPECT_EQ(GetWidePropByName(&h, "Caption"), QStringLiteral("Lecteur"));
    // Wide strings are read from both QString and QByteArray; other kinds give an empty string.
    EXPECT_EQ(GetWidePropByName(&h, "Raw"), QString::fromUtf8("été")) << "byte strings are converted";
    EXPECT_EQ(GetWidePropByName(&h, "Count"), QString());
    EXPECT_EQ(GetObjectPropByName(&h, "Other", QObject::staticMetaObject), &target);
    // The object is returned only when it matches the asked class, here QWidget, so a plain
    // QObject gives null.
    EXPECT_EQ(GetObjectPropByName(&h, "Other", QWidget::staticMetaObject), nullptr) << "another class";

    // Text is converted by the property's type. Enum keys are accepted by name, a non-number
    // leaves an integer unchanged, and a double is not set at all.
    SetPropFromText(&h, "Count", QStringLiteral("42"));
    SetPropFromText(&h, "Kind", QStringLiteral("mdOff"));
    SetPropFromText(&h, "Caption", QStringLiteral("Carte"));
    SetPropFromText(&h, "Ratio", QStringLiteral("2"));
    SetPropFromText(&h, "Count", QStringLiteral("douze")); // not a number: left alone
    SetPropFromText(nullptr, "Count", QStringLiteral("1"));
    EXPECT_EQ(h.count, 42);
    EXPECT_EQ(h.kind, Holder::mdOff);
    EXPECT_EQ(h.caption, QStringLiteral("Carte"));
    EXPECT_EQ(h.ratio, 0.5) << "other kinds are left alone";
}

#include "skin_control_test.moc"
