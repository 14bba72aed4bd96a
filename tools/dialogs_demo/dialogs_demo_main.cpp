// Renders the painting controls to one PNG, offscreen:
//   QT_QPA_PLATFORM=offscreen dialogs_demo [out.png]
#include "tool_args.h"
#include "tool_output.h"

#include "dialogs/gdip_dialog_button.h"
#include "dialogs/gdip_fill.h"
#include "dialogs/gdip_progress.h"
#include "dialogs/lamp_user_led.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <functional>

using namespace dialogs;
using namespace platform::gdi;

namespace
{

// ColorRef values keep red in the low byte and blue in the high one, as a GDI colour does, so
// 0x0000FF is red and 0x800000 is navy.
constexpr ColorRef kLime = 0x00FF00;
constexpr ColorRef kRed = 0x0000FF;
constexpr ColorRef kNavy = 0x800000;
constexpr ColorRef kSky = 0xF0C080;

// Draws the text with its baseline at y, not its top, and leaves the chosen font and pen set on
// the painter for whatever draws next.
void caption(QPainter& p, int x, int y, const QString& text, int size = 9, bool bold = false)
{
    QFont f(QStringLiteral("DejaVu Sans"), size);
    f.setBold(bold);
    p.setFont(f);
    p.setPen(QColor(40, 40, 40));
    p.drawText(QPoint(x, y), text);
}

// One fill in a cell with its name under it.
void fillCell(QPainter& p, int x, int y, const QString& name, const std::function<void(TGDIPFill&)>& setUp)
{
    // Each cell gets a new fill with default settings, and setUp changes only what the cell shows,
    // so no setting carries over from one cell to the next.
    TGDIPFill f;
    setUp(f);
    {
        // The graphics wrapper lives only in this block, so it is gone before caption draws with
        // the painter directly.
        TGPGraphics g(p);
        f.Fill(g, QRectF(x, y, 130, 64));
    }
    // The 64-high cell ends 64 below y, so a baseline at y + 82 puts the name about 18 pixels
    // under it.
    caption(p, x, y + 82, name, 8);
}

// Builds a 16 by 16 green disc with a white tick for the buttons' pictures; filling with
// transparent first matters because a new QImage holds undefined pixels.
QImage pictureIcon()
{
    QImage img(16, 16, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0, 150, 0));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(1, 1, 14, 14));
    p.setPen(QPen(Qt::white, 2));
    p.drawPolyline(QPolygonF({QPointF(4.5, 8), QPointF(7, 10.5), QPointF(11.5, 5)}));
    return img;
}

} // namespace

