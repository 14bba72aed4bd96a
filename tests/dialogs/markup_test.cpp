/*
 * Exercises the markup engine: MarkupDraw lays out tagged text and, depending on the flags in
 * MarkupParams, only measures it, only hit-tests the mouse position, or paints it. MarkupEscape,
 * ColorFromName and ColorFromHex are tested alongside. The helper measure returns a MarkupResult
 * (size, plain text, links) from a throwaway 4 by 4 canvas. paint draws into a transparent canvas
 * of a given size, whose pixels the tests then count or sample. Every height is compared in units
 * of ghHeight, the height of "gh" in the one test font, because a single line always measures gh +
 * 2. Each test builds its own painter and parameters, so no test depends on another.
 */
#include "dialogs/markup.h"
#include "test_time.h"

#include <QImage>
#include <algorithm>
#include <climits>
#include <gtest/gtest.h>
#include <limits>

using namespace dialogs;
using namespace platform::gdi;

namespace
{

// The first line is bold and ends at <BR>. The red FONT run "versions" closes the second line, so
// red ink belongs only to the right end of line two.
const QString kDesignText = QStringLiteral(
    "<B>Etes-vous sur de vouloir mettre à jour le firmware ?</B> <BR>Vérifiez la compatibilité : "
    "<FONT color=\"#FF0000\">versions</FONT>");

// Eight-point Tahoma in black, the font behind every measurement. Expected sizes are therefore
// derived from ghHeight, not written as fixed numbers.
TGdipFont tahoma()
{
    return TGdipFont{QFont(QStringLiteral("Tahoma"), 8), clBlack};
}

// QPainter on a QImage takes its logical resolution from these values, which sets the pixel size
// of point-sized fonts. The transparent fill means any pixel with alpha was drawn.
QImage canvas(QSize size)
{
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.setDotsPerMeterX(3780);
    img.setDotsPerMeterY(3780);
    img.fill(Qt::transparent);
    return img;
}

// The default zero-size rectangle does not wrap; WidthZeroBreaksOnlyAtLineBreaks relies on this.
MarkupResult measure(const QString& text, QRect rect = QRect(0, 0, 0, 0),
                     const TMarkupImageList* images = nullptr)
{
    QImage img = canvas({4, 4});
    QPainter p(&img);
    TGPGraphics g(p);
    MarkupParams mp;
    mp.Font = tahoma();
    mp.Text = text;
    mp.Rect = rect;
    mp.MeasureOnly = true;
    mp.Images = images;
    return MarkupDraw(g, mp);
}

int ghHeight()
{
    QImage img = canvas({4, 4});
    QPainter p(&img);
    TGPGraphics g(p);
    return TextHeightGdip(g, QStringLiteral("gh"), MakeGPFont(tahoma().Font));
}

// The loose thresholds accept antialiased edge pixels of red text as well as solid ones.
bool isRed(QRgb c)
{
    return qAlpha(c) > 100 && qRed(c) > 150 && qGreen(c) < 80 && qBlue(c) < 80;
}

} // namespace

