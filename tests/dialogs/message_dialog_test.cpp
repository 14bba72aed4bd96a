/*
 * Exercises the layered message dialog and the firmware-confirmation helpers built on it: layout
 * sums, keyboard and mouse answers, painted pixels and clipboard output. A stub measurer replaces
 * text and markup measurement, so sizes in the layout tests are exact sums that can be traced by
 * hand. Modal tests queue their input on a zero-delay timer. That timer fires only once Execute is
 * inside its loop and the pop-up exists, and the test then reads the returned result. Non-modal
 * tests get mrOk back from Execute at once and inspect Form() until CloseDialog drops it. Some
 * tests run one dialog through several Execute calls, so handlers and progress values set between
 * runs carry into the next run.
 */
#include "dialogs/firmware_confirmation.h"
#include "dialogs/layered_message_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <map>

#include "process_probes.h"
#include "test_time.h"

using namespace dialogs;
using namespace platform::gdi;

namespace
{

// Texts measure 7 pixels per character by 13 high, unless listed; the body
// measures as given.
class StubMeasurer : public TDialogMeasurer
{
public:
    // Sizes keyed by the exact text. Any text missing from this map falls back to 7 pixels per
    // character by 13 high.
    std::map<QString, QSizeF> texts;
    // Returned for any markup. In the "nothing" case below, a dialog with no body text still sizes
    // to 0 x 0.
    QSize body{200, 40};
    QSizeF MeasureText(const QString& text, const TGdipFont&, const QRectF&) override
    {
        const auto it = texts.find(text);
        // For example, "Annuler" measures 49 x 13 unless it is listed in texts.
        return it != texts.end() ? it->second : QSizeF(7.0 * text.size(), 13);
    }
    QSize MeasureMarkup(const MarkupParams&) override { return body; }
};

// The dialog takes ownership of the new stub. The returned raw pointer stays usable only while d
// lives and keeps this measurer, so tests tune its map before ComputeSize or Execute.
StubMeasurer* stub(TLayeredMessageDialog& d)
{
    auto m = std::make_unique<StubMeasurer>();
    StubMeasurer* raw = m.get();
    d.SetMeasurer(std::move(m));
    return raw;
}

void addButton(TLayeredMessageDialog& d, const char* caption, int result)
{
    // Buttons are appended, so the order of calls fixes the index used by SetDefaultButton, by
    // arrow-key moves and by Items(i).
    TLayeredMessageDialogButton& b = d.Buttons().Add();
    b.SetCaption(QString::fromLatin1(caption));
    b.SetButtonResult(result);
}

// Runs `actions` on the shown pop-up, then returns what Execute gave.
int executeWith(TLayeredMessageDialog& d, const std::function<void(QWidget*)>& actions)
{
    // With zero delay this runs on the first event-loop pass inside Execute, when the pop-up is
    // up. Using d as the context object drops the call if the dialog is destroyed first, and
    // Form() is checked because a dialog already closed has none.
    QTimer::singleShot(0, &d, [&d, actions] {
        if (d.Form())
            actions(d.Form());
    });
    // Blocks in the modal loop until a button, a key, a window close or the time-out ends it.
    return d.Execute();
}

} // namespace

TEST(LayeredMessageDialog, ComputeSizeFromMeasuredParts)
{
    // Each case builds its dialog from scratch and gives the total size that ComputeSize should
    // produce.
    struct Case {
        const char* name;
        std::function<void(TLayeredMessageDialog&)> setUp;
        double width, height;
    };
    // "Annuler" 49 wide, "Ok" 14: both 75 by max(13 + 10 + 10, 25) = 33 with
    // spacing 10. Caption: 31 characters = 217 + 20. Body 200 x 40 + 20.
    const auto dialog = [](TLayeredMessageDialog& d) {
        addButton(d, "Annuler", 2);
        addButton(d, "Ok", 1);
        d.SetButtonSpacing(10);
        d.SetCaption(FirmwareConfirmationCaption());
        d.HTMLText().SetText(QStringLiteral("x"));
    };
    // The widths are caption 237, body 220 and buttons 2 * 75 + 10 = 160, so the caption wins. The
    // heights are buttons 33, body 60 and the caption's remaining 30, giving 123. Margin 4 adds 8
    // across but only 4 down. Offsets 50 and 7 add straight to 220 and 123. A visible 300-wide
    // progress bar wins the width at 320 and adds 40 below. A minimum only wins when it is larger.
    // Dropping the caption gives the body's 220 and takes 30 off the height.
    const Case cases[] = {
        {"buttons, caption and body", dialog, 237, 33 + 30 + 60},
        {"margin", [&](TLayeredMessageDialog& d) { dialog(d), d.SetMargin(4); }, 237 + 8, 123 + 4},
        {"text offsets",
         [&](TLayeredMessageDialog& d) { dialog(d), d.HTMLText().SetLeft(50), d.HTMLText().SetTop(7); }, 270,
         130},
        {"progress",
         [&](TLayeredMessageDialog& d) { dialog(d), d.SetProgressVisible(true), d.SetProgressWidth(300); },
         320, 123 + 40},
        {"custom progress takes no room",
         [&](TLayeredMessageDialog& d) {
             // With hlCustom the bar is placed by hand, so the totals stay at the plain dialog's
             // 237 x 123.
             dialog(d), d.SetProgressVisible(true), d.SetProgressWidth(300), d.SetProgressPosition(hlCustom);
         },
         237, 123},
        {"minimum size",
         [&](TLayeredMessageDialog& d) { dialog(d), d.SetMinimumWidth(400), d.SetMinimumHeight(500); }, 400,
         500},
        {"minimum below measured", [&](TLayeredMessageDialog& d) { dialog(d), d.SetMinimumWidth(10); }, 237,
         123},
        {"no caption", [&](TLayeredMessageDialog& d) { dialog(d), d.SetCaption(QString()); }, 220, 93},
        {"body only, margin 3",
         [](TLayeredMessageDialog& d) { d.HTMLText().SetText(QStringLiteral("x")), d.SetMargin(3); }, 226,
         63},
        {"nothing", [](TLayeredMessageDialog&) {}, 0, 0},
    };
    // A fresh dialog per case keeps settings from leaking into the next case.
    for (const Case& c : cases) {
        TLayeredMessageDialog d;
        stub(d);
        c.setUp(d);
        // Sizes come from the stub alone; nothing is shown.
        d.ComputeSize();
        EXPECT_DOUBLE_EQ(d.Layout().TotalWidth, c.width) << c.name;
        EXPECT_DOUBLE_EQ(d.Layout().TotalHeight, c.height) << c.name;
    }
}

