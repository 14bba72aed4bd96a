#pragma once
// Gradients of two or more colours and the per-pixel effects on 24- and
// 32-bit bitmaps.
#include "controls/ctl_base.h"
#include "controls/ctl_draw.h"

#include <QImage>
#include <QString>
#include <stdexcept>
#include <vector>

using TCTLColorList = std::vector<ColorRef>;
// A logical palette: one entry per colour (empty: none).
using TCTLPalette = std::vector<QRgb>;

class TCTLGradient : public TCTLObject
{
public:
    explicit TCTLGradient(QObject* parent = nullptr);

    [[nodiscard]] ColorRef Color() const { return color_; }
    void SetColor(ColorRef v) { SetField(color_, v); }
    [[nodiscard]] int ColorCount() const { return colorCount_; }
    // Kept within 2 to 236.
    void SetColorCount(int v);
    [[nodiscard]] TCTLGradientStyle Style() const { return style_; }
    void SetStyle(TCTLGradientStyle v) { SetField(style_, v); }
    [[nodiscard]] ColorRef EndColor() const { return endColor_; }
    void SetEndColor(ColorRef v) { SetField(endColor_, v); }
    [[nodiscard]] bool PaletteRealize() const { return paletteRealize_; }
    void SetPaletteRealize(bool v) { SetField(paletteRealize_, v); }
    [[nodiscard]] bool TwoColors() const { return twoColors_; }
    void SetTwoColors(bool v) { SetField(twoColors_, v); }
    // The colours of a multi-colour gradient (stored as "ColorList").
    [[nodiscard]] const TCTLColorList& ColorList() const { return colorList_; }
    void SetColorList(const TCTLColorList& v) { SetField(colorList_, v); }

    // The computed steps and, with PaletteRealize, their palette.
    [[nodiscard]] const TCTLColorList& Steps() const { return steps_; }
    [[nodiscard]] const TCTLPalette& Palette() const { return palette_; }

    // Recomputes the steps, then notifies.
    void NotifyChange() override;
    bool Assign(const TCTLObject& source) override;
    [[nodiscard]] QString SummaryText() const override;

private:
    void ComputeSteps();

    ColorRef color_ = 0xFF0000;
    int colorCount_ = 16;
    TCTLGradientStyle style_ = TCTLGradientStyle::gstVertical;
    ColorRef endColor_ = 0;
    bool paletteRealize_ = false;
    bool twoColors_ = true;
    TCTLColorList colorList_;
    TCTLColorList steps_;
    TCTLPalette palette_;
};

// Appends count steps from c1 to c2 to the list; a first segment clears the
// list and includes c1, a later one leaves c1 out (the previous segment's
// last colour). A single step is c1.
void GradientSteps(ColorRef c1, ColorRef c2, int count, TCTLColorList* list, bool firstSegment);
[[nodiscard]] TCTLPalette GradientPalette(const TCTLColorList& colours);

// Flags of DrawGradientSteps.
enum TCTLGradientFlag : unsigned {
    gfClip = 0x1,      // clip to the rectangle (when drawn directly)
    gfBuffered = 0x4,  // draw through a temporary bitmap
    gfPalette = 0x1000 // realise the palette (no palettes here)
};
void DrawGradientSteps(Canvas& c, const Rect& r, TCTLGradientStyle style, const TCTLColorList& steps,
                       const TCTLPalette& palette, unsigned flags, quint32 clipOffset = 0);

// Raised by EffectBlend for a bitmap that is not 24 or 32 bits per pixel.
class ECTLWrongPixelFormat : public std::runtime_error
{
public:
    explicit ECTLWrongPixelFormat(const QString& role);
};

// Pixel effects: the source rectangle's pixels, changed, go to the target
// rectangle; pixels outside either bitmap are left alone. A source that is
// not 24 or 32 bits per pixel is copied to the target unchanged.
void EffectGrayscale(const QImage& source, const Rect& sourceRect, QImage& target, const Rect& targetRect);
void EffectFlipVertical(const QImage& source, const Rect& sourceRect, QImage& target, const Rect& targetRect);
void EffectMirror(const QImage& source, const Rect& sourceRect, QImage& target, const Rect& targetRect);
void EffectInvert(const QImage& source, const Rect& sourceRect, QImage& target, const Rect& targetRect);
void EffectBrightness(const QImage& source, const Rect& sourceRect, QImage& target, const Rect& targetRect,
                      int delta);
// target = source 2 + (source 1 - source 2) x factor, per channel, kept in 0-255.
void EffectBlend(const QImage& source1, const QImage& source2, const Rect& rect1, const Rect& rect2,
                 QImage& target, double factor, const Rect& targetRect);