TEST(Markup, DesignTextIsTwoLinesWithABoldFirstLineAndRedVersions)
{
    const MarkupResult m = measure(kDesignText);
    // Tags vanish, <BR> becomes "\r", and the blank written before <BR> stays in the plain text.
    EXPECT_EQ(m.PlainText, QStringLiteral("Etes-vous sur de vouloir mettre à jour le firmware ? \r"
                                          "Vérifiez la compatibilité : versions"));
    const int gh = ghHeight();
    // Two lines, 2 * gh + 2. The + 2 is paid once per text, not once per line.
    EXPECT_EQ(m.Height, 2 * gh + 2);

    // Bold makes the first (widest) line wider than the same text plain.
    QString plain = kDesignText;
    plain.remove(QStringLiteral("<B>")).remove(QStringLiteral("</B>"));
    EXPECT_GT(m.Width, measure(plain).Width);

    QImage img = canvas({m.Width + 10, m.Height + 10});
    {
        QPainter p(&img);
        TGPGraphics g(p);
        MarkupParams mp;
        mp.Font = tahoma();
        mp.Text = kDesignText;
        // Drawn at exactly its measured size, on a canvas 10 pixels larger, so the ink can be
        // checked against the layout.
        mp.Rect = QRect(0, 0, m.Width, m.Height);
        (void)MarkupDraw(g, mp);
    }
    // redAbove counts red pixels on the first line (y < gh). redLeft counts red pixels in the left
    // third. With "versions" at the right end of line two, both must be zero.
    int red = 0, black = 0, redAbove = 0, redLeft = 0;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = img.pixel(x, y);
            if (isRed(c)) {
                ++red;
                redAbove += y < gh ? 1 : 0;
                redLeft += x < m.Width / 3 ? 1 : 0;
            } else if (qAlpha(c) > 200 && qRed(c) < 60 && qGreen(c) < 60 && qBlue(c) < 60) {
                ++black;
            }
        }
    }
    EXPECT_GT(red, 20);
    EXPECT_EQ(redAbove, 0);
    EXPECT_EQ(redLeft, 0);
    // Almost all the text is black, so black pixels must outnumber red ones.
    EXPECT_GT(black, red);
}

TEST(Markup, PlainTextDecodesEntitiesAndSurvivesTruncatedTags)
{
    // The cases also cover a half-written tag at the end of the text, which is dropped with
    // nothing after it. Text between <Z> tags is hidden, other unknown tags vanish but keep their
    // text, and "\r\n" collapses to "\r".
    const std::pair<const char*, const char*> cases[] = {
        {"&amp;", "&"},
        {"&AMP;", "&"},
        // The named entities are replaced over the whole text until none is
        // left; "&lt;", "&gt;" and "&nbsp;" then in each run.
        {"&amp;lt;", "<"},
        {"&amp;amp;", "&"},
        {"&amp;amp;quot;", "\""},
        {"&amp;lt;B&amp;gt;x", "<B>x"},
        {"&lt;B&gt;x", "<B>x"},
        {"a&nbsp;b", "a b"},
        {"&quot;&euro;&copy;&reg;&trade;&sect;&para;&permil;",
         "\"\u20AC\u00A9\u00AE\u2122\u00A7\u00B6\u2030"},
        {"&unknown; &amp", "&unknown; &amp"},
        {"a<B>b</B>c", "abc"},
        {"a\r\nb", "a\rb"},
        {"a<BR>b<HR>c", "a\rbc"}, // a rule ends the line but is no line break of the text
        {"x<", "x"},
        {"x<B", "x"},
        {"</B", ""},
        {"<", ""},
        {"a<Z>hidden</Z>b", "ab"},
        {"<UNKNOWN attr=\"1\">t", "t"},
        {"<FONT color=\"#FF0000", ""},
    };
    // Each case's own source text labels its failure.
    for (auto [text, want] : cases)
        EXPECT_EQ(measure(QString::fromUtf8(text)).PlainText, QString::fromUtf8(want)) << text;
}

TEST(Markup, EscapedTagTextChangesNothing)
{
    // "<B>" written as entities stays text and does not make what follows bold.
    EXPECT_EQ(measure(QStringLiteral("&lt;B&gt;wwwww")).PlainText, QStringLiteral("<B>wwwww"));
    // A real <B> in front widens the same characters, so the escaped form shows that no bold was
    // applied.
    EXPECT_LT(measure(QStringLiteral("&lt;B&gt;wwwww")).Width,
              measure(QStringLiteral("<B>&lt;B&gt;wwwww")).Width);
}

TEST(Markup, OutsideTextEscapedShowsAsTyped)
{
    // The typed strings include text that already looks like entities ("&amp;", "v&lt;1").
    // MarkupEscape has to escape their ampersands too, or they would decode.
    for (const char* typed : {"a&b<c.fvrn", "<B>x</B>", "&amp;", "a>b\"c", "v&lt;1"}) {
        const QString t = QString::fromUtf8(typed);
        EXPECT_EQ(measure(QStringLiteral("<b>") + MarkupEscape(t) + QStringLiteral("</b>")).PlainText, t)
            << typed;
    }
}

