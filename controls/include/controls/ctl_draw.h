#pragma once
// The library's drawing vocabulary and its free drawing routines: bevel
// frames, border styles, pictures placed in a rectangle, the drop-down arrow
// and geometry helpers.
#include "controls/ctl_base.h"
#include "platform/gdi_draw.h"

#include <QImage>
#include <QPoint>
#include <vector>

using platform::gdi::Canvas;
using platform::gdi::ColorRef;
using platform::gdi::Rect;

enum class TCTLBevelStyle : quint8 {
    bvNone,
    bvLowered,
    bvRaised,
    bvFrameLowered,
    bvFrameRaised,
    bvNormal,
    bvShadow
};
enum class TCTLBevelMode : quint8 { bmCustom, bmStandard, bmEdge, bmWindows };
enum class TCTLBorderStyle : quint8 {
    lsNone,
    lsSingle,
    lsLowered,
    lsRaised,
    lsRaisedspb,
    lsLoweredspb,
    lsRaisedExt,
    lsLoweredExt,
    lsFrameInset,
    lsFrameOffset,
    lsWindowBorder,
    lsSingleRaised,
    lsSingleLowered,
    lsDoubleRaised,
    lsDoubleLowered
};
enum class TCTLEdgeStyle : quint8 {
    etRaisedInner,
    etRaisedOuter,
    etSunkenInner,
    etSunkenOuter,
    etBump,
    etEtched,
    etRaised,
    etSunken
};
enum TCTLFrameSide : quint8 { fsBottom = 1, fsLeft = 2, fsRight = 4, fsTop = 8 };
using TCTLFrameSides = quint8;
enum class TCTLFillStyle : quint8 { sfNone, sfBrushBitmap, sfBrush, sfBitmap, sfBitmapList, sfGradient };
enum class TCTLTileMode : quint8 { tmNone, tmCenter, tmStretch, tmTile };
enum class TCTLGradientStyle : quint8 {
    gstHorizontal,
    gstVertical,
    gstSquare,
    gstElliptic,
    gstTopLeft,
    gstTopRight,
    gstBottomLeft,
    gstBottomRight,
    gstTopLeftDiagonal,
    gstTopRightDiagonal
};
enum class TCTLGlyphTextFocusStyle : quint8 { fcControl, fcText, fcGlyph, fcGlyphText, fcNone };
enum class TCTLThreeDStyle : quint8 {
    tdNone,
    tdSunken,
    tdRaised,
    tdSunkenShadow,
    tdRaisedShadow,
    tdPColorSunken,
    tdPColorRaised,
    tdShadow,
    tdOutline,
    tdExtrude,
    tdExtrudeEnh
};
enum class TCTLThreeDOrientation : quint8 { toBottomLeft, toBottomRight, toTopLeft, toTopRight };
enum class TCTLDisabledStyle : quint8 { dsAuto, dsStandard, ds3d, dsNone };

// Integer ranges of the vocabulary.
constexpr int kAngleMax = 360;
constexpr int kBevelWidthMax = 50;
constexpr int kBorderWidthMax = 255;
constexpr int kColorCountMin = 2;
constexpr int kColorCountMax = 236;
constexpr int kBrightnessMin = -255;
constexpr int kBrightnessMax = 255;

// Picture flags of DrawPicture and the routines built on it.
enum TCTLPictureFlag : unsigned {
    dpClip = 0x1,         // clip to the rectangle (DrawBitmapClipped)
    dpCenter = 0x8,       // centred at its own size
    dpStretch = 0x10,     // stretched to the rectangle
    dpTile = 0x20,        // tiled over the rectangle
    dpTransparent = 0x40, // the colour argument is transparent
    dpBitmapBrush = 0x80, // the bitmap's own transparent colour shows the brush
    dpMasked = 0x100,     // drawn through the mask argument
    dpKeepHeight = 0x200, // with dpStretch: height of the rectangle, width in proportion
    dpKeepWidth = 0x400,  // with dpStretch: width of the rectangle, height in proportion
    dpPalette = 0x1000,   // realise the picture's palette (no palettes here)
};

// Bevels and borders.
bool DrawBevelFrame(Canvas& c, Rect& r, TCTLBevelStyle style, ColorRef c1, ColorRef c2, int width);
bool DrawShadowBevel(Canvas& c, Rect& r, ColorRef border, ColorRef shadow, ColorRef corner, int shadowWidth,
                     int frameCount, bool noCorners, int unused = 0);
[[nodiscard]] int BorderStyleWidth(TCTLBorderStyle style);
bool DrawBorderStyle(Canvas& c, Rect& r, TCTLBorderStyle style, unsigned extraFlags = 0);

// Pictures. source is the picture drawn (null: nothing); mask is the mask
// of dpMasked; out, when given, receives the placed rectangle.
void DrawPicture(Canvas& c, const Rect& dest, const QImage* source, const Rect& sourceRect, unsigned flags,
                 ColorRef colour, const QImage* mask = nullptr, Rect* out = nullptr);
// With dpClip the drawing is clipped to the rectangle moved by the offset
// (low 16 bits x, high 16 bits y, both signed).
void DrawBitmapClipped(Canvas& c, const Rect& r, const QImage* source, const Rect& sourceRect, unsigned flags,
                       quint32 clipOffset, ColorRef colour, const QImage* mask = nullptr);
void DrawBitmap(Canvas& c, const Rect& r, const QImage* bitmap, unsigned flags, quint32 clipOffset,
                ColorRef colour);
void DrawBitmapInRect(Canvas& c, const Rect& r, const QImage* bitmap, unsigned flags, ColorRef colour,
                      Rect* out = nullptr);
// The bitmap sized to the rectangle and filled with the colour.
void FillBitmapColor(QImage* bitmap, const Rect& r, ColorRef colour);
// image: the source's rectangle with transparent pixels black; mask: white
// where the source has the transparent colour, black elsewhere.
void MakeMaskedCopy(const QImage& source, const Rect& r, QImage& mask, QImage& image, ColorRef transparent);
// The transparent colour of a bitmap: its bottom-left pixel.
[[nodiscard]] ColorRef BitmapTransparentColor(const QImage& bitmap);
// Sizes 2 to 15 only.
void DrawArrowGlyph(Canvas& c, int x, int y, int size, ColorRef colour, bool down, bool enabled);

// Geometry and small helpers.
// The source size scaled to fit the destination, at the destination's
// top-left; empty for an empty source.
[[nodiscard]] Rect FitRect(const Rect& source, const Rect& dest);
[[nodiscard]] QSize RectSize(const Rect& r);
[[nodiscard]] bool RectContainsRect(const Rect& a, const Rect& b);
// Bounds of the rectangle turned by the angle, moved to (0, 0).
void RotatedBounds(Rect& r, double angle);
[[nodiscard]] ColorRef BlendColor(ColorRef a, ColorRef b, int step, int steps);
void ShiftPoints(std::vector<QPoint>& points, int highIndex, int dx, int dy);
[[nodiscard]] int MaxOfInts(const std::vector<int>& values, int highIndex);
[[nodiscard]] int MinOfInts(const std::vector<int>& values, int highIndex);
[[nodiscard]] long double MinOfFloats(const std::vector<long double>& values, int count);
[[nodiscard]] quint32 IntPower(int base, int exponent);
int IncAndGet(int& value);
// Drawing code of the check box state 1, 2, 3; 0 for anything else.
[[nodiscard]] int CheckBoxDrawCode(int value);
