#pragma once
// Bitmap and colour helpers of the skin engine: magenta keying, mirror, flip
// and quarter turns of 24-bit bitmaps, colour blending, cached colour ramps
// and the saturation measure that picks the toolbar gradient.
#include "platform/gdi_colour.h"

#include <QImage>
#include <QList>
#include <QRect>

#include <array>
#include <stdexcept>

class QPainter;

namespace skin
{

using platform::gdi::ColorRef;

// Thrown for a ramp length of 0 or less.
class SkinAssertion : public std::logic_error
{
public:
    SkinAssertion() : std::logic_error("Echec de l'assert") {}
};

// Pixel routines work on 24 bits per pixel; any other format is converted first.
void ReplaceMagenta(QImage& bitmap, ColorRef colour);
void MirrorBitmap(QImage& bitmap);
void FlipBitmap(QImage& bitmap);
void RotateBitmapLeft(QImage& bitmap);  // counter-clockwise
void RotateBitmapRight(QImage& bitmap); // clockwise

// Channel mix: weights below 100 are percent of c1, from 100 up tenths of a
// percent. System colours are resolved first.
[[nodiscard]] ColorRef BlendColors(ColorRef c1, ColorRef c2, int weight);

// Saturation measure of a colour value (a system colour is not resolved):
// 255 * (max - min) / max rounded when any channel is 160 or more, else 200.
[[nodiscard]] int ColorSaturation(ColorRef colour);

// Sixteen ramps reused by length and end colours, overwritten in turn.
class GradientCache
{
public:
    static constexpr int kSlots = 16;

    [[nodiscard]] int FindGradient(int length, ColorRef from, ColorRef to) const;
    int BuildGradient(int length, ColorRef from, ColorRef to);
    int GetGradient(int length, ColorRef from, ColorRef to);
    [[nodiscard]] const QList<ColorRef>& ramp(int slot) const { return slots_.at(static_cast<size_t>(slot)); }

private:
    std::array<QList<ColorRef>, kSlots> slots_;
    int next_ = 0;
};

// The program's ramp cache.
[[nodiscard]] GradientCache& gradientCache();
[[nodiscard]] int FindGradient(int length, ColorRef from, ColorRef to);
int BuildGradient(int length, ColorRef from, ColorRef to);
int GetGradient(int length, ColorRef from, ColorRef to);

// Paints a linear gradient one line at a time (rows when vertical, else
// columns), only the lines inside the painter's clip; the colours do not
// depend on the clip.
void FillGradient(QPainter& painter, const QRect& rect, ColorRef from, ColorRef to, bool vertical);

} // namespace skin