// Escaped outside text takes exactly the room of the same characters drawn
// as one piece of plain text, whatever it escapes.
TEST(Markup, OutsideTextEscapedIsAsWideAsTyped)
{
    QImage img = canvas({4, 4});
    QPainter p(&img);
    TGPGraphics g(p);
    for (const char* typed : {"R&D", "R&D_v7.fvrn", "a<b", "a>b", "a\"b", "&&", "R&amp;D", "v&lt;1&gt;",
                              "a&nbsp;b", "&quot;&", "x&"}) {
        const QString t = QString::fromUtf8(typed);
        // r starts at x = 1. The markup width is the plain width plus 2, the same margin by which
        // a 40-pixel picture measures 42.
        QRect r(1, 0, 0, 0);
        (void)DrawTextGdip(g, t, clNone, DT_CALCRECT, MakeGPFont(tahoma().Font), clBlack, r);
        const MarkupResult m = measure(MarkupEscape(t));
        EXPECT_EQ(m.Width, r.width() + 2) << typed;
        EXPECT_EQ(m.PlainText, t) << typed;
    }
}

TEST(Markup, WidthZeroBreaksOnlyAtLineBreaks)
{
    const int gh = ghHeight();
    const QString words = QStringLiteral("un deux trois quatre cinq six sept huit neuf dix");
    // With a zero width, ten words fit on one line, gh + 2. Only <BR> starts a second line, giving
    // 2 * gh + 2.
    EXPECT_EQ(measure(words).Height, gh + 2);
    EXPECT_EQ(measure(words + QStringLiteral("<BR>") + words).Height, 2 * gh + 2);
    // The same words in a narrow rectangle wrap at blanks.
    const MarkupResult wrapped = measure(words, QRect(0, 0, 60, 1000));
    // At 60 pixels, the ten words must take more than three lines.
    EXPECT_GT(wrapped.Height, 3 * gh);
    EXPECT_EQ(wrapped.PlainText, words); // each word once, wherever it broke
    // A word wider than the rectangle stays on its line, and a word glued to
    // a tag is never moved alone.
    EXPECT_EQ(measure(QStringLiteral("anticonstitutionnellement"), QRect(0, 0, 20, 1000)).Height, gh + 2);
    EXPECT_EQ(measure(QStringLiteral("<B>abcdef</B>ghijkl"), QRect(0, 0, 20, 1000)).Height, gh + 2);
}

TEST(Markup, EmptyTextMeasuresOneLineOfGhPlusTwo)
{
    // Empty text still has one line's height but no width.
    const MarkupResult m = measure(QString());
    EXPECT_EQ(m.Height, ghHeight() + 2);
    EXPECT_EQ(m.Width, 0);
    EXPECT_TRUE(m.PlainText.isEmpty());
}

TEST(Markup, FontSizesAndIgnoredSizes)
{
    const int base = measure(QStringLiteral("gh")).Height;
    // SIZE "3" must measure exactly as tall as SIZE "12". SIZE "20" must be taller still.
    const int twelve = measure(QStringLiteral("<FONT SIZE=\"3\">gh</FONT>")).Height;
    const int twenty = measure(QStringLiteral("<FONT SIZE=\"20\">gh</FONT>")).Height;
    EXPECT_GT(twelve, base);
    EXPECT_GT(twenty, twelve);
    EXPECT_EQ(twelve, measure(QStringLiteral("<FONT SIZE=\"12\">gh</FONT>")).Height);
    // Zero, negative, non-numeric and empty sizes leave the base height unchanged.
    for (const char* size : {"0", "-4", "abc", ""}) {
        const QString t = QStringLiteral("<FONT SIZE=\"%1\">gh</FONT>").arg(QLatin1String(size));
        EXPECT_EQ(measure(t).Height, base) << size;
    }
}

