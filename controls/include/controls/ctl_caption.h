#pragma once
// Caption looks (3D and effect styles, rotation) and the text routines that
// measure and draw captions, alone or beside a glyph.
#include "controls/ctl_base.h"
#include "controls/ctl_draw.h"

#include <QFont>
#include <QString>

class TCTL3DCaption : public TCTLObject
{
public:
    explicit TCTL3DCaption(QObject* parent = nullptr) : TCTLObject(parent) {}

    [[nodiscard]] TCTLDisabledStyle DisabledStyle() const { return disabledStyle_; }
    void SetDisabledStyle(TCTLDisabledStyle v) { SetField(disabledStyle_, v); }
    [[nodiscard]] quint8 LightDepth() const { return lightDepth_; }
    void SetLightDepth(quint8 v) { SetField(lightDepth_, v); }
    [[nodiscard]] quint8 ShadowDepth() const { return shadowDepth_; }
    void SetShadowDepth(quint8 v) { SetField(shadowDepth_, v); }
    [[nodiscard]] ColorRef LightColor() const { return lightColor_; }
    void SetLightColor(ColorRef v) { SetField(lightColor_, v); }
    [[nodiscard]] TCTLThreeDOrientation Orientation() const { return orientation_; }
    void SetOrientation(TCTLThreeDOrientation v) { SetField(orientation_, v); }
    [[nodiscard]] ColorRef ShadowColor() const { return shadowColor_; }
    void SetShadowColor(ColorRef v) { SetField(shadowColor_, v); }
    [[nodiscard]] TCTLThreeDStyle Style() const { return style_; }
    void SetStyle(TCTLThreeDStyle v) { SetField(style_, v); }
    // Extra pixels between characters.
    [[nodiscard]] int Tracing() const { return tracing_; }
    void SetTracing(int v) { SetField(tracing_, v); }

    bool Assign(const TCTLObject& source) override;
    // The style's word in braces, e.g. "{raised}".
    [[nodiscard]] QString SummaryText() const override;

    // Pixels the style adds to the right and bottom of the text.
    [[nodiscard]] int Depth() const;

protected:
    void CopyFrom(const TCTL3DCaption& src);

private:
    TCTLDisabledStyle disabledStyle_ = TCTLDisabledStyle::dsAuto;
    quint8 lightDepth_ = 1;
    quint8 shadowDepth_ = 1;
    ColorRef lightColor_ = platform::gdi::clBtnHighlight;
    TCTLThreeDOrientation orientation_ = TCTLThreeDOrientation::toTopLeft;
    ColorRef shadowColor_ = platform::gdi::clBtnShadow;
    TCTLThreeDStyle style_ = TCTLThreeDStyle::tdNone;
    int tracing_ = 0;
};

// A 3D caption that may be turned by an angle about its text origin.
class TCTLFxCaption : public TCTL3DCaption
{
public:
    explicit TCTLFxCaption(QObject* parent = nullptr) : TCTL3DCaption(parent) {}

    [[nodiscard]] int Angle() const { return angle_; }
    // 0 to 360; 360 is kept as 0.
    void SetAngle(int v);
    [[nodiscard]] quint16 PosX() const { return posX_; }
    void SetPosX(quint16 v) { SetField(posX_, v); }
    [[nodiscard]] quint16 PosY() const { return posY_; }
    void SetPosY(quint16 v) { SetField(posY_, v); }
    // Both at once, without notification.
    void SetPosition(quint16 x, quint16 y);

    bool Assign(const TCTLObject& source) override;
    [[nodiscard]] QString SummaryText() const override;

private:
    int angle_ = 0;
    quint16 posX_ = 0;
    quint16 posY_ = 0;
};

// Flags of Draw3DText and DrawGlyphAndText.
enum TCTLTextFlag : unsigned {
    tfEnabled = 0x2,
    tfDisabled3D = 0x4, // a disabled dsAuto caption is drawn sunken
    tfClip = 0x8,
    // DrawGlyphAndText only:
    tfTopLeft = 0x20,       // the block at the area's top-left, not aligned
    tfFocusText = 0x40,     // focus rectangle around the text
    tfFocusGlyph = 0x80,    // focus rectangle of the glyph
    tfFocusBoth = 0x100,    // focus rectangle around text and glyph
    tfMeasureOnly = 0x200,  // nothing drawn (implies tfFocusBoth)
    tfGlyphNoImage = 0x400, // a glyph place without a glyph image
    tfLimitText = 0x800,    // the text stays inside the area
};

// The inner rectangle's size placed in the outer one.
[[nodiscard]] Rect AlignRect(TCTLAlignment alignment, const Rect& inner, const Rect& outer);
// Measures the text into r (left and top kept; r's width limits word wrap).
void MeasureCaption(const QString& text, TCTL3DCaption* caption, Rect& r, const QFont& font, bool wordWrap,
                    bool showAccel, int margin, unsigned dtFlags);
[[nodiscard]] Rect MeasureAlignedCaption(TCTLAlignment alignment, const QString& text, TCTL3DCaption* caption,
                                         const Rect& area, const QFont& font, bool wordWrap, bool showAccel,
                                         unsigned dtFlags);
// Draws the text in the canvas's font and text colour with the caption's
// layers.
void Draw3DText(Canvas& c, const QString& text, const TCTL3DCaption* caption, Rect r, unsigned format,
                unsigned flags, const Rect* clip = nullptr);

struct TCTLGlyphTextRects {
    Rect bounds; // text and glyph together
    Rect text;
    Rect glyph;
    Rect arrow; // the drop-down arrow's place, empty without one
};

// Lays out and draws a glyph beside a text. glyphRect gives the glyph's
// size and receives the focus rectangle. The layout's drop-down arrow sits
// 2 pixels right of the part it follows, centred on it; the block, the
// bounds and the focus rectangle include it, and a word-wrapped text beside
// it wraps short of it.
void DrawGlyphAndText(Canvas& c, const QString& text, TCTL3DCaption* caption, const Rect& area,
                      const QImage* glyph, Rect& glyphRect, const QImage* glyphMask,
                      ColorRef transparentColour, const TCTLGlyphTextLayout& layout, bool wordWrap,
                      bool showAccel, bool transparent, unsigned flags, unsigned dtFormat,
                      TCTLGlyphTextRects* out = nullptr);
[[nodiscard]] int CaptionLineHeight(const TCTL3DCaption* caption, const QFont& font);
[[nodiscard]] bool IsTrueTypeFont(const Canvas& c);
