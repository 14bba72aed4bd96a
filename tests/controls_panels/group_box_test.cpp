// Panels and the group box: caption and frame rectangles on the four edges,
// caption rotation, the frame of an empty caption, the bevel panel's
// client edge and frame, and the parent panel's background bitmap.
#include "controls/ctl_image_list.h"
#include "controls/ctl_panel.h"

#include "../controls_gfx/pixel_probe.h"
#include "test_time.h"

#include <QFontDatabase>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace platform::gdi;
using pixel_probe::at;
using G = TCTLGroupCaptionAlign;

namespace
{

// These subclasses only inherit the base constructors, so the custom bases can be built directly
// in tests.
class GroupBox : public TCTLCustomGroupBox
{
public:
    using TCTLCustomGroupBox::TCTLCustomGroupBox;
};

class BevelPanel : public TCTLCustomBevelPanel
{
public:
    using TCTLCustomBevelPanel::TCTLCustomBevelPanel;
};

class ParentPanel : public TCTLCustomParentPanel
{
public:
    using TCTLCustomParentPanel::TCTLCustomParentPanel;
};

// An image list of one 8 x 8 picture.
void AddPicture(TCTLImageList& list, const QImage& pic)
{
    // The item is sized 8 x 8 before the picture is added as its strip.
    auto* item = list.Item(list.AddItem());
    item->SetWidth(8);
    item->SetHeight(8);
    item->AddStrip(pic);
}

} // namespace

TEST(GroupBox, CaptionAreaAndFrameByCaptionPosition)
{
    // A 185 x 105 box, caption 16 high, offset 8: the caption band takes its
    // edge, the frame starts half-way through it.
    const struct {
        G align;
        Rect caption;
        Rect frame;
    } cases[] = {
        {G::gcaTopLeft, {8, 0, 185, 16}, {0, 7, 185, 105}},
        {G::gcaTopCenter, {0, 0, 185, 16}, {0, 7, 185, 105}},
        {G::gcaTopRight, {0, 0, 177, 16}, {0, 7, 185, 105}},
        {G::gcaLeftBottom, {0, 0, 16, 97}, {7, 0, 185, 105}},
        {G::gcaLeftCenter, {0, 0, 16, 105}, {7, 0, 185, 105}},
        {G::gcaLeftTop, {0, 8, 16, 105}, {7, 0, 185, 105}},
        {G::gcaBottomLeft, {8, 89, 185, 105}, {0, 0, 185, 98}},
        {G::gcaBottomCenter, {0, 89, 185, 105}, {0, 0, 185, 98}},
        {G::gcaBottomRight, {0, 89, 177, 105}, {0, 0, 185, 98}},
        {G::gcaRightTop, {169, 10, 185, 105}, {0, 0, 178, 105}},
        {G::gcaRightCenter, {169, 2, 185, 105}, {0, 0, 178, 105}},
        {G::gcaRightBottom, {169, 2, 185, 97}, {0, 0, 178, 105}},
    };
    for (const auto& c : cases) {
        const TCTLGroupBoxRects r = GroupBoxRects(c.align, 185, 105, 16, 8);
        EXPECT_EQ(r.caption, c.caption) << static_cast<int>(c.align);
        EXPECT_EQ(r.frame, c.frame) << static_cast<int>(c.align);
    }
}

TEST(GroupBox, CaptionSitsInItsAreaByPosition)
{
    // Top and bottom captions keep their end. Left and right ones map to the corner at the same
    // end, e.g. left-top to top-left and right-bottom to bottom-right.
    const std::pair<G, TCTLAlignment> cases[] = {
        {G::gcaTopLeft, TCTLAlignment::agTopLeft},
        {G::gcaLeftTop, TCTLAlignment::agTopLeft},
        {G::gcaTopCenter, TCTLAlignment::agTopCenter},
        {G::gcaTopRight, TCTLAlignment::agTopRight},
        {G::gcaRightTop, TCTLAlignment::agTopRight},
        {G::gcaLeftBottom, TCTLAlignment::agBottomLeft},
        {G::gcaBottomLeft, TCTLAlignment::agBottomLeft},
        {G::gcaLeftCenter, TCTLAlignment::agCenterLeft},
        {G::gcaBottomCenter, TCTLAlignment::agBottomCenter},
        {G::gcaBottomRight, TCTLAlignment::agBottomRight},
        {G::gcaRightBottom, TCTLAlignment::agBottomRight},
        {G::gcaRightCenter, TCTLAlignment::agCenterRight},
    };
    for (const auto& [align, placement] : cases)
        EXPECT_EQ(GroupCaptionPlacement(align), placement) << static_cast<int>(align);
}