TEST(Markup, ImageIndexMustBeInsideTheList)
{
    TMarkupImageList list;
    list.ImageSize = QSize(40, 50);
    list.Images.push_back(QImage(40, 50, QImage::Format_ARGB32));
    const int empty = measure(QString()).Height;
    // With one image in the list, only index 0 is valid. Out-of-range, negative, non-numeric and
    // empty indexes draw nothing.
    const std::pair<const char*, bool> cases[] = {
        {"IDX:0", true}, {"IDX:1", false}, {"IDX:-1", false}, {"IDX:x", false}, {"IDX:", false}};
    for (auto [src, shown] : cases) {
        const MarkupResult m =
            measure(QStringLiteral("<IMG SRC=\"%1\">").arg(QLatin1String(src)), QRect(0, 0, 0, 0), &list);
        if (shown) {
            // The 40 by 50 image plus 2 in each direction gives 42 by 52.
            EXPECT_EQ(m.Height, 52) << src;
            EXPECT_EQ(m.Width, 42) << src;
        } else {
            EXPECT_EQ(m.Height, empty) << src;
        }
    }
}

TEST(Markup, LinkUnderTheMouse)
{
    QImage img = canvas({200, 40});
    QPainter p(&img);
    TGPGraphics g(p);
    MarkupParams mp;
    mp.Font = tahoma();
    mp.Text = QStringLiteral("voir <A HREF=\"Page1\">ici</A> et <A HREF=\"x\">là</A>");
    mp.Rect = QRect(0, 0, 200, 40);
    // HitTestOnly with Mouse set asks which anchor lies under the point. y = gh / 2 is the middle
    // of the only line.
    mp.HitTestOnly = true;
    const int gh = ghHeight();
    const MarkupResult whole = measure(mp.Text);
    EXPECT_EQ(whole.LinkCount, 2);
    struct Case {
        int x;
        QString anchor;
    };
    // x = 2 lies over "voir", which is no link. whole.Width - 4 lies inside "là", the second link,
    // with anchor "x".
    for (const Case& c : {Case{2, QString()}, Case{whole.Width - 4, QStringLiteral("x")}}) {
        mp.Mouse = QPoint(c.x, gh / 2);
        const MarkupResult m = MarkupDraw(g, mp);
        EXPECT_EQ(m.Anchor, c.anchor) << c.x;
        EXPECT_EQ(m.OnLink, !c.anchor.isEmpty()) << c.x;
    }
    // Somewhere over "ici" the first link is found.
    bool found = false;
    // The exact position of "ici" is not computed, so every column is tried until "Page1" is
    // reported.
    for (int x = 0; x < whole.Width && !found; ++x) {
        mp.Mouse = QPoint(x, gh / 2);
        found = MarkupDraw(g, mp).Anchor == QStringLiteral("Page1");
    }
    EXPECT_TRUE(found);
    // Below the line there is no link.
    mp.Mouse = QPoint(whole.Width - 4, gh + 5);
    EXPECT_TRUE(MarkupDraw(g, mp).Anchor.isEmpty());
}

TEST(Markup, ColourNamesAndHexValues)
{
    // A ColorRef keeps red in its lowest byte: "#123456" becomes 0x563412, the three hex pairs in
    // reverse order.
    const std::pair<const char*, ColorRef> cases[] = {
        {"clred", 0x0000FF},
        {"clnavy", 0x800000},
        {"clbtnface", sysColorRef(COLOR_BTNFACE)},
        {"clinfobk", sysColorRef(COLOR_INFOBK)},
        {"nosuch", clBlack},
    };
    for (auto [name, want] : cases)
        EXPECT_EQ(ColorFromName(QLatin1String(name)), want) << name;
    // Anything other than "#" plus six hex digits yields clBlack.
    const std::pair<const char*, ColorRef> hex[] = {
        {"#FF0000", 0x0000FF}, {"#00FF00", 0x00FF00}, {"#123456", 0x563412},
        {"#12345", clBlack},   {"#GG0000", clBlack},  {"", clBlack},
    };
    for (auto [text, want] : hex)
        EXPECT_EQ(ColorFromHex(QLatin1String(text)), want) << text;
}

