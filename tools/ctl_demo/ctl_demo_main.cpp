// Renders a sheet of the control library's drawing to a PNG: bevels, border
// styles, picture placements, caption styles, gradients, pixel effects and
// LED labels.
//   ctl_demo [output.png]      (default: ctl_demo.png)
#include "tool_args.h"
#include "tool_output.h"

#include "controls/ctl_caption.h"
#include "controls/ctl_draw.h"
#include "controls/ctl_gradient.h"
#include "controls/ctl_led.h"

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QTextStream>
#include <QWidget>

#include <cstdio>
#include <vector>

using namespace platform::gdi;

namespace
{

// The sheet has a fixed size: main only reports on stderr when the sections run past kSheetHeight,
// and still saves the sheet.
constexpr int kSheetWidth = 1000;
constexpr int kSheetHeight = 1720;
constexpr int kMargin = 20;
// kInk is the body text colour; kTitleBand colours the title band and the section headings.
const ColorRef kInk = RGB(32, 32, 40);
const ColorRef kTitleBand = RGB(44, 62, 96);

// Sizes are in pixels, so the text measures the same whatever the screen's resolution.
QFont font(int px, bool bold = false)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(px);
    f.setBold(bold);
    return f;
}

// Draws text in r with the given format, size and colour; the default format centres a single line
// and treats & as plain text.
void label(Canvas& c, const QString& text, Rect r, unsigned format = DT_CENTER | DT_SINGLELINE | DT_NOPREFIX,
           int px = 11, ColorRef colour = kInk)
{
    c.setFont(font(px));
    c.setTextColor(colour);
    c.drawText(text, r, format);
}

// A section heading with a rule under it; returns the y below it.
int heading(Canvas& c, int y, const QString& text)
{
    c.setFont(font(15, true));
    c.setTextColor(kTitleBand);
    // The heading text takes the 22 px band from y. The one-pixel rule lies at y + 22, and the
    // next content starts at y + 32.
    Rect r{kMargin, y, kSheetWidth - kMargin, y + 22};
    c.drawText(text, r, DT_SINGLELINE | DT_NOPREFIX);
    c.fillRect({kMargin, y + 22, kSheetWidth - kMargin, y + 23}, RGB(180, 188, 204));
    return y + 32;
}

// A 32 x 32 picture of a card on a fuchsia ground (the transparent colour).
QImage cardPicture()
{
    // Every pixel left fuchsia is the ground; the callers pass clFuchsia as the transparent colour
    // or as the mask key.
    QImage img(32, 32, QImage::Format_RGB32);
    img.fill(toQColor(clFuchsia));
    Canvas c(img);
    c.setPen(RGB(20, 60, 120));
    c.setBrush(RGB(70, 130, 210));
    c.rectangle({2, 7, 30, 25});
    c.fillRect({3, 11, 29, 14}, RGB(20, 30, 40));   // magnetic stripe
    c.fillRect({6, 17, 11, 21}, RGB(230, 190, 60)); // chip
    c.fillRect({14, 18, 26, 19}, RGB(235, 240, 250));
    c.fillRect({14, 21, 22, 22}, RGB(235, 240, 250));
    return img;
}

// White where the card's ground is, black on the card.
QImage cardMask(const QImage& card)
{
    return monoMask(card, clFuchsia);
}

// The card with its ground black, for drawing through the mask.
QImage cardOnBlack(const QImage& card)
{
    QImage mask, image;
    // MakeMaskedCopy also yields a mask, but only the image is kept; the masked cell takes its
    // mask from cardMask.
    MakeMaskedCopy(card, {0, 0, card.width(), card.height()}, mask, image, clFuchsia);
    return image;
}