TEST(LayeredMessageDialog, ButtonBoxIsCaptionPlusTenPlusSpacingAtLeast75By25AndDrawnSpacingSmaller)
{
    struct Case {
        QSizeF caption;
        int spacing;
        double boxW, boxH;
    };
    // The box width is max(caption width + 10 + S, 75) and the height is max(caption height + 10 +
    // S, 25). For example, 64.5 x 20 with S 5 gives 79.5 x 35, while 10 x 2 stays at the 75 x 25
    // floor. B measures 1 x 1, so the box comes from A: every button shares the one box size, as
    // the b.x() - a.x() check shows.
    const Case cases[] = {
        {{30, 13}, 10, 75, 33},    {{30, 13}, 0, 75, 25}, {{80, 13}, 10, 100, 33},
        {{64.5, 20}, 5, 79.5, 35}, {{10, 2}, 10, 75, 25}, {{200, 40}, 0, 210, 50},
    };
    for (const Case& c : cases) {
        TLayeredMessageDialog d;
        StubMeasurer* m = stub(d);
        m->texts[QStringLiteral("A")] = c.caption;
        m->texts[QStringLiteral("B")] = QSizeF(1, 1);
        // Non-modal: Execute shows the pop-up and returns mrOk at once, so Layout and Form() can
        // be read while it is up.
        d.SetModal(false);
        d.SetButtonSpacing(c.spacing);
        addButton(d, "A", 1);
        addButton(d, "B", 2);
        ASSERT_EQ(d.Execute(), mrOk);
        const QString at =
            QStringLiteral("%1x%2 S=%3").arg(c.caption.width()).arg(c.caption.height()).arg(c.spacing);
        EXPECT_DOUBLE_EQ(d.Layout().ButtonWidth, c.boxW) << at.toStdString();
        EXPECT_DOUBLE_EQ(d.Layout().ButtonHeight, c.boxH) << at.toStdString();
        // Side by side in a pop-up just wide enough: n * Wb + S.
        const QRectF a = d.Buttons().Items(0).Rect, b = d.Buttons().Items(1).Rect;
        // The drawn rectangle is the box less S in each direction, which leaves S as the visible
        // gap.
        EXPECT_DOUBLE_EQ(a.width(), c.boxW - c.spacing);
        EXPECT_DOUBLE_EQ(a.height(), c.boxH - c.spacing);
        EXPECT_DOUBLE_EQ(b.x() - a.x(), c.boxW) << at.toStdString();
        // The first button starts S in from the left edge.
        EXPECT_DOUBLE_EQ(a.x(), c.spacing) << at.toStdString();
        // For example, boxes of 75 and S 10 give a pop-up 160 wide.
        EXPECT_EQ(d.Form()->width(), qRound(2 * c.boxW + c.spacing)) << at.toStdString();
        // Closing a non-modal dialog destroys its pop-up, which the next line checks.
        d.CloseDialog(mrOk);
        EXPECT_EQ(d.Form(), nullptr);
    }
}