TEST(GroupBox, DefaultsAndFrameExtent)
{
    GroupBox g;
    EXPECT_EQ(g.size(), QSize(185, 105));
    EXPECT_EQ(g.Bevel()->Mode(), TCTLBevelMode::bmWindows);
    EXPECT_FALSE(g.Bevel()->WindowSupports());
    EXPECT_EQ(g.Bevel()->Extent(), 2);
    // bmWindows with no window support leaves no client edge, so the extent-2 frame is drawn by
    // the box.
    EXPECT_EQ(g.WindowBorderWidth(), 0); // no client edge: the box draws its frame
    EXPECT_TRUE(g.ParentColor());
    EXPECT_EQ(g.CaptionOffset(), 8);
    EXPECT_TRUE(g.IsThemable());
    EXPECT_FALSE(g.IsThemed());
}

TEST(GroupBox, EmptyOrBlankCaptionFramesTheWholeClientArea)
{
    for (const QString& caption : {QString(), QStringLiteral("   ")}) {
        GroupBox g;
        g.SetCaption(caption);
        const QImage img = g.Render();
        // lsFrameInset: a sunken line with a light one inside, on every side.
        EXPECT_EQ(at(img, 0, 0), ColorToRGB(clBtnShadow));
        EXPECT_EQ(at(img, 1, 1), ColorToRGB(clBtnHighlight));
        EXPECT_EQ(at(img, 184, 104), ColorToRGB(clBtnHighlight));
        EXPECT_EQ(at(img, 90, 0), ColorToRGB(clBtnShadow));
        EXPECT_EQ(g.CaptionTextRect(), Rect{});
    }
}

TEST(GroupBox, CaptionBreaksTheTopFrameLine)
{
    GroupBox g;
    g.SetCaption(QStringLiteral("Type de cartes"));
    const QImage img = g.Render();
    const int h = g.CaptionHeight();
    // The top frame line runs through the middle of the caption band. With h = 16 it is row 7, the
    // frame top in the rect table.
    const int line = h / 2 - 1;
    const Rect text = g.CaptionTextRect();
    EXPECT_EQ(text.left, 8);
    EXPECT_EQ(text.top, 0);
    // The frame line runs left of the caption, not through it.
    EXPECT_EQ(at(img, 3, line), ColorToRGB(clBtnShadow));
    EXPECT_NE(at(img, text.left + 1, line), ColorToRGB(clBtnShadow));
    // The line starts again two pixels past the caption text.
    EXPECT_EQ(at(img, text.right + 2, line), ColorToRGB(clBtnShadow));
    // Nothing of the frame above its line.
    EXPECT_EQ(at(img, 3, line - 1), ColorToRGB(clBtnFace));
}

TEST(GroupBox, SideCaptionsTurnAndNonScalableFontsBecomeArial)
{
    GroupBox g;
    g.SetCaption(QStringLiteral("Caption"));
    const std::pair<G, int> cases[] = {
        {G::gcaLeftCenter, 90}, {G::gcaRightTop, 270}, {G::gcaBottomLeft, 0}, {G::gcaTopLeft, 0}};
    for (const auto& [align, angle] : cases) {
        g.SetAlignment(align);
        EXPECT_EQ(g.CaptionEffect()->Angle(), angle) << static_cast<int>(align);
    }
    g.SetAlignment(G::gcaLeftCenter);
    // A turned caption is taller than wide.
    const Rect r = g.CaptionTextRect();
    EXPECT_GT(r.height(), r.width());
    // The turned text fits across the band plus two pixels.
    EXPECT_LE(r.right, g.CaptionHeight() + 2);

    // A bitmap font cannot turn: the caption takes "Arial".
    const QStringList families = QFontDatabase::families();
    // This uses the first non-scalable family found; the check is skipped when the system has
    // none.
    for (const QString& family : families)
        if (!QFontDatabase::isScalable(family)) {
            // The font is set while the caption is flat, then the turn to the left side forces the
            // replacement.
            g.SetAlignment(G::gcaTopLeft);
            g.SetCaptionFont(QFont(family));
            g.SetAlignment(G::gcaLeftTop);
            EXPECT_EQ(g.CaptionFont().family(), QStringLiteral("Arial"));
            break;
        }
}

