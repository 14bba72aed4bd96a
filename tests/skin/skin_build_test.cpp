/*
 * Tests turning an INI skin description plus BMP images into a TSkinModel, then checking colours,
 * caption buttons, elements and frame counts. The build helper encodes each image as BMP bytes and
 * stores them with the description, named test.ini, in a container. It packs that into a skin
 * file, loads it through TSkinReader, parses the same text with TQuickIni, and hands both to
 * BuildSkin. Loading and building are each expected to succeed. The tests read model fields only,
 * so they check defaults, clamping, fallbacks and derived sizes rather than drawing.
 */
#include "skin/img_util.h"
#include "skin/quick_ini.h"
#include "skin/skin_build.h"
#include "skin/skin_reader.h"
#include "skinpack/container_writer.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

using platform::gdi::ColorRef;
using platform::gdi::RGB;
using skin::TSkinModel;

namespace
{

// Encodes an image as a BMP file held in memory. Converting to RGB888 first drops any alpha
// channel, so every stored pixel is opaque.
QByteArray bmp(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.convertToFormat(QImage::Format_RGB888).save(&buffer, "BMP");
    return bytes;
}

// Solid test image. The default colour (90, 100, 110) is what FrameColor is later expected to hold
// when this image is the top border.
QImage filled(int w, int h, QColor c = QColor(90, 100, 110))
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(c);
    return image;
}

// Builds a model from a description and its bitmaps.
std::unique_ptr<TSkinModel> build(const char* ini, const QList<QPair<QString, QImage>>& images = {})
{
    // Images come first and the description is appended last. Each image is stored under the name
    // a description key refers to.
    QList<skinpack::SkinEntry> entries;
    for (const auto& [name, image] : images)
        entries.append({name, bmp(image)});
    entries.append({QStringLiteral("test.ini"), QByteArray(ini)});
    skin::TSkinReader reader;
    // EXPECT_TRUE rather than ASSERT lets the helper still return a model, so a failed load also
    // shows up in the field checks that follow.
    EXPECT_TRUE(reader.LoadFromStream(skinpack::PackSkinFile(skinpack::WriteContainer(entries).value())));
    // The description is parsed a second time from the raw text. BuildSkin takes the parsed INI
    // and the reader, which supplies the images, as separate inputs.
    skin::TQuickIni description;
    description.LoadFromBytes(QByteArray(ini));
    auto model = std::make_unique<TSkinModel>();
    EXPECT_TRUE(skin::BuildSkin(*model, description, reader));
    return model;
}

} // namespace