TEST(LayeredMessageDialog, VerticalButtonsStackInTheButtonArea)
{
    TLayeredMessageDialog d;
    stub(d);
    d.SetModal(false);
    d.SetButtonSpacing(10);
    d.SetButtonLayout(blVertical);
    for (const char* c : {"A", "B", "C"})
        addButton(d, c, 1);
    ASSERT_EQ(d.Execute(), mrOk);
    // Box 75 x 33: the pop-up grows to S + 3 * 33 + S = 119 high.
    EXPECT_EQ(d.Form()->height(), 3 * 33 + 10);
    for (int i = 0; i < 3; ++i) {
        const QRectF r = d.Buttons().Items(i).Rect;
        // There is S above each box, and each earlier drawn box is 33 - 10 = 23 tall, so the tops
        // fall at 10, 43 and 76.
        EXPECT_DOUBLE_EQ(r.y(), i * 23 + (i + 1) * 10) << i;
        // Each drawn button is 75 - S = 65 wide and is centred across the pop-up, less one pixel.
        EXPECT_DOUBLE_EQ(r.x(), (d.Form()->width() - 1 - 65) / 2.0) << i;
    }
    d.CloseDialog(mrOk);
}

TEST(LayeredMessageDialog, KeysCloseWithTheRightResult)
{
    using Keys = std::vector<Qt::Key>;
    struct Case {
        const char* name;
        Keys keys;
        int defaultButton;
        bool enableKeys;
        int want;
    };
    // Default button 0 is Annuler (mrCancel), so Enter without a move cancels. Arrows and Tab move
    // the focus and wrap at both ends, and '&' makes O an accelerator for Ok. With key events off,
    // only the accelerator and Space on the focused button act. mrTimeOut is what the 300 ms
    // time-out returns when nothing answers.
    const Case cases[] = {
        {"Esc", {Qt::Key_Escape}, 0, true, mrCancel},
        {"Enter on the first button", {Qt::Key_Return}, 0, true, mrCancel},
        {"keypad Enter", {Qt::Key_Enter}, 0, true, mrCancel},
        {"Right then Enter", {Qt::Key_Right, Qt::Key_Return}, 0, true, mrOk},
        {"Down then Space", {Qt::Key_Down, Qt::Key_Space}, 0, true, mrOk},
        {"Left wraps to the last", {Qt::Key_Left, Qt::Key_Return}, 0, true, mrOk},
        {"Right wraps to the first", {Qt::Key_Right, Qt::Key_Return}, 1, true, mrCancel},
        {"Tab moves on", {Qt::Key_Tab, Qt::Key_Return}, 0, true, mrOk},
        {"accelerator", {Qt::Key_O}, 0, true, mrOk},
        {"keys off: the accelerator still answers", {Qt::Key_O}, 0, false, mrOk},
        {"keys off: Space still fires", {Qt::Key_Right, Qt::Key_Space}, 0, false, mrCancel},
        {"keys off: Enter and Esc do nothing", {Qt::Key_Return, Qt::Key_Escape}, 0, false, mrTimeOut},
        {"no key", {}, 0, true, mrTimeOut},
    };
    for (const Case& c : cases) {
        TLayeredMessageDialog d;
        addButton(d, "Annuler", mrCancel);
        addButton(d, "&Ok", mrOk);
        d.SetDefaultButton(c.defaultButton);
        d.SetEnableKeyEvents(c.enableKeys);
        // The short time-out ends the cases whose keys do nothing.
        d.SetTimeOut(300);
        const int got = executeWith(d, [&c](QWidget* w) {
            for (Qt::Key k : c.keys)
                QTest::keyClick(w, k);
        });
        EXPECT_EQ(got, c.want) << c.name;
        // Whatever the answer, a modal Execute returns only after its pop-up is gone.
        EXPECT_EQ(d.Form(), nullptr) << c.name;
    }
}