TEST(GroupBox, CaptionFollowsTheParentFontUntilGivenItsOwn)
{
    QWidget form;
    auto* g = new GroupBox(&form);
    QFont big = form.font();
    big.setPixelSize(30);
    form.setFont(big);
    EXPECT_EQ(g->CaptionFont().pixelSize(), 30);
    EXPECT_TRUE(g->CaptionParentFont());
    const int tall = g->CaptionHeight();

    QFont small = big;
    small.setPixelSize(9);
    g->SetCaptionFont(small);
    // Giving the caption its own font stops it following the parent.
    EXPECT_FALSE(g->CaptionParentFont());
    // The caption height waits for the next metrics update.
    EXPECT_EQ(g->CaptionHeight(), tall);
    g->UpdateCaptionMetrics();
    EXPECT_LT(g->CaptionHeight(), tall);
    form.setFont(big);
    // A later change to the parent's font does not override the caption's own font.
    EXPECT_EQ(g->CaptionFont().pixelSize(), 9);
}

TEST(GroupBox, ChildrenAreAlignedBelowTheCaptionBand)
{
    GroupBox g;
    g.SetCaption(QStringLiteral("Configuration"));
    const QMargins m = g.contentsMargins();
    // The margin on the caption's side equals the band. The other sides keep the frame extent of
    // 2, and a bottom caption moves the band to the bottom margin.
    EXPECT_EQ(m.top(), g.CaptionHeight());
    EXPECT_EQ(m.left(), 2);
    g.SetAlignment(G::gcaBottomLeft);
    EXPECT_EQ(g.contentsMargins().bottom(), g.CaptionHeight());
    EXPECT_EQ(g.contentsMargins().top(), 2);
}

// The caption band is taken from its side whatever the caption says: a
// child laid out in the box starts below (beside) it, as the screen shows.
TEST(GroupBox, CaptionBandIsTakenWhateverTheText)
{
    const QColor green(20, 200, 40);
    const G aligns[] = {G::gcaTopLeft, G::gcaLeftCenter, G::gcaBottomRight, G::gcaRightTop};
    for (const QString& caption : {QString(), QStringLiteral("   "), QStringLiteral("Configuration")})
        for (const G align : aligns) {
            SCOPED_TRACE(testing::Message()
                         << '"' << caption.toStdString() << "\" " << static_cast<int>(align));
            QWidget form;
            form.resize(240, 160);
            auto* g = new GroupBox(&form);
            g->setGeometry(10, 10, 185, 105);
            g->SetAlignment(align);
            g->SetCaption(caption);
            auto* layout = new QVBoxLayout(g);
            layout->setContentsMargins(0, 0, 0, 0);
            auto* child = new QWidget;
            child->setAutoFillBackground(true);
            QPalette pal = child->palette();
            pal.setColor(QPalette::Window, green);
            child->setPalette(pal);
            layout->addWidget(child);
            form.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
            const int h = g->CaptionHeight();
            ASSERT_GT(h, 4);
            const int side = CaptionSide(align);
            const QMargins m = g->contentsMargins();
            // CaptionSide gives 0 top, 1 left, 2 bottom, 3 right. The band is read from the margin
            // on that side.
            const int band = side == 0 ? m.top() : side == 1 ? m.left() : side == 2 ? m.bottom() : m.right();
            EXPECT_EQ(band, h);
            // Just inside the band and just past it, half-way along the side.
            const QRect box = g->geometry();
            const QPoint mid = box.center();
            const QPoint inBand = side == 0   ? QPoint(mid.x(), box.top() + h - 1)
                                  : side == 1 ? QPoint(box.left() + h - 1, mid.y())
                                  : side == 2 ? QPoint(mid.x(), box.bottom() - h + 1)
                                              : QPoint(box.right() - h + 1, mid.y());
            const QPoint past = side == 0   ? inBand + QPoint(0, 1)
                                : side == 1 ? inBand + QPoint(1, 0)
                                : side == 2 ? inBand - QPoint(0, 1)
                                            : inBand - QPoint(1, 0);
            // The screen grab polls until the window is composed. The green child must appear one
            // pixel past the band but not inside it, whether the caption is empty, blank or text.
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    const QImage shown = form.screen()->grabWindow(form.winId()).toImage();
                    return shown.pixelColor(past) == green && shown.pixelColor(inBand) != green;
                },
                TestMs(5000)));
        }
}