// A soft checker that shows where pictures are transparent.
void checker(Canvas& c, const Rect& r)
{
    for (int y = r.top; y < r.bottom; y += 8)
        for (int x = r.left; x < r.right; x += 8) {
            // Parity of the 8-pixel cell's column and row: cell (1, 0) is dark and (1, 1) is
            // light. Cells at the right and bottom edges are cut to r by intersect.
            const bool dark = ((x - r.left) / 8 + (y - r.top) / 8) % 2;
            c.fillRect(intersect({x, y, x + 8, y + 8}, r), dark ? RGB(214, 218, 226) : RGB(240, 242, 246));
        }
}

int drawBevels(Canvas& c, int y)
{
    y = heading(c, y, QStringLiteral("Bevels \u2014 DrawBevelFrame, DrawShadowBevel"));
    const std::pair<TCTLBevelStyle, const char*> styles[] = {
        {TCTLBevelStyle::bvLowered, "bvLowered"},
        {TCTLBevelStyle::bvRaised, "bvRaised"},
        {TCTLBevelStyle::bvFrameLowered, "bvFrameLowered"},
        {TCTLBevelStyle::bvFrameRaised, "bvFrameRaised"},
        {TCTLBevelStyle::bvNormal, "bvNormal"},
    };
    const int widths[] = {1, 2, 4};
    // Five styles across and three widths down, each cell 156 × 46 with 10 px gaps; the first 90
    // px hold the width labels.
    const int cellW = 156, cellH = 46, gap = 10;
    // The bevels stand on a button-face panel, as on a form.
    c.fillRect({kMargin + 82, y + 16, kMargin + 90 + 5 * (cellW + gap) - 2, y + 18 + 3 * (cellH + gap) - 2},
               clBtnFace);
    for (size_t s = 0; s < std::size(styles); ++s) {
        // Each column starts 166 px after the last: s = 4 gives x = 774, ending at 930.
        const int x = kMargin + 90 + static_cast<int>(s) * (cellW + gap);
        label(c, QString::fromLatin1(styles[s].second), {x, y, x + cellW, y + 16});
        for (size_t w = 0; w < std::size(widths); ++w) {
            const int top = y + 18 + static_cast<int>(w) * (cellH + gap);
            Rect r{x, top, x + cellW, top + cellH};
            c.fillRect(r, clBtnFace);
            // Each cell is filled with the face colour first, so the frame is drawn on it rather
            // than on the sheet.
            DrawBevelFrame(c, r, styles[s].first, clBtnHighlight, clBtnShadow, widths[w]);
        }
    }
    for (size_t w = 0; w < std::size(widths); ++w) {
        const int top = y + 18 + static_cast<int>(w) * (cellH + gap);
        label(c, QStringLiteral("width %1").arg(widths[w]), {kMargin, top, kMargin + 80, top + cellH},
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
    // Below the 18 px label row and three rows of 56 px: y + 186.
    return y + 18 + 3 * (cellH + gap);
}

int drawShadowBevels(Canvas& c, int y)
{
    // Continues the bevel section without a heading of its own: three shadow bevels, then the
    // arrow glyphs in a fourth column.
    const int cellW = 156, cellH = 46;
    label(c, QStringLiteral("shadow"), {kMargin, y, kMargin + 80, y + cellH},
          DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    const struct {
        int width, frames;
        bool noCorners;
    } shadows[] = {{3, 1, false}, {5, 1, false}, {4, 2, true}};
    for (size_t i = 0; i < std::size(shadows); ++i) {
        const int x = kMargin + 90 + static_cast<int>(i) * (cellW + 10);
        Rect r{x, y, x + cellW, y + cellH};
        DrawShadowBevel(c, r, RGB(60, 70, 90), RGB(150, 156, 170), clWhite, shadows[i].width,
                        shadows[i].frames, shadows[i].noCorners);
        // Filled after DrawShadowBevel, so whatever it drew inside r is covered and only what lies
        // outside r stays.
        c.fillRect(r, RGB(252, 252, 244));
        label(c,
              QStringLiteral("%1 px, %2 frame%3")
                  .arg(shadows[i].width)
                  .arg(shadows[i].frames)
                  .arg(shadows[i].frames > 1 ? "s" : ""),
              r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    // Drop-down arrows beside them.
    const int ax = kMargin + 90 + 3 * (cellW + 10);
    label(c, QStringLiteral("arrows"), {ax, y, ax + cellW, y + 14});
    // Arrows of size 3, 5 and 8 step right by 2 × size + 8 (14, 18 and 24 px); the last two calls
    // vary the two flags.
    int x = ax + 8;
    for (int size : {3, 5, 8}) {
        DrawArrowGlyph(c, x, y + 20, size, kInk, true, true);
        x += 2 * size + 8;
    }
    DrawArrowGlyph(c, x, y + 20, 5, kInk, false, true);
    x += 18;
    DrawArrowGlyph(c, x, y + 20, 5, kInk, true, false);
    return y + cellH + 14;
}

int drawBorders(Canvas& c, int y)
{
    // The + 6 leaves room for the panel, which starts 6 px above and to the left of the first
    // cell.
    y = heading(c, y, QStringLiteral("Border styles \u2014 DrawBorderStyle")) + 6;
    const std::pair<TCTLBorderStyle, const char*> styles[] = {
        {TCTLBorderStyle::lsNone, "lsNone"},
        {TCTLBorderStyle::lsSingle, "lsSingle"},
        {TCTLBorderStyle::lsLowered, "lsLowered"},
        {TCTLBorderStyle::lsRaised, "lsRaised"},
        {TCTLBorderStyle::lsRaisedspb, "lsRaisedspb"},
        {TCTLBorderStyle::lsLoweredspb, "lsLoweredspb"},
        {TCTLBorderStyle::lsRaisedExt, "lsRaisedExt"},
        {TCTLBorderStyle::lsLoweredExt, "lsLoweredExt"},
        {TCTLBorderStyle::lsFrameInset, "lsFrameInset"},
        {TCTLBorderStyle::lsFrameOffset, "lsFrameOffset"},
        {TCTLBorderStyle::lsWindowBorder, "lsWindowBorder"},
        {TCTLBorderStyle::lsSingleRaised, "lsSingleRaised"},
        {TCTLBorderStyle::lsSingleLowered, "lsSingleLowered"},
        {TCTLBorderStyle::lsDoubleRaised, "lsDoubleRaised"},
        {TCTLBorderStyle::lsDoubleLowered, "lsDoubleLowered"},
    };
    // Fifteen styles in five columns make three rows; columns are 192 px apart (cell, gap and 2
    // px).
    const int cols = 5, cellW = 180, cellH = 40, gap = 10;
    c.fillRect({kMargin - 6, y - 6, kMargin + cols * (cellW + gap + 2) - 6, y + 3 * (cellH + gap) - 4},
               clBtnFace);
    for (size_t i = 0; i < std::size(styles); ++i) {
        // For example, i = 7 falls in column 2, row 1: x = 404 and top = y + 50.
        const int x = kMargin + static_cast<int>(i % cols) * (cellW + gap + 2);
        const int top = y + static_cast<int>(i / cols) * (cellH + gap);
        Rect r{x, top, x + cellW, top + cellH};
        c.fillRect(r, clBtnFace);
        // The style name is drawn over the border, centred in the same cell.
        DrawBorderStyle(c, r, styles[i].first);
        label(c, QString::fromLatin1(styles[i].second), r,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    return y + 3 * (cellH + gap) + 4;
}

int drawPictures(Canvas& c, int y)
{
    y = heading(c, y, QStringLiteral("Pictures \u2014 DrawPicture placements and transparency"));
    // The same card serves every cell. The masked cell draws the black-ground copy through the
    // mask; the others draw the fuchsia-ground original.
    const QImage card = cardPicture();
    const QImage mask = cardMask(card);
    const QImage black = cardOnBlack(card);
    const Rect src{0, 0, 32, 32};
    struct Cell {
        const char* name;
        unsigned flags;
        const QImage* source;
        const QImage* mask;
        ColorRef colour;
    } cells[] = {
        {"own size", dpTransparent, &card, nullptr, clFuchsia},
        {"centred", dpCenter | dpTransparent, &card, nullptr, clFuchsia},
        {"stretched", dpStretch | dpTransparent, &card, nullptr, clFuchsia},
        {"fitted", dpStretch | dpKeepWidth | dpKeepHeight | dpTransparent, &card, nullptr, clFuchsia},
        {"tiled", dpTile | dpTransparent, &card, nullptr, clFuchsia},
        {"plain copy", dpCenter, &card, nullptr, clNone},
        {"masked", dpCenter | dpMasked, &black, &mask, clNone},
        {"bitmap brush", dpCenter | dpBitmapBrush, &card, nullptr, RGB(255, 236, 160)},
    };
    const int cellW = 110, cellH = 76, gap = 11;
    for (size_t i = 0; i < std::size(cells); ++i) {
        const int x = kMargin + static_cast<int>(i) * (cellW + gap);
        // Each frame starts 16 px below y, under its name; the inner rect, 1 px inside it, gets
        // the checker so transparent parts show.
        const Rect frame{x, y + 16, x + cellW, y + 16 + cellH};
        label(c, QString::fromLatin1(cells[i].name), {x, y, x + cellW, y + 14});
        c.frameRect(frame, RGB(150, 160, 180));
        const Rect inner = frame.inflated(-1, -1);
        checker(c, inner);
        // The clip is narrowed to the inner rect only around DrawPicture, so stretched or tiled
        // pictures stay inside the frame; it is restored before the next cell.
        c.saveClip();
        c.intersectClip(inner);
        DrawPicture(c, inner, cells[i].source, src, cells[i].flags, cells[i].colour, cells[i].mask);
        c.restoreClip();
    }
    return y + 16 + cellH + 14;
}

int drawCaptions(Canvas& c, int y)
{
    y = heading(c, y, QStringLiteral("Captions \u2014 Draw3DText styles"));
    using T = TCTLThreeDStyle;
    const std::pair<T, const char*> styles[] = {
        {T::tdNone, "tdNone"},
        {T::tdSunken, "tdSunken"},
        {T::tdRaised, "tdRaised"},
        {T::tdSunkenShadow, "tdSunkenShadow"},
        {T::tdRaisedShadow, "tdRaisedShadow"},
        {T::tdPColorSunken, "tdPColorSunken"},
        {T::tdPColorRaised, "tdPColorRaised"},
        {T::tdShadow, "tdShadow"},
        {T::tdOutline, "tdOutline"},
        {T::tdExtrude, "tdExtrude"},
        {T::tdExtrudeEnh, "tdExtrudeEnh"},
    };
    // Eleven styles plus one disabled sample make twelve cells in four columns, three rows 66 px
    // apart.
    const int cols = 4, cellW = 232, cellH = 58, gap = 8;
    // The <= makes one pass past the styles: that last pass, i = 11, is the disabled sample in
    // column 3, row 2.
    for (size_t i = 0; i <= std::size(styles); ++i) {
        const int x = kMargin + static_cast<int>(i % cols) * (cellW + gap);
        const int top = y + static_cast<int>(i / cols) * (cellH + gap);
        const Rect cell{x, top, x + cellW, top + cellH};
        c.fillRect(cell, RGB(226, 230, 238));
        // A fresh caption for each cell, so the depth, orientation and colour changes below stay
        // with one style.
        TCTL3DCaption cap;
        cap.SetLightColor(clWhite);
        cap.SetShadowColor(RGB(96, 104, 124));
        cap.SetLightDepth(2);
        cap.SetShadowDepth(3);
        unsigned flags = tfEnabled;
        QString name;
        if (i < std::size(styles)) {
            cap.SetStyle(styles[i].first);
            name = QString::fromLatin1(styles[i].second);
            if (styles[i].first == T::tdOutline)
                cap.SetShadowDepth(1);
            if (styles[i].first == T::tdExtrude || styles[i].first == T::tdExtrudeEnh) {
                cap.SetShadowDepth(5);
                cap.SetOrientation(TCTLThreeDOrientation::toBottomRight);
                cap.SetLightColor(RGB(200, 210, 240));
            }
        } else {
            cap.SetStyle(T::tdNone);
            cap.SetDisabledStyle(TCTLDisabledStyle::ds3d);
            // The disabled sample passes flags 0, without tfEnabled, and sets the ds3d disabled
            // style.
            flags = 0;
            name = QStringLiteral("disabled, ds3d");
        }
        c.setFont(font(26, true));
        c.setTextColor(RGB(28, 64, 150));
        c.setBrush(RGB(196, 60, 40)); // the text colour of the PColor styles
        Draw3DText(c, QStringLiteral("Orvan"), &cap, {x + 10, top + 6, x + cellW, top + cellH},
                   DT_SINGLELINE | DT_NOPREFIX, flags);
        // The style name goes at the bottom right of the cell, in small grey text.
        label(c, name, {x, top + 2, x + cellW - 6, top + cellH},
              DT_RIGHT | DT_BOTTOM | DT_SINGLELINE | DT_NOPREFIX, 10, RGB(90, 96, 110));
    }
    // Three rows of 66 px plus 6: y + 204.
    return y + 3 * (cellH + gap) + 6;
}

// Has no heading: it continues below the captions with three rotated captions, then a column of
// glyph-and-text layouts to their right.
int drawRotated(Canvas& c, int y)
{
    // Rotated effect captions measured, then drawn at their origin.
    const int angles[] = {30, 90, 270};
    int x = kMargin;
    int bottom = y;
    for (int angle : angles) {
        TCTLFxCaption fx;
        fx.SetAngle(angle);
        fx.SetStyle(TCTLThreeDStyle::tdShadow);
        fx.SetShadowColor(RGB(170, 176, 190));
        fx.SetShadowDepth(2);
        const QFont f = font(18, true);
        Rect r{0, 0, 0, 0};
        // MeasureCaption fills r with the caption's extent from the origin; offset to (x, y), it
        // serves as both the frame and the drawing rect.
        MeasureCaption(QStringLiteral("rotated %1\u00B0").arg(angle), &fx, r, f, false, false, 0, 0);
        const Rect place = r.offset(x, y);
        c.frameRect(place, RGB(200, 206, 220));
        c.setFont(f);
        c.setTextColor(RGB(120, 40, 110));
        Draw3DText(c, QStringLiteral("rotated %1\u00B0").arg(angle), &fx, place, 0, tfEnabled);
        // The next caption starts 24 px to the right of this one; bottom keeps the lowest edge of
        // the three.
        x = place.right + 24;
        bottom = std::max(bottom, place.bottom);
    }
    // A glyph beside its text, as the check boxes lay it out.
    QImage glyph(14, 14, QImage::Format_RGB32);
    {
        glyph.fill(Qt::white);
        // g lives only in this block, so painting on glyph has ended before the glyph is drawn
        // below.
        Canvas g(glyph);
        Rect box{0, 0, 14, 14};
        // BF_ADJUST shrinks box to the area inside the edge; the check mark is then drawn with a
        // 2-pixel pen.
        DrawEdge(g, box, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
        g.setPen(RGB(20, 20, 20), 2);
        g.moveTo(3, 7);
        g.lineTo(6, 10);
        g.lineTo(11, 3);
    }
    const std::pair<TCTLTextArrange, const char*> arrangements[] = {
        {TCTLTextArrange::taRight, "taRight"},
        {TCTLTextArrange::taLeft, "taLeft"},
        {TCTLTextArrange::taBottom, "taBottom"},
    };
    int gy = y;
    for (const auto& [arrange, name] : arrangements) {
        TCTLGlyphTextLayout layout;
        layout.SetAlignText2Glyph(arrange);
        layout.SetAlignment(TCTLAlignment::agCenterLeft);
        layout.SetSpacing(6);
        // Each layout gets a 240 × 40 area to the right of the rotated captions, stacked 46 px
        // apart.
        Rect area{x + 10, gy, x + 250, gy + 40};
        c.fillRect(area, RGB(236, 239, 244));
        Rect glyphRect{0, 0, 14, 14};
        c.setFont(font(13));
        c.setTextColor(kInk);
        DrawGlyphAndText(c, QStringLiteral("Glyph and text, %1").arg(QLatin1String(name)), nullptr, area,
                         &glyph, glyphRect, nullptr, clNone, layout, false, false, false,
                         tfEnabled | tfFocusBoth, 0);
        gy += 46;
    }
    // The section ends below whichever column is taller.
    return std::max(bottom, gy) + 14;
}

int drawGradients(Canvas& c, int y)
{
    y = heading(c, y, QStringLiteral("Gradients \u2014 DrawGradientSteps"));
    const char* names[] = {"gstHorizontal",      "gstVertical",        "gstSquare",     "gstElliptic",
                           "gstTopLeft",         "gstTopRight",        "gstBottomLeft", "gstBottomRight",
                           "gstTopLeftDiagonal", "gstTopRightDiagonal"};
    const int cols = 5, cellW = 180, cellH = 70, gap = 12;
    // i is cast to TCTLGradientStyle, so names[i] labels the right style only while the enum's
    // first ten values run in this order.
    for (int i = 0; i < 10; ++i) {
        TCTLGradient g;
        g.SetStyle(static_cast<TCTLGradientStyle>(i));
        g.SetColorCount(64);
        // Even styles blend two colours; odd ones use a three-colour list with two-colour mode
        // off.
        if (i % 2 == 0) {
            g.SetColor(RGB(20, 50, 130));
            g.SetEndColor(RGB(170, 210, 255));
        } else {
            g.SetTwoColors(false);
            g.SetColorList({RGB(250, 210, 80), RGB(230, 90, 60), RGB(110, 40, 120)});
        }
        const int x = kMargin + (i % cols) * (cellW + gap);
        // Rows are cellH + 28 apart to hold the 14 px name above each cell, so the second row
        // starts at y + 98.
        const int top = y + (i / cols) * (cellH + 28);
        label(c, QString::fromLatin1(names[i]), {x, top, x + cellW, top + 14});
        // The gradient's steps and palette are passed straight to DrawGradientSteps, with gfClip.
        DrawGradientSteps(c, {x, top + 16, x + cellW, top + 16 + cellH}, g.Style(), g.Steps(), g.Palette(),
                          gfClip);
    }
    return y + 2 * (cellH + 28) + 4;
}

int drawEffects(Canvas& c, int y)
{
    y = heading(c, y, QStringLiteral("Pixel effects \u2014 24-bit source"));
    // A small scene to change: a gradient with the card on it.
    QImage scene(96, 64, QImage::Format_BGR888);
    {
        // The scene is painted on a 32-bit image and then converted to 24-bit BGR for the effects.
        QImage work(96, 64, QImage::Format_RGB32);
        Canvas w(work);
        TCTLGradient g;
        g.SetStyle(TCTLGradientStyle::gstTopLeftDiagonal);
        g.SetColor(RGB(255, 200, 60));
        g.SetEndColor(RGB(40, 120, 200));
        g.SetColorCount(48);
        DrawGradientSteps(w, {0, 0, 96, 64}, g.Style(), g.Steps(), g.Palette(), 0);
        const QImage card = cardPicture();
        DrawPicture(w, {8, 6, 72, 54}, &card, {0, 0, 32, 32},
                    dpStretch | dpKeepWidth | dpKeepHeight | dpTransparent, clFuchsia);
        // The painter is ended before the conversion, so the copy holds everything drawn.
        w.painter().end();
        scene = work.convertToFormat(QImage::Format_BGR888);
    }
    const Rect all{0, 0, 96, 64};
    QImage stripes(96, 64, QImage::Format_RGB32);
    // Vertical stripes 8 px wide (x 0–7 dark, 8–15 white, and so on) serve as the second input of
    // the blend.
    for (int yy = 0; yy < 64; ++yy)
        for (int xx = 0; xx < 96; ++xx)
            stripes.setPixel(xx, yy, (xx / 8) % 2 ? qRgb(255, 255, 255) : qRgb(30, 30, 30));
    std::vector<std::pair<QString, QImage>> results;
    results.emplace_back(QStringLiteral("source"), scene);
    QImage t;
    EffectGrayscale(scene, all, t, all);
    results.emplace_back(QStringLiteral("grey"), t);
    // t is emptied before each effect so no result starts from the previous one's image; only the
    // blend is handed a prepared 96 × 64 24-bit target.
    t = QImage();
    EffectInvert(scene, all, t, all);
    results.emplace_back(QStringLiteral("invert"), t);
    t = QImage();
    EffectBrightness(scene, all, t, all, 80);
    results.emplace_back(QStringLiteral("brightness +80"), t);
    t = QImage();
    EffectFlipVertical(scene, all, t, all);
    results.emplace_back(QStringLiteral("flip"), t);
    t = QImage();
    EffectMirror(scene, all, t, all);
    results.emplace_back(QStringLiteral("mirror"), t);
    t = QImage(96, 64, QImage::Format_BGR888);
    // Blends the scene with the stripes at weight 0.6 over the whole 96 × 64 area.
    EffectBlend(scene, stripes, all, all, t, 0.6, all);
    results.emplace_back(QStringLiteral("blend 0.6"), t);
    const int gap = 22;
    for (size_t i = 0; i < results.size(); ++i) {
        // The seven results are 118 px apart, so the last one starts at x = 728.
        const int x = kMargin + static_cast<int>(i) * (96 + gap);
        label(c, results[i].first, {x - 8, y, x + 104, y + 14});
        c.bitBlt(x, y + 16, 96, 64, results[i].second, 0, 0);
        // A frame one pixel outside each 96 × 64 image.
        c.frameRect({x - 1, y + 15, x + 97, y + 81}, RGB(150, 160, 180));
    }
    return y + 16 + 64 + 14;
}

// The console's counters and centre display, then a few texts and looks,
// each shown at its size and enlarged three times.
int drawLeds(Canvas& c, int y)
{
    y = heading(c, y, QStringLiteral("LED labels"));
    // A parent that is never shown owns every label; grab renders them anyway, and they are
    // destroyed with parent when the function returns.
    QWidget parent;
    // Read after main has set its overrides, so this is the classic face colour; it becomes the
    // unlit colour of the counters and centre displays.
    const ColorRef face = GetSysColor(COLOR_BTNFACE);
    struct Shown {
        QString caption;
        TCTLLEDLabel* label;
    };
    std::vector<Shown> shown;
    // add makes an auto-sized LED label with 8 × 6 segments and the given digit count, and queues
    // it with its caption for drawing.
    const auto add = [&](const QString& caption, int digits) {
        auto* l = new TCTLLEDLabel(&parent);
        l->LED()->SetHorzsize(8);
        l->LED()->SetVertsize(6);
        l->SetAutoSize(true);
        l->SetDigits(digits);
        shown.push_back({caption, l});
        return l;
    };
    const auto counter = [&](const QString& caption, int value) {
        TCTLLEDLabel* l = add(caption, 3);
        l->SetStyle(TCTLLEDCustomLabel::lsInteger);
        l->LED()->SetInActiveColor(face);
        l->SetValue(value);
    };
    counter(QStringLiteral("cROk 7"), 7);
    // Among the 3-digit counters, -5 and 1234 show how the label takes a negative number and one
    // with more digits than it has.
    counter(QStringLiteral("cRErr -5"), -5);
    counter(QStringLiteral("cWOk 123"), 123);
    counter(QStringLiteral("cWErr 1234"), 1234);
    for (const ColorRef lit : {RGB(0, 0, 255), RGB(255, 0, 0)}) {
        TCTLLEDLabel* l =
            add(lit == RGB(0, 0, 255) ? QStringLiteral("eCentre blue") : QStringLiteral("eCentre red"), 4);
        l->SetCaption(QStringLiteral("0000"));
        l->LED()->SetActiveColor(lit);
        l->LED()->SetInActiveColor(face);
    }
    add(QStringLiteral("text"), 5)->SetCaption(QStringLiteral("Hi:+*"));
    TCTLLEDLabel* off = add(QStringLiteral("disabled"), 3);
    off->SetCaption(QStringLiteral("888"));
    // Disabled after its caption is set, to show the disabled look.
    off->setEnabled(false);

    int x = kMargin;
    for (const Shown& s : shown) {
        const QImage img = s.label->grab().toImage();
        // Each label appears at its own size, with a copy three times larger below it.
        const QImage big = img.scaled(img.size() * 3);
        label(c, s.caption, {x - 6, y, x + big.width() + 6, y + 14});
        c.bitBlt(x, y + 16, img.width(), img.height(), img, 0, 0);
        c.bitBlt(x, y + 20 + img.height(), big.width(), big.height(), big, 0, 0);
        x += big.width() + 16;
        // Once x passes 760, the next label starts a new row at kMargin, 138 px lower (16 + 26 + 4
        // + 78 + 14).
        if (x > kSheetWidth - 240) {
            x = kMargin;
            y += 16 + 26 + 4 + 78 + 14;
        }
    }
    return y + 16 + 26 + 4 + 78 + 14;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    CheckToolArguments(argc, argv, 1, "ctl_demo [out.png]");
    const QByteArray out = argc > 1 ? QByteArray(argv[1]) : QByteArray("ctl_demo.png");

    // Classic system colours, so the sheet looks the same on every desktop.
    const std::pair<int, ColorRef> classic[] = {
        {COLOR_BTNFACE, RGB(212, 208, 200)},       {COLOR_BTNSHADOW, RGB(128, 128, 128)},
        {COLOR_BTNHIGHLIGHT, RGB(255, 255, 255)},  {COLOR_3DLIGHT, RGB(228, 226, 220)},
        {COLOR_3DDKSHADOW, RGB(64, 64, 64)},       {COLOR_GRAYTEXT, RGB(128, 128, 128)},
        {COLOR_HIGHLIGHTTEXT, RGB(255, 255, 255)},
    };
    // The overrides are set before anything is drawn, so every system colour read while drawing
    // sees them.
    for (const auto& [index, colour] : classic)
        setSysColorOverride(index, colour);

    QImage sheet(kSheetWidth, kSheetHeight, QImage::Format_RGB32);
    sheet.fill(QColor(250, 251, 253));
    {
        // The canvas is scoped so it stops painting on sheet before the sheet is saved.
        Canvas c(sheet);
        c.fillRect({0, 0, kSheetWidth, 44}, kTitleBand);
        label(c, QStringLiteral("Control library \u2014 drawing sheet"), {kMargin, 0, kSheetWidth, 44},
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX, 20, clWhite);
        // Each section draws from y down and returns the y where the next one starts.
        int y = 56;
        y = drawBevels(c, y);
        y = drawShadowBevels(c, y);
        y = drawBorders(c, y);
        y = drawPictures(c, y);
        y = drawCaptions(c, y);
        y = drawRotated(c, y);
        y = drawGradients(c, y);
        y = drawEffects(c, y);
        y = drawLeds(c, y);
        // The sheet is not enlarged: the overflow is only reported, and whatever falls below the
        // bottom is lost.
        if (y > kSheetHeight)
            QTextStream(stderr) << "sheet too short by " << y - kSheetHeight << " pixels\n";
    }
    if (!SavePng("ctl_demo", sheet, out))
        return 1;
    std::printf("wrote %s\n", out.constData());
    return 0;
}