// The caption and the button captions wrap within MaximumWidth; a width of
// 0 keeps each on one line. Read from the screen: the rows the caption's
// and the button's letters take.
TEST(LayeredMessageDialog, CaptionAndButtonTextsWrapWithinTheMaximumWidth)
{
    // With MaximumWidth 0 the test expects these to lay out wider than 250, which is what lets the
    // 160 pass show wrapping.
    const QString caption = QStringLiteral("Mise \u00e0 jour du firmware du lecteur de la porte principale");
    const QString button = QStringLiteral("Confirmer la mise \u00e0 jour maintenant");
    // Rows from `top` to `bottom` (excluded) holding a dark pixel between x0 and x1.
    const auto darkRows = [](const QImage& img, int x0, int x1, int top, int bottom) {
        int first = -1, last = -1;
        for (int y = std::max(top, 0); y < std::min(bottom, img.height()); ++y)
            for (int x = std::max(x0, 0); x < std::min(x1, img.width()); ++x)
                if (qGray(img.pixel(x, y)) < 80 && qAlpha(img.pixel(x, y)) > 200) {
                    // The first dark row is recorded once and the last keeps moving down. The
                    // break skips the rest of a row once one dark pixel is found.
                    first = first < 0 ? y : first;
                    last = y;
                    break;
                }
        // Gives the span from the first to the last dark row, so gaps between wrapped lines count
        // too; it is 0 when nothing is dark.
        return first < 0 ? 0 : last - first + 1;
    };
    // Set by the 0 pass and used as one line's height by the 160 pass, so the order {0, 160}
    // matters.
    int lineHeight = 0;
    for (const int maximum : {0, 160}) {
        SCOPED_TRACE(maximum);
        TLayeredMessageDialog d;
        d.SetModal(false);
        d.SetMaximumWidth(maximum);
        // A fixed 60-pixel caption band, which the caption scan from row 4 to row 60 covers.
        d.SetCaptionHeight(60);
        d.SetCaption(caption);
        addButton(d, "", mrOk);
        d.Buttons().Items(0).SetCaption(button);
        // A white face with no border leaves only the caption's letters dark inside the button
        // rectangle.
        d.Buttons().Items(0).SetColor(clWhite);
        d.Buttons().Items(0).SetHoverColor(clWhite);
        d.Buttons().Items(0).SetColorFocused(clWhite);
        d.Buttons().Items(0).SetBorderColor(clNone);
        ASSERT_EQ(d.Execute(), mrOk);
        QWidget* form = d.Form();
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
        const QRectF b = d.Buttons().Items(0).Rect;
        int captionRows = 0, buttonRows = 0;
        // The grab is retried until both scans find text, since the window may not be painted when
        // it is first exposed.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const QImage shown = form->screen()->grabWindow(form->winId()).toImage();
                captionRows = darkRows(shown, 4, shown.width() - 4, 4, 60);
                buttonRows = darkRows(shown, int(b.left()) + 3, int(b.right()) - 3, int(b.top()) + 3,
                                      int(b.bottom()) - 3);
                return captionRows > 0 && buttonRows > 0;
            },
            TestMs(5000)));
        if (maximum == 0) {
            lineHeight = captionRows;
            ASSERT_GT(lineHeight, 4);
            // One line each, the pop-up as wide as the caption.
            EXPECT_LT(buttonRows, 2 * lineHeight);
            EXPECT_GT(form->width(), 250);
        } else {
            EXPECT_LE(form->width(), maximum + 20);
            // More than one and a half line heights means at least two rows of text.
            EXPECT_GT(captionRows, lineHeight + lineHeight / 2) << "the caption wraps";
            EXPECT_GT(buttonRows, lineHeight + lineHeight / 2) << "the button caption wraps";
            // A wrapped button keeps its box within the maximum plus the 10 of padding and the
            // spacing, which matches the box formula above.
            EXPECT_LE(b.width(), maximum + 10 + d.ButtonSpacing());
        }
        d.CloseDialog(mrCancel);
    }
}

TEST(LayeredMessageDialog, EscWithoutACancelButtonIsIgnored)
{
    TLayeredMessageDialog d;
    addButton(d, "Ok", mrOk);
    addButton(d, "Oui", 6);
    // No button has mrCancel, so Esc has nothing to press and the dialog runs to its 200 ms
    // time-out.
    d.SetTimeOut(200);
    EXPECT_EQ(executeWith(d, [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); }), mrTimeOut);
}

TEST(LayeredMessageDialog, WindowCloseAndRefusedCloses)
{
    TLayeredMessageDialog d;
    addButton(d, "Annuler", mrCancel);
    addButton(d, "Ok", mrOk);
    d.SetTimeOut(5000);
    // A window-manager close answers mrCancel.
    EXPECT_EQ(executeWith(d, [](QWidget* w) { w->close(); }), mrCancel);

    // A handler that refuses keeps the dialog open until it agrees.
    std::vector<int> asked;
    // Refuses only the first request, and records the result each close attempt carries. Esc asks
    // with mrCancel and is refused; then Right and Return ask with mrOk and are let through.
    d.OnCanClose = [&asked](QObject*, bool& canClose, int result) {
        asked.push_back(result);
        canClose = asked.size() > 1;
    };
    EXPECT_EQ(executeWith(d,
                          [](QWidget* w) {
                              QTest::keyClick(w, Qt::Key_Escape);
                              QTest::keyClick(w, Qt::Key_Right);
                              QTest::keyClick(w, Qt::Key_Return);
                          }),
              mrOk);
    EXPECT_EQ(asked, (std::vector<int>{mrCancel, mrOk}));
}