TEST(SkinDescription, ColourTriples)
{
    struct Case {
        const char* text;
        ColorRef want;
    };
    // Expected values keep red in the lowest byte: "255 128 64" gives 0x4080FF. Each channel wraps
    // modulo 256, so 256, 257 and 511 become 0, 1 and 255. Commas and surrounding spaces are
    // accepted as separators.
    const Case cases[] = {
        {"255 128 64", 0x4080FF},
        {"224 223 227", 0xE3DFE0},
        {"1,2,3", RGB(1, 2, 3)},
        {"  7 8 9  ", RGB(7, 8, 9)},
        {"12 34", 12},             // a last number counts only as the third
        {"1 2 3 4", RGB(1, 2, 3)}, // later numbers are ignored
        {"", 0},
        {"abc", 0},
        {"256 257 511", RGB(0, 1, 255)},
        // Digit runs far beyond 32 bits wrap as the 8-bit value they stand for.
        {"99999999999999999999 1 2", RGB(255, 1, 2)},
        {"4294967296 4294967297 4294967551", RGB(0, 1, 255)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(skin::ParseColorTriple(QString::fromLatin1(c.text)), c.want) << c.text;
    // An empty string returns the caller's default, but non-empty text that does not parse yields
    // 0, not the default.
    EXPECT_EQ(skin::ReadColorValue(QString(), 0x123456), 0x123456u);
    EXPECT_EQ(skin::ReadColorValue(QStringLiteral("x"), 0x123456), 0u);
}

TEST(SkinDescription, ColourTable)
{
    // [COLOUR.A] and [Colours2] each add one entry to SectionColors. The second [COLOURS] adds
    // none, and its 9 9 9 does not replace the [Colours] values.
    const auto m = build("[Colours]\nButtonFace=224 223 227\nButtonText=1 2 3\n"
                         "[COLOUR.A]\ncolor=10 20 30\n[Colours2]\n[COLOURS]\ncolor=9 9 9\n"
                         "[Customcolors]\nColor3=4 5 6\n");
    EXPECT_EQ(m->Colors[skin::scButtonFace], 0xE3DFE0u);
    EXPECT_TRUE(m->ColorGiven[skin::scButtonFace]);
    // Menubar inherits ButtonFace's value, but ColorGiven stays false. This lets an inherited
    // colour be told apart from one the skin sets itself.
    EXPECT_EQ(m->Colors[skin::scMenubar], 0xE3DFE0u) << "Menubar defaults to the face colour";
    EXPECT_FALSE(m->ColorGiven[skin::scMenubar]);
    EXPECT_EQ(m->Colors[skin::scWindowText], platform::gdi::clWindowText);
    EXPECT_EQ(m->Colors[skin::scButtonlight], platform::gdi::clBtnHighlight);
    EXPECT_EQ(m->Colors[skin::scButtonText], RGB(1, 2, 3));
    // "Colours2" begins with COLOUR and is not COLOURS: its colour is the default.
    EXPECT_EQ(m->SectionColors, (QList<ColorRef>{RGB(10, 20, 30), platform::gdi::clWindowText}));
    // Color3 in [Customcolors] fills slot 3. Slots the skin leaves out stay white.
    EXPECT_EQ(m->CustomColors[3], RGB(4, 5, 6));
    EXPECT_EQ(m->CustomColors[0], platform::gdi::clWhite);

    // An explicit Menubar replaces the face-colour fallback; commas work here too.
    const auto bar = build("[Colours]\nButtonFace=224 223 227\nMenubar=1,2,3\n");
    EXPECT_EQ(bar->Colors[skin::scMenubar], RGB(1, 2, 3));
    // Without [Colours] everything takes its default.
    const auto none = build("");
    EXPECT_EQ(none->Colors, skin::DefaultSkinColors());
}

TEST(SkinDescription, CaptionButtons)
{
    // Only sections like Button1, ButtonHidden or ButtonClose become caption buttons. [Buttons],
    // [BUTTON.RADIO], plain [Button] and [NotAButton] do not. Action=-1 drops a button unless
    // Visibility is present, as in ButtonKept.
    const auto m =
        build("[Button1]\nAction=1\nVisibility=2\nXcoord=40\nYcoord=5\nButtonImage=wide.bmp\n"
              "[ButtonHidden]\nAction=-1\n"
              "[ButtonKept]\nAction=-1\nVisibility=0\n"
              "[Button4]\nAction=4\nButtonImage=three.bmp\n"
              "[Button3]\nAction=3\nframe=2\nButtonImage=three.bmp\n"
              "[Buttons]\n[BUTTON.RADIO]\n[Button]\n[NotAButton]\nAction=1\n"
              "[MDICONTROLS]\nImage=mdi.bmp\n",
              {{"wide.bmp", filled(140, 20)}, {"three.bmp", filled(60, 20)}, {"mdi.bmp", filled(120, 9)}});
    // Four buttons come from Button sections, and [MDICONTROLS] adds three more after them.
    ASSERT_EQ(m->CaptionButtons.size(), 4u + 3u);
    const auto& b = m->CaptionButtons;
    // Names are stored upper-cased. Buttons keep the order of their sections, with ButtonHidden
    // removed.
    EXPECT_EQ(b[0]->Name, "BUTTON1");
    EXPECT_EQ(b[0]->Frame, 6) << "140 x 20 without a frame key";
    EXPECT_EQ(b[1]->Name, "BUTTONKEPT");
    EXPECT_EQ(b[1]->Visibility1, -1);
    EXPECT_EQ(b[1]->Frame, 6);
    EXPECT_EQ(b[1]->CombineOp, -1);
    EXPECT_EQ(b[2]->Frame, 3) << "60 x 20 without a frame key";
    // Button4 gives no coordinates, yet it ends up at Button1's (40, 5), the place of the Action 1
    // button.
    EXPECT_EQ(QPoint(b[2]->Xcoord, b[2]->Ycoord), QPoint(40, 5))
        << "Action 4 takes the maximise button's place";
    EXPECT_EQ(b[3]->Frame, 2);
    EXPECT_TRUE(b[3]->Bitmap.isNull()) << "Action 3 keeps no image";
    // The 120 x 9 MDI image is cut into three 40 x 9 images with Actions 7, 8 and 9. They are
    // placed right to left at x 42, 28 and 14, and each has Align 100 and Frame 4.
    for (int i = 0; i < 3; ++i) {
        const auto& child = b[4 + static_cast<size_t>(i)];
        EXPECT_EQ(child->Action, 7 + i);
        EXPECT_EQ(child->Frame, 4);
        EXPECT_EQ(child->Align, 100);
        EXPECT_EQ(child->Bitmap.size(), QSize(40, 9));
        EXPECT_EQ(child->Xcoord, 14 * (3 - i));
    }
}

TEST(SkinDescription, ElementsAndTheirFrameCounts)
{
    const auto m =
        build("[Tab.Pane]\nImage=e.bmp\nLeftWidth=9\nTopHeight=3\nRightWidth=5\nBottomHeight=4\n"
              "[MenuItem]\nImage=e.bmp\nFrame=2\nTile=3\n"
              "[Progress]\nBitmap=e.bmp\nStyle=1\nTile=3\n"
              "[Headerbar]\nImage=e.bmp\n"
              "[GroupBox]\nImage=e.bmp\nBackgroundAlignment=2\n"
              "[Tabs]\nImage=e.bmp\nBorder=e.bmp\n"
              "[Scrollbar]\nImage=CAPS.BMP\n"
              "[StatusBarEdges]\nImage=\n"
              "[Buttons]\nBitmap=e.bmp\nCheckButton=check.bmp\nRadioButton=radio.bmp\nNormalColour2=1 1 1\n"
              "[Personality]\nTop=e.bmp\nTopTopHeight=30\nTopFrame=2\nTopStretch=4\n"
              "TextShift=26\nActiveTextR=255\nActiveTextG=0\nActiveTextB=10\nInActiveTextR=1\n",
              {{"e.bmp", filled(40, 20)},
               {"CAPS.BMP", filled(40, 20)},
               {"check.bmp", filled(208, 16)},
               {"radio.bmp", filled(26, 13)}});
    ASSERT_TRUE(m->TabPane);
    // The margins are not the raw keys. LeftWidth 9 and RightWidth 5 both come back as 4, while
    // top 3 and bottom 4 are kept.
    EXPECT_EQ(m->TabPane->margins(), (platform::gdi::Rect{4, 3, 4, 4}));
    ASSERT_TRUE(m->MenuItem);
    EXPECT_EQ(m->MenuItem->Frame, 5) << "the element's own count wins";
    // Tile=3 is not kept for MenuItem, which reads 0. Progress, given the same key, reads 1.
    EXPECT_EQ(m->MenuItem->Tile, 0);
    ASSERT_TRUE(m->Progress);
    EXPECT_EQ(m->Progress->Frame, 1);
    EXPECT_EQ(m->Progress->Tile, 1);
    EXPECT_EQ(m->Headerbar->Frame, 5);
    EXPECT_EQ(m->GroupBox->BackgroundAlignment, 2);
    // The Border key of [Tabs] fills ExtraBitmap.
    EXPECT_FALSE(m->Tabs->ExtraBitmap.isNull());
    ASSERT_TRUE(m->Scrollbar);
    EXPECT_TRUE(m->Scrollbar->Bitmap.isNull()) << "only .bmp in lower case names a bitmap";
    EXPECT_FALSE(m->StatusBarEdges) << "an empty Image leaves the element out";
    EXPECT_EQ(m->Buttons.CheckButtonFrame, 13);
    EXPECT_EQ(m->Buttons.RadioButtonFrame, 4);
    EXPECT_TRUE(m->Buttons.HasNormalColour2);
    EXPECT_FALSE(m->Buttons.HasPressedColour2);
    // TopTopHeight lands in Top.LeftWidth, and TopStretch=4 becomes Tile 1. Left, given no keys,
    // gets one frame.
    EXPECT_EQ(m->Top.LeftWidth, 30);
    EXPECT_EQ(m->Top.Frame, 2);
    EXPECT_EQ(m->Top.Tile, 1);
    EXPECT_EQ(m->Left.Frame, 1);
    // TextShift feeds Title.LeftWidth. FontHeight is 14 although no key sets it.
    EXPECT_EQ(m->Title.LeftWidth, 26);
    EXPECT_EQ(m->Title.FontHeight, 14);
    EXPECT_EQ(m->Title.ActiveText, RGB(255, 0, 10));
    EXPECT_EQ(m->Title.InActiveText, platform::gdi::clNone) << "needs all three channels";
    // No [Track] or [TRACKVERT]: the program's own channels.
    ASSERT_TRUE(m->Track && m->TrackVert);
    EXPECT_EQ(m->Track->Bitmap.size(), QSize(16, 4));
    EXPECT_EQ(m->TrackVert->Bitmap.size(), QSize(4, 16));
    EXPECT_EQ(m->Track->margins(), (platform::gdi::Rect{3, 3, 3, 3}));
    EXPECT_EQ(m->Track->Frame, 1);
    // Toolbar gradient and the colour sampled from the top border.
    ASSERT_TRUE(m->Toolbar);
    EXPECT_EQ(m->Toolbar->Bitmap.size(), QSize(10, 40));
    EXPECT_EQ(m->FrameColor, RGB(90, 100, 110));
}

TEST(SkinDescription, FrameCountsAreAtLeastOne)
{
    // Zero and negative counts in every spelling (Frame, FrameCount, CheckButtonFrame, frame,
    // TopFrame) are each raised to 1.
    const auto m = build("[Progress.Chunk]\nImage=e.bmp\nFrame=0\n"
                         "[Track]\nImage=e.bmp\nFrame=-2\n"
                         "[HorzScrollThumb]\nImage=e.bmp\nFrameCount=0\n"
                         "[VertScrollThumb]\nImage=e.bmp\nFrameCount=-7\n"
                         "[Buttons]\nCheckButtonFrame=-3\nRadioButtonFrame=-1\n"
                         "[ButtonClose]\nAction=0\nframe=-5\n"
                         "[Personality]\nTop=e.bmp\nTopFrame=0\nLeftFrame=-1\n",
                         {{"e.bmp", filled(40, 20)}});
    EXPECT_EQ(m->ProgressChunk->Frame, 1);
    EXPECT_EQ(m->Track->Frame, 1);
    EXPECT_EQ(m->HorzScrollThumb->Frame, 1);
    EXPECT_EQ(m->VertScrollThumb->Frame, 1);
    EXPECT_EQ(m->Buttons.CheckButtonFrame, 1);
    EXPECT_EQ(m->Buttons.RadioButtonFrame, 1);
    EXPECT_EQ(m->CaptionButtons.front()->Frame, 1);
    EXPECT_EQ(m->Top.Frame, 1);
    EXPECT_EQ(m->Left.Frame, 1);
    // Defaults when the keys are absent.
    const auto d = build("[HorzScrollThumb]\nImage=e.bmp\n", {{"e.bmp", filled(40, 20)}});
    EXPECT_EQ(d->HorzScrollThumb->Frame, 3);
}

TEST(SkinDescription, ComboImages)
{
    QImage button = filled(60, 21, QColor(40, 60, 80));
    // The top-left pixel is set to the magenta key so the tests can see what replaces it.
    button.setPixel(0, 0, qRgb(255, 0, 255));
    const auto arrowOnly =
        build("[Colours]\nButtonFace=1 2 3\n[ComboButton]\nImage=b.bmp\n", {{"b.bmp", button}});
    ASSERT_TRUE(arrowOnly->ComboxArrow);
    EXPECT_EQ(arrowOnly->ComboxArrow->Frame, 4);
    // With no SunkEdge, the arrow keeps 4 frames and its keyed pixel is filled with ButtonFace,
    // (1, 2, 3).
    EXPECT_EQ(arrowOnly->ComboxArrow->Bitmap.pixel(0, 0), qRgb(1, 2, 3)) << "magenta becomes the face colour";
    QImage mirrored = button;
    skin::MirrorBitmap(mirrored);
    // ComboButton's ExtraBitmap holds the source image mirrored.
    EXPECT_EQ(arrowOnly->ComboButton->ExtraBitmap, mirrored);

    const auto composed = build("[SunkEdge]\nImage=s.bmp\nTopHeight=2\nBottomHeight=3\n"
                                "[ComboButton]\nImage=b.bmp\n",
                                {{"b.bmp", button}, {"s.bmp", filled(40, 21, QColor(200, 200, 200))}});
    // The sunken frame and the combo strip both use the arrow width plus 2 as a right inset, and
    // the margins below add 2 more.
    const int b = skin::ComboArrowWidth() + 2;
    ASSERT_TRUE(composed->SunkEdge && composed->ComboButton);
    EXPECT_EQ(composed->ComboButton->Style, 2);
    EXPECT_EQ(composed->ComboButton->Bitmap.size(), QSize(200, 21));
    EXPECT_EQ(composed->ComboButton->margins(), (platform::gdi::Rect{2, 2, b + 2, 3}));
    // The sunken edge's left and right widths are the combo margins swapped, since the edge is the
    // mirror of the composed strip.
    EXPECT_EQ(composed->SunkEdge->LeftWidth, b + 2);
    EXPECT_EQ(composed->SunkEdge->RightWidth, 2);
    QImage back = composed->SunkEdge->Bitmap;
    skin::MirrorBitmap(back);
    EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32),
              composed->ComboButton->Bitmap.convertToFormat(QImage::Format_RGB32));
    // The cell's text area is keyed out, its edge is the sunken frame's.
    const QImage& strip = composed->ComboButton->Bitmap;
    // Sampled at (10, 10), (0, 0) and (49, 10), the first cell gives the key colour, the sunken
    // grey and the button colour.
    EXPECT_EQ(strip.pixel(10, 10) & 0xFFFFFF, 0xFF00FFu);
    EXPECT_EQ(strip.pixel(0, 0) & 0xFFFFFF, qRgb(200, 200, 200) & 0xFFFFFF);
    EXPECT_EQ(strip.pixel(49, 10) & 0xFFFFFF, qRgb(40, 60, 80) & 0xFFFFFF);
    // With SunkEdge present, the arrow becomes its own 68 x 17 image, still in 4 frames.
    EXPECT_EQ(composed->ComboxArrow->Bitmap.size(), QSize(68, 17));
    EXPECT_EQ(composed->ComboxArrow->Frame, 4);

    // SunkEdge without ComboButton: nothing composed, an empty arrow.
    const auto sunkOnly = build("[SunkEdge]\nImage=s.bmp\n", {{"s.bmp", filled(40, 21)}});
    // A lone SunkEdge keeps its source size. ComboxArrow still exists but holds a null bitmap.
    EXPECT_EQ(sunkOnly->SunkEdge->Bitmap.size(), QSize(40, 21));
    ASSERT_TRUE(sunkOnly->ComboxArrow);
    EXPECT_TRUE(sunkOnly->ComboxArrow->Bitmap.isNull());
}