namespace
{

// A picture of one colour.
void addPicture(TGDIPPictureContainer& box, const char* name, QColor colour, QSize size = QSize(10, 10))
{
    // The picture is stored under name in box, so markup can refer to it by SRC or NAME.
    QImage img(size, QImage::Format_ARGB32);
    img.fill(colour);
    TPictureItem& item = box.Items().Add();
    item.Name = QLatin1String(name);
    item.Picture().AssignImage(img);
}

struct Painted {
    QImage image;
    MarkupResult result;
};

// adjust runs after the defaults, so it can replace the rectangle, mouse, flags or picture
// sources.
Painted paint(const QString& text, QSize size, const std::function<void(MarkupParams&)>& adjust = {})
{
    Painted out{canvas(size), {}};
    QPainter p(&out.image);
    TGPGraphics g(p);
    MarkupParams mp;
    mp.Font = tahoma();
    mp.Text = text;
    mp.Rect = QRect(QPoint(0, 0), size);
    if (adjust)
        adjust(mp);
    out.result = MarkupDraw(g, mp);
    return out;
}

// Left-most column holding ink; -1 for none.
int inkLeft(const QImage& img)
{
    // Columns are scanned left to right, so the first column with alpha above 100 anywhere is
    // returned.
    for (int x = 0; x < img.width(); ++x)
        for (int y = 0; y < img.height(); ++y)
            if (qAlpha(img.pixel(x, y)) > 100)
                return x;
    return -1;
}

} // namespace

TEST(Markup, ParagraphEndKeepsItsOwnAlignmentAndIndent)
{
    // Unaligned, unindented text must start within the first 10 pixels. This is the baseline the
    // cases differ from.
    const int plain = inkLeft(paint(QStringLiteral("<P>mm</P>"), {200, 30}).image);
    ASSERT_GE(plain, 0);
    ASSERT_LT(plain, 10);
    struct Case {
        const char* text;
        int minLeft, maxLeft;
    };
    // On a 200-pixel canvas: centred text starts between 80 and 110, right-aligned text between
    // 170 and 199, and INDENT 40 puts the ink between 40 and 50.
    const Case cases[] = {
        {"<P ALIGN=\"CENTER\">mm</P>", 80, 110},
        {"<P ALIGN=\"RIGHT\">mm</P>", 170, 199},
        {"<P INDENT=\"40\">mm</P>", 40, 50},
        // The alignment holds for the paragraph's last line too.
        {"<P ALIGN=\"RIGHT\">mm<BR>mm</P>", 170, 199},
    };
    for (const Case& c : cases) {
        const int left = inkLeft(paint(QLatin1String(c.text), {200, 30}).image);
        EXPECT_GE(left, c.minLeft) << c.text;
        EXPECT_LE(left, c.maxLeft) << c.text;
    }
}