TEST(LayeredMessageDialog, MouseFiresOnlyWhenReleasedOnThePressedButton)
{
    TLayeredMessageDialog d;
    addButton(d, "Annuler", mrCancel);
    addButton(d, "Ok", mrOk);
    d.SetTimeOut(2000);
    // Counts real closes; gestures that are ignored must not reach OnClose.
    int closes = 0;
    d.OnClose = [&closes](QObject*) { ++closes; };
    std::vector<bool> openAfter;
    const int got = executeWith(d, [&d, &openAfter](QWidget* w) {
        const QPoint cancel = d.Buttons().Items(0).Rect.center().toPoint();
        const QPoint ok = d.Buttons().Items(1).Rect.center().toPoint();
        // Near the bottom-left corner, outside both buttons.
        const QPoint outside(2, w->height() - 2);
        // Pressed on one button, released on another or outside: nothing.
        QTest::mousePress(w, Qt::LeftButton, {}, cancel);
        QTest::mouseRelease(w, Qt::LeftButton, {}, ok);
        // Recorded after each gesture that must leave the pop-up open.
        openAfter.push_back(d.Form() && d.Form()->isVisible());
        QTest::mousePress(w, Qt::LeftButton, {}, ok);
        QTest::mouseRelease(w, Qt::LeftButton, {}, outside);
        openAfter.push_back(d.Form() && d.Form()->isVisible());
        // Released without a press: nothing.
        QTest::mouseRelease(w, Qt::LeftButton, {}, ok);
        openAfter.push_back(d.Form() && d.Form()->isVisible());
        QTest::mousePress(w, Qt::LeftButton, {}, ok);
        QTest::mouseRelease(w, Qt::LeftButton, {}, ok);
    });
    EXPECT_EQ(got, mrOk);
    EXPECT_EQ(openAfter, (std::vector<bool>{true, true, true}));
    // Exactly one close, from the final press and release on the same button.
    EXPECT_EQ(closes, 1);
}

TEST(LayeredMessageDialog, ProgressReachingTheMaximumClosesWithOk)
{
    TLayeredMessageDialog d;
    addButton(d, "Annuler", mrCancel);
    d.SetTimeOut(2000);
    // With auto-close on, reaching 100 ends the dialog with mrOk even though the only button is
    // Annuler.
    EXPECT_EQ(executeWith(d, [&d](QWidget*) { d.SetProgressValue(100); }), mrOk);
    d.SetAutoClose(false);
    // The dialog is reused, so the value is reset to start the next run below the maximum.
    d.SetProgressValue(0);
    d.SetTimeOut(200);
    // With auto-close off, reaching the maximum does nothing and the 200 ms time-out answers.
    EXPECT_EQ(executeWith(d, [&d](QWidget*) { d.SetProgressValue(100); }), mrTimeOut);
}