int main(int argc, char** argv)
{
    // The application object has to exist before any QFont or text drawing is used.
    QApplication app(argc, argv);
    CheckToolArguments(argc, argv, 1, "dialogs_demo [out.png]");
    const QByteArray out = argc > 1 ? QByteArray(argv[1]) : QByteArray("dialogs_demo.png");
    // Sets the button face, shadow and highlight system colours to fixed greys before any control
    // is drawn.
    setSysColorOverride(COLOR_BTNFACE, 0xF0F0F0);
    setSysColorOverride(COLOR_BTNSHADOW, 0xA0A0A0);
    setSysColorOverride(COLOR_BTNHIGHLIGHT, 0xFFFFFF);

    // The new image holds undefined pixels, so it is filled with the same grey as the button face.
    QImage canvas(900, 680, QImage::Format_ARGB32);
    canvas.fill(QColor(0xF0, 0xF0, 0xF0));
    QPainter p(&canvas);
    p.setRenderHint(QPainter::TextAntialiasing);

    caption(p, 20, 30, QStringLiteral("Fills"), 12, true);
    // With cells 64 high and captions at +82, the first row's names sit at 127, just above the
    // second row at 145.
    const int row1 = 45, row2 = 145;
    // A backdrop under the dialog's translucent fill.
    p.fillRect(QRect(14, row1 - 6, 142, 76), QColor(0x50, 0x78, 0xB4));
    // The backdrop spans 14 to 156 across and 39 to 115 down, 6 pixels round the 130 by 64 cell,
    // so opacities of 240 and 220 out of 255 let some of its blue show through.
    fillCell(p, 20, row1, QStringLiteral("dialog: face 240..220, r5"), [](TGDIPFill& f) {
        f.SetColor(clBtnFace);
        f.SetColorTo(clBtnFace);
        f.SetOpacity(240);
        f.SetOpacityTo(220);
        f.SetRounding(5);
        f.SetBorderColor(clBlack);
    });
    // Only the border is set, so the colours and the gradient are the fill's defaults.
    fillCell(p, 170, row1, QStringLiteral("vertical, default colours"),
             [](TGDIPFill& f) { f.SetBorderColor(0x606060); });
    // The first pair of colours and the mirror pair give the two halves named in the caption.
    fillCell(p, 320, row1, QStringLiteral("mirror halves, r8"), [](TGDIPFill& f) {
        f.SetColor(0xFFF4E8);
        f.SetColorTo(0xF5D8B0);
        f.SetColorMirror(0xE8B070);
        f.SetColorMirrorTo(0xF8E0C0);
        f.SetGradientMirrorType(gtVertical);
        f.SetRounding(8);
        f.SetBorderColor(0xA06020);
    });
    fillCell(p, 470, row1, QStringLiteral("horizontal, top corners"), [](TGDIPFill& f) {
        f.SetColor(kSky);
        f.SetColorTo(kNavy);
        f.SetGradientType(gtHorizontal);
        f.SetRounding(10);
        f.SetRoundingType(rtTop);
        f.SetBorderColor(kNavy);
    });
    fillCell(p, 620, row1, QStringLiteral("radial"), [](TGDIPFill& f) {
        f.SetColor(0xC06020);
        f.SetColorTo(0xFFE0A0);
        f.SetGradientType(gtRadial);
        f.SetRounding(6);
        f.SetBorderColor(0x603010);
    });
    fillCell(p, 20, row2, QStringLiteral("hatch: diagonal cross"), [](TGDIPFill& f) {
        f.SetColor(0x808080);
        f.SetColorTo(clWhite);
        f.SetGradientType(gtHatch);
        f.SetHatchStyle(HatchStyleDiagonalCross);
        f.SetBorderColor(0x404040);
    });
    // The 6-pixel shadow fits in the 20-pixel gap between this cell, which ends at 300, and the
    // next one at 320.
    fillCell(p, 170, row2, QStringLiteral("shadow right-bottom"), [](TGDIPFill& f) {
        f.SetColor(clWhite);
        f.SetColorTo(0xE0E0E0);
        f.SetRounding(6);
        f.SetShadowOffset(6);
        f.SetBorderColor(0x808080);
    });
    fillCell(p, 320, row2, QStringLiteral("glow: gradient + radial"), [](TGDIPFill& f) {
        f.SetColor(0xE07030);
        f.SetColorTo(0x803010);
        f.SetRounding(8);
        f.SetGlow(gmRadialGradient);
        f.SetBorderColor(0x402010);
    });
    fillCell(p, 470, row2, QStringLiteral("diagonal, half opaque"), [](TGDIPFill& f) {
        f.SetColor(0x00C0FF);
        f.SetColorTo(0x0040C0);
        f.SetOpacity(128);
        f.SetOpacityTo(128);
        f.SetGradientType(gtForwardDiagonal);
        f.SetRounding(12);
        f.SetRoundingType(rtLeft);
    });
    {
        // A fill 1 pixel high draws only its border line.
        TGDIPFill f;
        // The line sits at row2 + 32 = 177, halfway down the 64-pixel band of the other row-2
        // cells.
        f.SetBorderColor(kRed);
        f.SetBorderWidth(2);
        TGPGraphics g(p);
        f.Fill(g, QRectF(620, row2 + 32, 130, 1));
    }
    caption(p, 620, row2 + 82, QStringLiteral("1 pixel high: border only"), 8);

    caption(p, 20, 275, QStringLiteral("Progress bars"), 12, true);
    // The fields follow the order of the value, maximum and minimum arguments that Draw takes.
    struct Bar {
        double value, maximum, minimum;
        const char* name;
    };
    const Bar bars[] = {{0, 100, 0, "0 of 100"},
                        {35, 100, 0, "35 of 100"},
                        {100, 100, 0, "100 of 100"},
                        {5, 5, 5, "min = max: no bar, shows the maximum"}};
    // The bars are 24 high and 36 apart, so their tops fall at 290, 326, 362 and 398.
    int y = 290;
    for (const Bar& b : bars) {
        TGDIPProgress bar;
        bar.BackGroundFill().SetColor(clWhite);
        bar.BackGroundFill().SetColorTo(0xE8E8E8);
        bar.BackGroundFill().SetBorderColor(0x808080);
        bar.ProgressFill().SetColor(0x60D060);
        bar.ProgressFill().SetColorTo(0x20A020);
        bar.SetValueVisible(true);
        bar.SetValueType(vtPercentage);
        // The font is copied into a local variable, so the white colour only takes effect once it
        // is set back.
        TGdipFont f = bar.ProgressFont();
        f.Color = clWhite;
        bar.SetProgressFont(f);
        {
            TGPGraphics g(p);
            // This argument is 0 here, while the tall bar below passes 1 and is captioned as
            // vertical.
            bar.Draw(g, QRect(20, y, 300, 24), 0, b.value, b.maximum, b.minimum);
        }
        caption(p, 335, y + 17, QString::fromLatin1(b.name), 8);
        y += 36;
    }
    {
        TGDIPProgress bar;
        bar.BackGroundFill().SetColor(clWhite);
        bar.BackGroundFill().SetColorTo(0xE8E8E8);
        bar.BackGroundFill().SetBorderColor(0x808080);
        bar.ProgressFill().SetColor(0xF08030);
        bar.ProgressFill().SetColorTo(0xC04010);
        bar.ProgressFill().SetGradientType(gtHorizontal);
        TGPGraphics g(p);
        // The bar runs from 290 down to 430, and its caption at 365 sits near its middle.
        bar.Draw(g, QRect(600, 290, 26, 140), 1, 60, 100, 0);
    }
    caption(p, 640, 365, QStringLiteral("vertical, 60 of 100"), 8);

    caption(p, 20, 460, QStringLiteral("Dialog buttons"), 12, true);
    // One button is drawn five times, so the layout is set again on each pass.
    TGDIPDialogButton button;
    TGdipFont bf;
    bf.Font = QFont(QStringLiteral("Tahoma"), 9);
    button.SetFont(bf);
    TGDIPPicture icon;
    icon.AssignImage(pictureIcon());
    struct Btn {
        const char* text;
        bool down, border;
        TGDIPPicture* picture;
        TGDIPButtonLayout layout;
        const char* name;
    };
    const Btn buttons[] = {{"&Oui", false, true, nullptr, blPictureLeft, "up"},
                           {"&Non", true, true, nullptr, blPictureLeft, "down"},
                           {"Annuler", false, false, nullptr, blPictureLeft, "no border"},
                           {"Valider", false, true, &icon, blPictureLeft, "picture left"},
                           {"Valider", false, true, &icon, blPictureRight, "picture right"}};
    // The buttons are 100 wide and 120 apart, so the fifth starts at 500 and ends at 600.
    int x = 20;
    for (const Btn& b : buttons) {
        button.SetLayout(b.layout);
        TDialogButtonLook look;
        look.faceColor = clBtnFace;
        look.down = b.down;
        look.withBorder = b.border;
        {
            TGPGraphics g(p);
            // An entry with a null picture draws text only.
            button.Draw(g, QString::fromLatin1(b.text), x, 475, 100, 28, look, b.picture);
        }
        caption(p, x, 522, QString::fromLatin1(b.name), 8);
        x += 120;
    }

    caption(p, 20, 565, QStringLiteral("Lamps at 8x: play-list \"Read\" and \"Write\", then both active"), 12,
            true);
    x = 20;
    for (const auto& [colour, active] :
         {std::pair{kLime, false}, std::pair{kRed, false}, std::pair{kLime, true}, std::pair{kRed, true}}) {
        TLampUserLed lamp;
        SetPlayListLampLook(lamp, colour);
        if (active) {
            // An active lamp gets lighter and darker shades of its own colour, chosen by comparing
            // it with kLime.
            lamp.PaletteEx().SetHigh1(colour == kLime ? ColorRef(0x80FF80) : ColorRef(0x8080FF));
            lamp.PaletteEx().SetHigh2(colour == kLime ? ColorRef(0x008000) : ColorRef(0x000080));
            lamp.SetActive(true);
        }
        // Saving and restoring keeps the 8x scale and the offset from affecting the next lamp,
        // which starts 200 pixels further right.
        p.save();
        p.translate(x, 580);
        p.scale(8, 8);
        lamp.Paint(p);
        p.restore();
        x += 200;
    }

    // Painting is ended so the canvas is complete before it is written to the file.
    p.end();
    // The tool exits with 1 when saving fails, and on success prints the output path.
    if (!SavePng("dialogs_demo", canvas, out))
        return 1;
    std::printf("%s\n", out.constData());
    return 0;
}