TEST(BevelPanel, WindowsModeUsesTheWindowsClientEdge)
{
    BevelPanel p;
    p.resize(50, 30);
    EXPECT_EQ(p.WindowBorderWidth(), 0);
    p.Bevel()->SetMode(TCTLBevelMode::bmWindows);
    // In bmWindows mode the bevel draws nothing, and a 2-pixel window client edge takes its place.
    // ClientRect is 2..48 x 2..28 and the margins are 2.
    EXPECT_EQ(p.Bevel()->Extent(), 0);
    EXPECT_EQ(p.WindowBorderWidth(), 2);
    EXPECT_EQ(p.ClientRect(), (Rect{2, 2, 48, 28}));
    EXPECT_EQ(p.contentsMargins(), QMargins(2, 2, 2, 2));
    // Without Ctl3D the edge is one pixel in the window frame colour.
    p.SetCtl3D(false);
    EXPECT_EQ(p.WindowBorderWidth(), 1);
    const QImage img = p.Render();
    EXPECT_EQ(at(img, 0, 0), ColorToRGB(sysColorRef(COLOR_WINDOWFRAME)));
}

TEST(BevelPanel, CustomBevelFramesTheClientAreaAndPlacesChildrenInside)
{
    BevelPanel p;
    p.resize(40, 30);
    p.Bevel()->SetStyleOuter(TCTLBevelStyle::bvRaised);
    p.Bevel()->SetWidthOuter(2);
    // A 2-pixel raised outer bevel sets the extent and margins to 2. Highlight is at the top-left,
    // shadow at the bottom-right and face inside.
    EXPECT_EQ(p.Bevel()->Extent(), 2);
    EXPECT_EQ(p.contentsMargins(), QMargins(2, 2, 2, 2));
    EXPECT_FALSE(p.ShowDesignFrame());
    const QImage img = p.Render();
    EXPECT_EQ(at(img, 0, 0), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(at(img, 39, 29), ColorToRGB(clBtnShadow));
    EXPECT_EQ(at(img, 20, 15), ColorToRGB(clBtnFace));
}

TEST(ParentPanel, OffersItsPictureAsTheChildrensBackground)
{
    TCTLImageList list;
    QImage pic(8, 8, QImage::Format_RGB32);
    pic.fill(Qt::red);
    AddPicture(list, pic);

    QWidget form;
    // The form owns the panel, so the panel is reached through a reference to the heap object.
    auto& p = *new ParentPanel(&form);
    p.resize(40, 20);
    EXPECT_FALSE(p.UsesParentBackground());
    // Setting a list builds a background image of the panel's size and offers it to the children.
    p.SetImageList(&list);
    ASSERT_NE(p.OwnBackground(), nullptr);
    EXPECT_TRUE(p.UsesParentBackground());
    EXPECT_EQ(p.BackgroundBitmap(), p.OwnBackground());
    EXPECT_EQ(p.OwnBackground()->size(), QSize(40, 20));
    EXPECT_EQ(at(p.Render(), 20, 10), RGB(255, 0, 0));

    // A transparent child draws the panel's picture behind it.
    auto* child = new BevelPanel(&p);
    child->SetTransparent(true);
    child->setGeometry(10, 5, 10, 10);
    EXPECT_TRUE(child->DrawsParentBackground());
    // The child sits at (10,5), so its pixel (2,2) shows the panel's (12,7), which is red. When
    // opaque, the child paints button face instead.
    EXPECT_EQ(at(child->Render(), 2, 2), RGB(255, 0, 0));
    child->SetTransparent(false);
    EXPECT_EQ(at(child->Render(), 2, 2), ColorToRGB(clBtnFace));
}

TEST(ParentPanel, TilesItsPicture)
{
    // 8 x 8: red on the left half, blue on the right.
    TCTLImageList list;
    QImage pic(8, 8, QImage::Format_RGB32);
    pic.fill(Qt::red);
    for (int y = 0; y < 8; ++y)
        for (int x = 4; x < 8; ++x)
            pic.setPixel(x, y, qRgb(0, 0, 255));
    AddPicture(list, pic);

    QWidget form;
    auto& p = *new ParentPanel(&form);
    p.resize(40, 20);
    p.SetImageList(&list);
    ASSERT_NE(p.OwnBackground(), nullptr);
    const QImage& bg = *p.OwnBackground();
    // The picture repeats every 8 pixels. x mod 8 below 4 is red: 1, 9, 17 and 33 all give 1. From
    // 4 up it is blue: 4, 12, 21 and 38 give 4, 4, 5 and 6.
    for (const int x : {1, 9, 17, 33})
        EXPECT_EQ(at(bg, x, 12), RGB(255, 0, 0)) << x;
    for (const int x : {4, 12, 21, 38})
        EXPECT_EQ(at(bg, x, 17), RGB(0, 0, 255)) << x;
}