TEST(LayeredMessageDialog, HostileBodiesKeepThePopUpAndItsBufferBounded)
{
    // A 2 x 2 picture, served by the container under the name "a" that the first body refers to.
    QImage dot(2, 2, QImage::Format_ARGB32);
    dot.fill(Qt::red);
    // The cap on each side of the pop-up, checked against both the window and its back buffer.
    const int limit = TLayeredMessageDialog::kMaxPopupSide;
    const struct {
        const char* name;
        QString text;
        int minimum;
    } cases[] = {
        {"a picture drawn 32767 x 32767", QStringLiteral("<IMG SRC=\"a\" WIDTH=\"32767\" HEIGHT=\"32767\">"),
         0},
        {"20000 lines", QStringLiteral("ligne<BR>").repeated(20000), 0},
        {"minimum sizes of 2e9", QStringLiteral("court"), 2000000000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TGDIPPictureContainer container;
        TPictureItem& item = container.Items().Add();
        item.Name = QStringLiteral("a");
        item.Picture().AssignImage(dot);
        TLayeredMessageDialog d;
        d.SetModal(false);
        d.SetCaption(QStringLiteral("Titre"));
        d.SetPictureContainer(&container);
        d.HTMLText().SetText(c.text);
        d.SetMinimumWidth(c.minimum);
        d.SetMinimumHeight(c.minimum);
        d.Buttons().Add().SetCaption(QStringLiteral("Ok"));
        QElapsedTimer clock;
        clock.start();
        // The growth reported by PeakGrowthKb while showing the pop-up and processing its events
        // must stay under 256 * 1024. The ASSERT inside only leaves the lambda.
        const qint64 grownKb = PeakGrowthKb([&] {
            ASSERT_EQ(d.Execute(), mrOk);
            QApplication::processEvents();
        });
        EXPECT_LT(grownKb, 256 * 1024);
        // The elapsed-time check catches a runaway layout or paint that would otherwise stall the
        // run.
        EXPECT_LT(clock.elapsed(), 120000); // a ceiling against a hang only
        ASSERT_NE(d.Form(), nullptr);
        const QSize size = d.Form()->size();
        EXPECT_LE(size.width(), limit);
        EXPECT_LE(size.height(), limit);
        // The back buffer is clamped together with the window rather than sized to the requested
        // body.
        EXPECT_EQ(d.Form()->BackBuffer().size(), size);
        // The button stays inside the pop-up, where it can be pressed.
        EXPECT_TRUE(QRectF(QPointF(0, 0), QSizeF(size)).contains(d.Buttons().Items(0).Rect));
        d.CloseDialog(mrOk);
    }
}

TEST(LayeredMessageDialog, StylesOutsideTheTableAreIgnored)
{
    TLayeredMessageDialog d;
    addButton(d, "Ok", mrOk);
    // Snapshot of the default fill, to compare against after each ignored style.
    const TGDIPFill::Values before = d.Fill().values();
    // A negative number, values past the table and INT_MIN each leave the fill untouched.
    for (int style : {-1, 20, 1000, std::numeric_limits<int>::min()}) {
        d.ApplyStyle(style);
        EXPECT_EQ(d.Fill().values(), before) << style;
    }
    d.Fill().SetRoundingType(rtNone);
    // Style 8 puts the rounding back to rtBoth while keeping the default colour.
    d.ApplyStyle(8);
    EXPECT_EQ(d.Fill().RoundingType(), rtBoth);
    EXPECT_EQ(d.Fill().Color(), before.Color);

    struct Case {
        int style;
        ColorRef fill, fillTo, buttonBorder;
    };
    // For each style, the button colours follow the fill: the face takes the first colour, the
    // pressed face the second, and the focused face the first lightened by 10 percent. The border
    // colour varies per style.
    for (const Case& c : {Case{4, 0xF3E5DA, 0xF0DED0, clBlack}, Case{10, 0xFDF8F1, 0xFCEFD5, 0xFDF8F1},
                          Case{11, 0xFCEBDC, 0xFCDBC1, 0xFCEBDC}, Case{19, 0xF3F3F3, 0xF3F3F3, 0xFCEBDC}}) {
        d.ApplyStyle(c.style);
        EXPECT_EQ(d.Fill().Color(), c.fill) << c.style;
        EXPECT_EQ(d.Fill().ColorTo(), c.fillTo) << c.style;
        EXPECT_EQ(d.Buttons().Items(0).Color(), c.fill) << c.style;
        EXPECT_EQ(d.Buttons().Items(0).ColorDown(), c.fillTo) << c.style;
        EXPECT_EQ(d.Buttons().Items(0).ColorFocused(), LightenColor(c.fill, 10)) << c.style;
        EXPECT_EQ(d.Buttons().Items(0).BorderColor(), c.buttonBorder) << c.style;
    }
}

TEST(LayeredMessageDialog, LightenColorMovesEachByteTowardsWhite)
{
    // Each byte moves the given percent of its distance to 255, rounded. For example, 0 with 10
    // gives 25.5, which rounds to 26 (0x1A), and 0xE5 (229) with 10 gains 2.6, landing on 232
    // (0xE8).
    const std::tuple<ColorRef, int, ColorRef> cases[] = {
        {0x000000, 10, 0x1A1A1A},  {0xFFFFFF, 50, 0xFFFFFF}, {0x0080FF, 0, 0x0080FF},
        {0x0080FF, 100, 0xFFFFFF}, {0xF3E5DA, 10, 0xF4E8DE},
    };
    for (auto [c, pct, want] : cases)
        EXPECT_EQ(LightenColor(c, pct), want) << std::hex << c << " " << pct;
}

TEST(LayeredMessageDialog, VersionIsFixed)
{
    TLayeredMessageDialog d;
    // The setter is ignored, and Version reports a constant.
    d.SetVersion(QStringLiteral("9.9"));
    EXPECT_EQ(d.Version(), QStringLiteral("2.3.0.4"));
}

TEST(FirmwareConfirmation, PlainTextShowsOutsideTextAsTyped)
{
    TLayeredMessageDialog d;
    SetUpFirmwareConfirmation(d);
    // Markup characters in the version and path must come through escaped, and only the file name
    // of the path is shown.
    d.HTMLText().SetText(FirmwareConfirmationText(QStringLiteral("V6.12 <b>&amp;"),
                                                  QStringLiteral("/home/tech/fw/a&b<c.fvrn")));
    // GetPlainText drops tags and renders each <br> as \r.
    EXPECT_EQ(d.GetPlainText(), QStringLiteral("Mettre à jour le firmware ?\rde: V6.12 <b>&amp;\r"
                                               "vers: a&b<c.fvrn\rvérifiez la compatibilité"));
    EXPECT_EQ(FirmwareConfirmationCaption(), QStringLiteral("*** Mise à jour du firmware ***"));
    EXPECT_EQ(FirmwareConfirmationText(QStringLiteral("V1"), QStringLiteral("/x/f.fvrn")),
              QStringLiteral("<b>Mettre à jour le firmware ?</b><br><b>de:</b> V1<br><b>vers:</b> f.fvrn"
                             "<br><i>vérifiez la compatibilité</i>"));
}

// A file name or version with "&" in it is drawn as the same name typed in
// mark-up that needs no escaping: the pop-up as wide, its pixels the same.
TEST(FirmwareConfirmation, AmpersandIsDrawnAsTyped)
{
    // Shows one confirmation non-modally and returns its back buffer, or a null image if no pop-up
    // was made.
    const auto shown = [](const QString& text) {
        TLayeredMessageDialog d;
        SetUpFirmwareConfirmation(d);
        d.SetModal(false);
        d.SetCaption(FirmwareConfirmationCaption());
        d.HTMLText().SetText(text);
        EXPECT_EQ(d.Execute(), mrOk);
        QImage img = d.Form() ? d.Form()->BackBuffer() : QImage();
        d.CloseDialog(mrCancel);
        return img;
    };
    const QImage escaped =
        shown(FirmwareConfirmationText(QStringLiteral("R&D"), QStringLiteral("/home/tech/R&D_v7.fvrn")));
    const QImage typed = shown(
        QStringLiteral("<b>Mettre à jour le firmware ?</b><br><b>de:</b> R&D<br><b>vers:</b> R&D_v7.fvrn"
                       "<br><i>vérifiez la compatibilité</i>"));
    ASSERT_FALSE(typed.isNull());
    EXPECT_EQ(escaped.size(), typed.size());
    // Requires pixel-for-pixel equality, not just equal size.
    EXPECT_TRUE(escaped == typed) << "the confirmation is not drawn as the text typed";
}

// Every answer but "Annuler" (2) confirms: the time-out's 8 too; Esc and a
// window-manager close answer 2.
TEST(FirmwareConfirmation, EveryResultButCancelConfirms)
{
    // Every value from -1 to 11 except mrCancel counts as confirmed.
    for (int result = -1; result <= 11; ++result)
        EXPECT_EQ(IsFirmwareConfirmed(result), result != mrCancel) << result;
    struct Case {
        const char* name;
        std::function<void(QWidget*)> act;
        bool want;
    };
    // Enter on the default Annuler, Esc and a window close all give mrCancel, while the time-out's
    // result confirms.
    const Case cases[] = {
        {"Ok by keys",
         [](QWidget* w) { QTest::keyClick(w, Qt::Key_Right), QTest::keyClick(w, Qt::Key_Return); }, true},
        {"Enter on Annuler", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Return); }, false},
        {"Esc", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); }, false},
        {"window closed", [](QWidget* w) { w->close(); }, false},
        {"time-out", [](QWidget*) {}, true},
    };
    for (const Case& c : cases) {
        TLayeredMessageDialog d;
        SetUpFirmwareConfirmation(d);
        d.SetTimeOut(300);
        QTimer::singleShot(0, &d, [&d, &c] {
            if (d.Form())
                c.act(d.Form());
        });
        // ConfirmFirmwareUpdate sets the caption and exactly two buttons, Annuler/mrCancel then
        // Ok/mrOk, even though SetUpFirmwareConfirmation ran first and whatever the answer was.
        EXPECT_EQ(ConfirmFirmwareUpdate(d, QStringLiteral("/tmp/a&b<c.fvrn"), QStringLiteral("V6.12")),
                  c.want)
            << c.name;
        EXPECT_EQ(d.Caption(), QStringLiteral("*** Mise à jour du firmware ***"));
        EXPECT_EQ(d.Buttons().Count(), 2);
        EXPECT_EQ(d.Buttons().Items(0).Caption(), QStringLiteral("Annuler"));
        EXPECT_EQ(d.Buttons().Items(0).ButtonResult(), mrCancel);
        EXPECT_EQ(d.Buttons().Items(1).Caption(), QStringLiteral("Ok"));
        EXPECT_EQ(d.Buttons().Items(1).ButtonResult(), mrOk);
    }
    // Asked again while the question is shown, the second asking is no answer.
    TLayeredMessageDialog d;
    SetUpFirmwareConfirmation(d);
    int nested = -1;
    // Runs inside the outer confirmation's loop. The nested call must return false without
    // blocking, and then Esc answers the outer one.
    QTimer::singleShot(0, &d, [&d, &nested] {
        nested = ConfirmFirmwareUpdate(d, QStringLiteral("b.fvrn"), QStringLiteral("V6.12")) ? 1 : 0;
        if (d.Form())
            QTest::keyClick(d.Form(), Qt::Key_Escape);
    });
    // The outer answer comes from that Esc.
    EXPECT_FALSE(ConfirmFirmwareUpdate(d, QStringLiteral("a.fvrn"), QStringLiteral("V6.12")));
    EXPECT_EQ(nested, 0);
}

