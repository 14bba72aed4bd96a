#pragma once
// The skin model: the colour table and the skin elements built from a skin
// description, each a bitmap strip of frames with nine-slice margins.
#include "platform/gdi_colour.h"
#include "platform/gdi_draw.h"

#include <QImage>
#include <QList>
#include <QString>

#include <array>
#include <memory>
#include <vector>

namespace skin
{

using platform::gdi::ColorRef;

// Indices of the colour table.
enum SkinColor : int {
    scWindowText = 0,
    scTitleTextActive = 1,
    scTitleTextNoActive = 2,
    scButtonFace = 3,
    scButtonText = 4,
    scButtonHilight = 5,
    scButtonlight = 6,
    scButtonShadow = 7,
    scButtonDkShadow = 8,
    scHilightText = 11,
    scHilight = 12,
    scMenubar = 13,
    scMenuBarText = 14,
    scMenuText = 15,
    scMenu = 16,
    scScrollbar = 18,
    kSkinColorCount = 19
};

struct TSkinItemObject {
    virtual ~TSkinItemObject() = default;

    qint32 LeftWidth = 0;
    qint32 TopHeight = 0;
    qint32 RightWidth = 0;
    qint32 BottomHeight = 0;
    QImage Bitmap;
    qint32 Trans = 0; // 1: magenta pixels stay transparent
    qint32 Tile = 0;  // nonzero: the centre is tiled
    QString Name;
    qint32 Frame = 0;
    qint32 Style = 0;
    qint32 NormalColour = -1;
    qint32 MouseOverColour = -1;
    qint32 PressedColour = -1;
    ColorRef NormalColour2 = 0;
    ColorRef MouseOverColour2 = 0;
    ColorRef PressedColour2 = 0;

    [[nodiscard]] platform::gdi::Rect margins() const
    {
        return {LeftWidth, TopHeight, RightWidth, BottomHeight};
    }
};

struct TSkinItemBorder : TSkinItemObject {
    QImage ExtraBitmap;
};

struct TSkinItemButton : TSkinItemObject {
    QImage CheckBitmap;
    QImage RadioBitmap;
    qint32 RadioButtonFrame = 0;
    qint32 CheckButtonFrame = 0;
    bool HasNormalColour2 = false;
    bool HasMouseOverColour2 = false;
    bool HasPressedColour2 = false;
};

// Caption text: LeftWidth is the text shift, TopHeight its vertical shift,
// RightWidth the right clip; Bitmap is the text background.
struct TSkinItemTitle : TSkinItemObject {
    qint32 TextAlignment = 0;
    qint32 Textbackground = 0;
    qint32 FontHeight = 0;
    qint32 TXTBackleft = 0;
    qint32 TXTBackRight = 0;
    ColorRef ActiveText = platform::gdi::clNone;
    ColorRef InActiveText = platform::gdi::clNone;
};

struct TSkinItemSysButton : TSkinItemObject {
    qint32 Action = 0;
    qint32 Align = 0;
    qint32 Xcoord = 0;
    qint32 Ycoord = 0;
    qint32 CombineOp = 0;
    qint32 Visibility = 0;
    qint32 Visibility1 = 0;
};

struct TSkinItemBoxLabel : TSkinItemObject {
    qint32 BackgroundLeftShift = 0;
    qint32 BackgroundRightShift = 0;
    qint32 BackgroundAlignment = 0;
};

template <class T> using SkinElement = std::unique_ptr<T>;

struct TSkinModel {
    QString SkinName;
    std::array<ColorRef, kSkinColorCount> Colors{};
    std::array<bool, kSkinColorCount> ColorGiven{};
    QList<ColorRef> SectionColors;
    std::array<ColorRef, 10> CustomColors{};
    ColorRef FrameColor = 0;

    // Present for the component's whole life.
    TSkinItemBorder Left, Right, Top, Bottom;
    TSkinItemButton Buttons;
    TSkinItemTitle Title;
    std::vector<SkinElement<TSkinItemSysButton>> CaptionButtons;

    // Present when the description gives their image.
    SkinElement<TSkinItemBorder> Progress;
    SkinElement<TSkinItemObject> ProgressChunk;
    SkinElement<TSkinItemObject> MenuBar;
    SkinElement<TSkinItemObject> GroupBoxEdge;
    SkinElement<TSkinItemBoxLabel> GroupBox;
    SkinElement<TSkinItemBorder> Tabs;
    SkinElement<TSkinItemObject> StatusBarEdges;
    SkinElement<TSkinItemObject> TabPane;
    SkinElement<TSkinItemObject> ToolBars;
    SkinElement<TSkinItemBorder> ComboButton;
    SkinElement<TSkinItemObject> SunkEdge;
    SkinElement<TSkinItemObject> ExtraImages;
    SkinElement<TSkinItemObject> Headerbar;
    SkinElement<TSkinItemObject> MenuItem;
    SkinElement<TSkinItemObject> MenuBackground;
    SkinElement<TSkinItemObject> Scrollbar;
    SkinElement<TSkinItemObject> HorzScroll;
    SkinElement<TSkinItemObject> VertScroll;
    SkinElement<TSkinItemObject> HorzScrollThumb;
    SkinElement<TSkinItemObject> VertScrollThumb;
    // Trackbar.ThumbHorz, ThumbVert, ThumbLeft, ThumbRight, ThumbUp, ThumbDown.
    std::array<SkinElement<TSkinItemObject>, 6> TrackThumbs;
    SkinElement<TSkinItemBorder> UpDownHorz;
    SkinElement<TSkinItemBorder> UpDownVert;
    SkinElement<TSkinItemObject> Track;
    SkinElement<TSkinItemObject> TrackVert;
    SkinElement<TSkinItemObject> ComboxArrow;
    SkinElement<TSkinItemObject> Toolbar;

    TSkinModel();

    // Every element present: borders, caption buttons, Buttons, Title, then
    // the others.
    [[nodiscard]] std::vector<TSkinItemObject*> elements();
    [[nodiscard]] std::vector<const TSkinItemObject*> elements() const;
};

} // namespace skin