TEST(Markup, AltSwapsOnlyThePictureUnderTheMouse)
{
    TGDIPPictureContainer box;
    addPicture(box, "red", Qt::red);
    addPicture(box, "green", Qt::green);
    addPicture(box, "blue", Qt::blue);
    const QString text = QStringLiteral("<A HREF=\"a\"><IMG SRC=\"red\" ALT=\"blue\"></A>"
                                        "<A HREF=\"b\"><IMG SRC=\"green\" ALT=\"blue\"></A>");
    // Pictures start 1 pixel right of the rectangle's left edge.
    struct Case {
        int mouseX;
        QRgb first, second;
    };
    // Both 10-pixel pictures are sampled at x = 6 and x = 16. Only the picture whose link is under
    // the mouse shows blue, its ALT. At x = 40 both keep their own colours.
    const Case cases[] = {{6, qRgb(0, 0, 255), qRgb(0, 255, 0)},
                          {16, qRgb(255, 0, 0), qRgb(0, 0, 255)},
                          {40, qRgb(255, 0, 0), qRgb(0, 255, 0)}};
    for (const Case& c : cases) {
        const Painted p = paint(text, {60, 20}, [&](MarkupParams& mp) {
            mp.PictureContainer = &box;
            mp.Mouse = QPoint(c.mouseX, 5);
        });
        EXPECT_EQ(p.image.pixel(6, 5) & 0xFFFFFF, c.first & 0xFFFFFF) << c.mouseX;
        EXPECT_EQ(p.image.pixel(16, 5) & 0xFFFFFF, c.second & 0xFFFFFF) << c.mouseX;
    }
    // An ALT naming no picture draws nothing, yet the link stays under the mouse.
    const Painted missing = paint(QStringLiteral("<A HREF=\"a\"><IMG SRC=\"red\" ALT=\"none\"></A>"),
                                  {60, 20}, [&](MarkupParams& mp) {
                                      mp.PictureContainer = &box;
                                      mp.Mouse = QPoint(6, 5);
                                      mp.HitTestOnly = true;
                                  });
    EXPECT_TRUE(missing.result.OnLink);
    EXPECT_EQ(missing.result.Anchor, QStringLiteral("a"));
}

TEST(Markup, HostileNumbersStayBounded)
{
    TGDIPPictureContainer box;
    addPicture(box, "p", Qt::red);
    const QString big = QString::number(INT_MAX);
    // arg replaces every %1, so each repeated copy gets INT_MAX. The last text nests 3000 lists.
    const QString texts[] = {
        QStringLiteral("a<IND x=\"%1\">b<IND x=\"%1\">c").arg(big),
        QStringLiteral("<IND x=\"-%1\">b").arg(big),
        QStringLiteral("<OFS x=\"%1\">a<BR>b</OFS>c").arg(big),
        QStringLiteral("<OFS x=\"-%1\">a<BR>b").arg(big),
        QStringLiteral("<P ALIGN=\"RIGHT\" INDENT=\"%1\">a<BR>b</P>").arg(big),
        QStringLiteral("<P INDENT=\"-%1\">a").arg(big),
        QStringLiteral("<P INDENT=\"99999999999999999999\">a"),
        QStringLiteral("<FONT SIZE=\"%1\">a</FONT>").arg(big),
        QStringLiteral("<IMG SRC=\"p\" WIDTH=\"%1\" HEIGHT=\"%1\">").repeated(4).arg(big),
        QStringLiteral("<IMG SRC=\"p\" WIDTH=\"%1\" HEIGHT=\"%1\"><BR>").repeated(4).arg(big),
        QStringLiteral("<UL>").repeated(3000) + QStringLiteral("<LI>x"),
    };
    for (const QString& text : texts) {
        for (const bool measureOnly : {true, false}) {
            const Painted p = paint(text, {80, 40}, [&](MarkupParams& mp) {
                mp.PictureContainer = &box;
                mp.MeasureOnly = measureOnly;
                // Each text is laid out twice: measure-only with zero width, and drawn into 80 by
                // 40. The only demands are a non-negative width and at least the 2-pixel margin in
                // height.
                mp.Rect = QRect(0, 0, measureOnly ? 0 : 80, 40);
            });
            EXPECT_GE(p.result.Width, 0) << text.left(80).toStdString();
            EXPECT_GE(p.result.Height, 2) << text.left(80).toStdString();
        }
    }
}

TEST(Markup, WordAfterATagWrapsWhenABlankPrecedesTheTag)
{
    const int gh = ghHeight();
    const int one = measure(QStringLiteral("mmmm")).Width;
    // Room for one "mmmm" plus 6 pixels, so two words never share a line.
    const QRect narrow(0, 0, one + 6, 1000);
    // The blank before the tag allows the break; no blank keeps the words together.
    EXPECT_EQ(measure(QStringLiteral("mmmm <B>mmmm</B>"), narrow).Height, 2 * gh + 2);
    EXPECT_EQ(measure(QStringLiteral("mmmm <B>mmmm</B> mmmm"), narrow).Height, 3 * gh + 2);
    EXPECT_EQ(measure(QStringLiteral("mmmm<B>mmmm</B>"), narrow).Height, gh + 2);
}