TEST(FirmwareConfirmation, BackBufferIsTranslucentInsideAndClearOutside)
{
    TLayeredMessageDialog d;
    SetUpFirmwareConfirmation(d);
    d.SetModal(false);
    d.SetCaption(FirmwareConfirmationCaption());
    d.HTMLText().SetText(FirmwareConfirmationText(QStringLiteral("V6.12"), QStringLiteral("f.fvrn")));
    // The caption band fades from white to the fill's own second colour.
    EXPECT_EQ(d.CaptionFill().Color(), clWhite);
    // TGDIPFill().ColorTo() is a default fill's second colour.
    EXPECT_EQ(d.CaptionFill().ColorTo(), TGDIPFill().ColorTo());
    ASSERT_EQ(d.Execute(), mrOk);
    const QImage& img = d.Form()->BackBuffer();
    ASSERT_EQ(img.size(), d.Form()->size());
    // Premultiplied ARGB, the format the window shows directly.
    EXPECT_EQ(img.format(), QImage::Format_ARGB32_Premultiplied);
    // Rounded corners leave the outermost corner pixel clear; the fill's
    // middle is between its two opacities; the border is opaque.
    EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(img.pixel(img.width() - 1, img.height() - 1)), 0);
    // x = 3 lies inside the one-pixel border and clear of the rounding at mid-height.
    const int a = qAlpha(img.pixel(3, img.height() / 2));
    EXPECT_GE(a, 215);
    EXPECT_LE(a, 245);
    // The left edge at mid-height lies on the opaque border.
    EXPECT_EQ(qAlpha(img.pixel(0, img.height() / 2)), 255);
    // The window shows the buffer as it is.
    const QImage shown = d.Form()->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_EQ(shown.size(), img.size());
    // Samples a clear corner, the fill edge, a point near the bottom and one in the caption band;
    // each must match the buffer exactly.
    for (const QPoint p : {QPoint(0, 0), QPoint(3, img.height() / 2),
                           QPoint(img.width() / 2, img.height() - 12), QPoint(img.width() / 2, 10)})
        EXPECT_EQ(shown.pixel(p), img.pixel(p)) << p.x() << "," << p.y();
    d.CloseDialog(mrCancel);
}

