#pragma once
// Drawing of skin elements: a bitmap strip of equal frames (numbered from 1,
// one per visual state, side by side or stacked) cut into nine areas by four
// margins. Corners keep their size, edges stretch along one axis, the centre
// is stretched or tiled. Magenta is the transparent colour.
#include "platform/gdi_colour.h"
#include "platform/gdi_draw.h"

#include <QImage>
#include <QRegion>

class QPainter;
class QWidget;

namespace skin
{

using platform::gdi::Canvas;
using platform::gdi::ColorRef;
using platform::gdi::Rect;

inline constexpr ColorRef kSkinTransparent = platform::gdi::clFuchsia;

// Where frame `index` (1-based) of a strip of `count` frames lies in the
// bitmap; a count below 1 counts as 1.
[[nodiscard]] Rect SkinFrameRect(const QImage& bitmap, int index, int count, bool vertical);

// Margins are a Rect of left, top, right and bottom widths. Every routine
// draws nothing for an inverted destination (right < left or bottom < top).

// Nine-slice of one frame at the destination's size (a new Format_RGB32
// bitmap; null for an empty destination). Negative margins count as 0; left
// and right are dropped together when they do not fit the destination or
// leave the frame no centre, and so are top and bottom.
[[nodiscard]] QImage ComposeSkinElement(const Rect& dst, const QImage& bitmap, const Rect& margins, int index,
                                        int count, bool tile, bool vertical);
void DrawSkinElement(Canvas& canvas, const Rect& dst, const QImage& bitmap, const Rect& margins, int index,
                     int count, bool transparent, bool tile, bool vertical);
// Three-slice along x: left cap, middle repeated, right cap, each stretched to
// the destination height. Margins are clamped to [0, frame width]; a frame
// with no middle left draws only its caps.
void DrawSkinBar(Canvas& canvas, const Rect& dst, const QImage& bitmap, const Rect& margins, int index,
                 int count, bool transparent, bool vertical);
// Three-slice along x with the middle stretched; a frame wider than the
// destination is stretched whole. Margins are clamped to [0, frame width].
void StretchSkinBar(Canvas& canvas, const Rect& dst, const QImage& bitmap, const Rect& margins, int index,
                    int count, bool vertical);
// One frame of side-by-side frames stretched to the destination.
void DrawSkinFrame(Canvas& canvas, const Rect& dst, const QImage& bitmap, int index, int count,
                   bool transparent);
// One frame of side-by-side frames at its own size, centred.
void DrawSkinFrameCentered(Canvas& canvas, const Rect& dst, const QImage& bitmap, int index, int count,
                           bool transparent);
// Copies the bitmap's top-left (destination size) pixels, leaving the
// destination where the bitmap holds the key colour.
void DrawTransparent(Canvas& canvas, const Rect& dst, const QImage& bitmap, ColorRef key);
// Repeats the source area over the destination from its top-left corner;
// the last tiles may run past the destination's right and bottom.
void TileBitmap(Canvas& canvas, const Rect& dst, const QImage& bitmap, const Rect& source);
// The pixels whose colour lies outside [key, key + tolerance] in some
// channel, moved by the offsets; empty when every pixel matches.
[[nodiscard]] QRegion RegionFromBitmap(const QImage& bitmap, int dx, int dy, ColorRef key, int redTolerance,
                                       int greenTolerance, int blueTolerance);
// Lets a widget with a parent paint itself into the painter at its own
// position within the parent.
void PaintControlTo(QWidget* control, QPainter& painter);

} // namespace skin