TEST(Markup, LinkUnderlineGoesOnUnderTheBlank)
{
    // A link's underline row: ink under the blank between its words, none
    // after the link when it ends on a blank.
    const Painted p = paint(QStringLiteral("<A HREF=\"x\">mm     mm</A>     mm"), {200, 30});
    // words is the width of "mm"; spaced adds the five blanks after it. The gap checked lies
    // between them.
    const int words = measure(QStringLiteral("mm")).Width;
    const int spaced = measure(QStringLiteral("mm     ")).Width;
    int row = -1; // the underline: the lowest row with ink under the first word
    for (int y = p.image.height() - 1; y >= 0 && row < 0; --y)
        if (qAlpha(p.image.pixel(words / 2, y)) > 100)
            row = y;
    ASSERT_GT(row, 0);
    int gap = 0; // ink in the underline row between the words
    for (int x = words + 2; x < spaced - 2; ++x)
        gap += qAlpha(p.image.pixel(x, row)) > 100 ? 1 : 0;
    // The 2-pixel trim at each end allows for antialiasing. At least three quarters of the
    // remaining columns must carry underline ink.
    EXPECT_GE(gap, (spaced - words - 4) * 3 / 4);
}

TEST(Markup, PrintingDrawsListPictures)
{
    TGDIPPictureContainer box;
    addPicture(box, "bullet", Qt::red, QSize(8, 8));
    for (const bool printing : {false, true}) {
        const Painted p = paint(QStringLiteral("<UL><LI TYPE=\"IMAGE\" NAME=\"bullet\">item</UL>"), {120, 60},
                                [&](MarkupParams& mp) {
                                    mp.PictureContainer = &box;
                                    mp.Printing = printing;
                                });
        int red = 0;
        for (int y = 0; y < p.image.height(); ++y)
            for (int x = 0; x < p.image.width(); ++x)
                red += isRed(p.image.pixel(x, y)) ? 1 : 0;
        // The 8 by 8 bullet has 64 pixels. At least 40 must be red with and without Printing.
        EXPECT_GE(red, 40) << printing;
    }
}

TEST(Markup, PrintingDrawsImageListPicturesScaled)
{
    TMarkupImageList list;
    list.ImageSize = QSize(6, 6);
    QImage blue(6, 6, QImage::Format_ARGB32);
    blue.fill(Qt::blue);
    list.Images.push_back(blue);
    const auto isBlue = [](QRgb c) { return qAlpha(c) > 200 && qBlue(c) > 200 && qRed(c) < 50; };
    // Without Printing the factor is ignored and the square stays 6 pixels. When printing, factor
    // 3 scales it to 18: blue from (1, 0) through (18, 17), and not at (19, 18).
    const struct {
        bool printing;
        double factor;
        int edge; // of the blue square drawn from (1, 0)
    } cases[] = {{false, 3.0, 6}, {true, 1.0, 6}, {true, 3.0, 18}};
    for (const auto& c : cases) {
        const Painted p = paint(QStringLiteral("<IMG SRC=\"IDX:0\">"), {40, 40}, [&](MarkupParams& mp) {
            mp.Images = &list;
            mp.Printing = c.printing;
            mp.ResolutionFactor = c.factor;
        });
        EXPECT_TRUE(isBlue(p.image.pixel(1, 0))) << c.printing << c.factor;
        EXPECT_TRUE(isBlue(p.image.pixel(c.edge, c.edge - 1))) << c.printing << c.factor;
        EXPECT_FALSE(isBlue(p.image.pixel(c.edge + 1, c.edge))) << c.printing << c.factor;
    }
}