TEST(LayeredMessageDialog, CtrlCCopiesThePlainTextOrTheCaption)
{
    struct Case {
        const char* text;
        bool keys;
        const char* want;
    };
    // A body with tags copies as plain text, an empty body copies the caption, and with keys off
    // the clipboard keeps what was there.
    const Case cases[] = {
        {"<B>un</B><BR>deux", true, "un\rdeux"},
        {"", true, "Titre"},
        {"<B>un</B>", false, "avant"},
    };
    for (const Case& c : cases) {
        // Seeded so that an ignored Ctrl+C shows as "avant".
        QGuiApplication::clipboard()->setText(QStringLiteral("avant"));
        TLayeredMessageDialog d;
        addButton(d, "Annuler", mrCancel);
        d.SetCaption(QStringLiteral("Titre"));
        d.HTMLText().SetText(QString::fromUtf8(c.text));
        d.SetEnableKeyEvents(c.keys);
        d.SetTimeOut(2000);
        executeWith(d, [&d](QWidget* w) {
            QTest::keyClick(w, Qt::Key_C, Qt::ControlModifier);
            // Closes at once so each case does not wait out the time-out.
            d.CloseDialog(mrCancel);
        });
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8(c.want)) << c.text;
    }
}

TEST(LayeredMessageDialog, ClickOnABodyLinkReportsItsAnchor)
{
    TLayeredMessageDialog d;
    addButton(d, "Ok", mrOk);
    d.HTMLText().SetText(QStringLiteral("<A HREF=\"Notice\">liens liens liens</A> puis du texte"));
    d.SetTimeOut(2000);
    QStringList anchors;
    d.OnAnchorClick = [&anchors](QObject*, const QString& anchor) { anchors << anchor; };
    executeWith(d, [&d](QWidget* w) {
        // The body rectangle for the pop-up's actual size.
        const QRectF body = d.AreasFor(w->size()).Body;
        const int y = qRound(body.center().y());
        // Twelve pixels into the body lands on the link at the start of the line. The second
        // click, near the right edge, lands on plain text and must report nothing.
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(qRound(body.x()) + 12, y));
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(qRound(body.right()) - 3, y));
        d.CloseDialog(mrCancel);
    });
    EXPECT_EQ(anchors, QStringList{QStringLiteral("Notice")});
}

TEST(LayeredMessageDialog, AssignCopiesTheLookButNotButtonsOrTimeOut)
{
    TLayeredMessageDialog from, to;
    // Set up as a confirmation, so its button-area fill differs from the default; the last check
    // shows Assign leaves that fill alone.
    SetUpFirmwareConfirmation(from);
    from.SetCaption(QStringLiteral("Titre"));
    from.HTMLText().SetText(QStringLiteral("<B>x</B>"));
    from.SetMargin(3);
    from.SetTimeOut(1234);
    from.SetDefaultButton(1);
    from.ProgressAppearance().ProgressFill().SetColor(0x123456);
    // Copies the look: texts, margin, fills and progress colours.
    to.Assign(from);
    EXPECT_EQ(to.Caption(), QStringLiteral("Titre"));
    EXPECT_EQ(to.HTMLText().Text(), QStringLiteral("<B>x</B>"));
    EXPECT_EQ(to.Margin(), 3);
    EXPECT_EQ(to.MaximumWidth(), 0);
    EXPECT_EQ(to.ButtonSpacing(), 10);
    EXPECT_EQ(to.Fill().values(), from.Fill().values());
    EXPECT_EQ(to.CaptionFill().values(), from.CaptionFill().values());
    EXPECT_EQ(to.ProgressAppearance().ProgressFill().Color(), 0x123456u);
    // Buttons, time-out and default button are not copied and keep their defaults.
    EXPECT_EQ(to.Buttons().Count(), 0);
    EXPECT_EQ(to.TimeOut(), 0);
    EXPECT_EQ(to.DefaultButton(), 0);
    EXPECT_NE(to.ButtonAreaFill().values(), from.ButtonAreaFill().values());
}