TEST(Markup, EntitiesAreDecodedBeforeTheTagsAreRead)
{
    // A quote written as an entity still closes an attribute value.
    const Painted red = paint(QStringLiteral("<FONT COLOR=&quot;#FF0000&quot;>wwww</FONT>"), {80, 30});
    int reds = 0;
    for (int y = 0; y < red.image.height(); ++y)
        for (int x = 0; x < red.image.width(); ++x)
            reds += isRed(red.image.pixel(x, y)) ? 1 : 0;
    EXPECT_GT(reds, 10);
    EXPECT_EQ(red.result.PlainText, QStringLiteral("wwww"));
    // A doubled ampersand takes the room of one.
    EXPECT_EQ(measure(QStringLiteral("&amp;amp;")).Width, measure(QStringLiteral("&amp;")).Width);
}

TEST(Markup, AnyClosingTagInBOtherThanBoldEndsBlinking)
{
    // Blinking text takes the white of the background brush; a closing tag
    // beginning "</B" other than "</B>" gives the text its colour back.
    const auto ink = [](const QString& text) {
        // ink counts dark, opaque pixels. Blinking text drawn in white contributes none.
        const Painted p = paint(text, {120, 30});
        int n = 0;
        for (int y = 0; y < p.image.height(); ++y)
            for (int x = 0; x < p.image.width(); ++x)
                n += qAlpha(p.image.pixel(x, y)) > 100 && qRed(p.image.pixel(x, y)) < 100 ? 1 : 0;
        return n;
    };
    EXPECT_EQ(ink(QStringLiteral("<BLINK>wwww")), 0);
    // "</B>" closes bold, not blinking, so the text after it stays invisible.
    EXPECT_EQ(ink(QStringLiteral("<BLINK>ww</B>ww")), 0);
    for (const char* closing : {"</BLINK>", "</BR>", "</BODY>", "</BX>"})
        EXPECT_GT(ink(QStringLiteral("<BLINK>ww") + QLatin1String(closing) + QStringLiteral("ww")), 10)
            << closing;
}

// Layout time grows with the text's length, not its square: the cost per
// character of a long text stays near that of a short one. Prose with few
// tags and tags with few blanks each make one run search (next "<", next
// blank) look far ahead; the words are hidden, so that measuring them does
// not drown the searches.
TEST(Markup, LayoutTimeIsLinearInTheTextLength)
{
    // The text starts with "<Z>", which is never closed, so everything is hidden and layout never
    // measures glyphs. The first eighth repeats short tags, and the rest is blank-separated words
    // picked by (i * 7 + i / 5) % 5.
    const auto text = [](int bytes) {
        QString t = QStringLiteral("<Z>");
        while (t.size() < bytes / 8)
            t += QStringLiteral("x<B>y</B>");
        static const char* const words[] = {"lecteur ", "carte ", "badge ", "firmware ", "version "};
        for (int i = 0; t.size() < bytes; ++i)
            t += QLatin1String(words[(i * 7 + i / 5) % 5]);
        return t;
    };
    // The thread's CPU time, best of three: a busy machine stretches the
    // wall clock and single runs, not the growth.
    const auto perChar = [&](int bytes) {
        const QString t = text(bytes);
        qint64 best = std::numeric_limits<qint64>::max();
        for (int round = 0; round < 3; ++round) {
            const qint64 from = ThreadCpuNs();
            const MarkupResult m = measure(t, QRect(0, 0, 300, 1 << 20));
            best = std::min(best, ThreadCpuNs() - from);
            // A single line's height confirms that <Z> really hid the whole text.
            EXPECT_EQ(m.Height, ghHeight() + 2);
        }
        return static_cast<double>(best) / static_cast<double>(t.size());
    };
    (void)perChar(10'000); // warm the font caches
    const double small = perChar(50'000);
    const double large = perChar(400'000);
    // The large text is eight times the small one. Quadratic layout would raise the cost per
    // character about eightfold, while the limit allows only threefold.
    EXPECT_LT(large, small * 3) << "ns per character: " << small << " at 50 KB, " << large << " at 400 KB";
}
