/*
 * Declares TGDIPFill, whose stored settings all live in one Values aggregate, along with free
 * helpers for rounded paths and picture placement. Fill is the painting entry point. It takes
 * opacities for one call that can replace the stored ones, and it reports the area left after the
 * shadow. The private helpers split that work and receive the five opacities together as one
 * Opacities value. The fill owns its two pictures and hands them out by reference for editing, and
 * fills can be copied only through Assign.
 */
#pragma once
// How a rectangle is filled: colours with opacities, a gradient, an optional
// mirror half, rounded corners, border, shadow, glow and two pictures.
#include "dialogs/gdip_layer.h"
#include "dialogs/gdip_picture.h"
#include "dialogs/persistent_look.h"

namespace dialogs
{

// Names the corners FillRoundedPath rounds; rtNone names none.
enum TFillRoundingType { rtNone, rtTop, rtBottom, rtBoth, rtLeft, rtRight };
enum TShadowType { stRightBottom, stBottom, stSurround };
enum TGlowMode { gmNone, gmGradient, gmRadial, gmRadialGradient };
// Numbering follows declaration order, so the centre row (ppCenterLeft 8 to ppCenterRight 10)
// comes after ppTiled (6) and ppStretched (7), not between the top and bottom rows.
enum TFillPicturePosition {
    ppTopLeft,
    ppTopCenter,
    ppTopRight,
    ppBottomLeft,
    ppBottomCenter,
    ppBottomRight,
    ppTiled,
    ppStretched,
    ppCenterLeft,
    ppCenterCenter,
    ppCenterRight,
    ppCustom
};
// TFillPictureMode and TPictureMode are separate unscoped enums in the same namespace. Their pm
// names differ, and each setting uses its own type.
enum TFillPictureSize { psOriginal, psCustom };
enum TFillPictureMode { pmInsideFill, pmOutsideFill };
enum TPictureMode { pmStretch, pmNormal };

// A closed path of the rectangle with corner arcs of radius `rounding` at the
// corners the type names.
[[nodiscard]] QPainterPath FillRoundedPath(const QRectF& r, qreal rounding, TFillRoundingType type);

// Where a picture of `size` goes in `area` for a placement; ppTiled and
// ppStretched are not single positions and give the whole area.
[[nodiscard]] QRectF PicturePlacement(TFillPicturePosition position, const QRectF& area, QSizeF size,
                                      QPointF custom);
// The rectangle a stretched picture covers: the area, or with `aspectRatio`
// the picture's proportions centred in it (its own size when smaller and the
// mode is pmNormal); rounded to whole pixels.
[[nodiscard]] QRectF StretchedPlacement(const QRectF& area, QSizeF size, bool aspectRatio, TPictureMode mode);

// Drawing settings for one filled rectangle, together with its two pictures and its focus state.
class TGDIPFill : public TPersistentLook
{
public:
    // All stored settings in one aggregate. The defaulted == compares every member, so comparing
    // two fills' values needs no member list kept up to date by hand.
    struct Values {
        ColorRef Color = 0xC0C0C0;   // clSilver
        ColorRef ColorTo = 0x808080; // clGray
        ColorRef ColorMirror = platform::gdi::clNone;
        ColorRef ColorMirrorTo = platform::gdi::clNone;
        TGradientType GradientType = gtVertical;
        TGradientType GradientMirrorType = gtSolid;
        dialogs::HatchStyle HatchStyle = HatchStyleHorizontal;
        dialogs::HatchStyle HatchStyleMirror = HatchStyleHorizontal;
        int Opacity = 255;
        int OpacityTo = 255;
        int OpacityMirror = 255;
        int OpacityMirrorTo = 255;
        ColorRef BorderColor = platform::gdi::clNone;
        int BorderWidth = 1;
        int BorderOpacity = 255;
        // Rounding and RoundingType line up with the radius and corner choice that FillRoundedPath
        // takes.
        int Rounding = 0;
        TFillRoundingType RoundingType = rtBoth;
        ColorRef ShadowColor = 0x808080;
        int ShadowOffset = 0;
        TShadowType ShadowType = stRightBottom;
        int Angle = 0;
        TGlowMode Glow = gmNone;
        ColorRef GlowGradientColor = platform::gdi::clWhite;
        ColorRef GlowRadialColor = platform::gdi::clWhite;
        // The background picture and the main picture have separate placement settings. Only the
        // background one has a fill mode, and only the main one has a size choice with width and
        // height.
        TFillPictureMode BackGroundPictureMode = pmOutsideFill;
        TFillPicturePosition BackGroundPicturePosition = ppTopLeft;
        int BackGroundPictureLeft = 0;
        int BackGroundPictureTop = 0;
        bool BackGroundPictureAspectRatio = false;
        TPictureMode BackGroundPictureAspectMode = pmStretch;
        TFillPicturePosition PicturePosition = ppTopLeft;
        int PictureLeft = 0;
        int PictureTop = 0;
        TFillPictureSize PictureSize = psOriginal;
        int PictureWidth = 50;
        int PictureHeight = 50;
        bool PictureAspectRatio = false;
        TPictureMode PictureAspectMode = pmStretch;
        bool operator==(const Values&) const = default;
    };

    TGDIPFill();
    // Copy construction and copy assignment are deleted, so values and pictures pass between fills
    // only through Assign.
    TGDIPFill(const TGDIPFill&) = delete;
    TGDIPFill& operator=(const TGDIPFill&) = delete;

    // Each property line names a type, a property, and the Values field that holds it.
    DIALOGS_LOOK_PROPERTY(ColorRef, Color, m_v.Color)
    DIALOGS_LOOK_PROPERTY(ColorRef, ColorTo, m_v.ColorTo)
    DIALOGS_LOOK_PROPERTY(ColorRef, ColorMirror, m_v.ColorMirror)
    DIALOGS_LOOK_PROPERTY(ColorRef, ColorMirrorTo, m_v.ColorMirrorTo)
    DIALOGS_LOOK_PROPERTY(TGradientType, GradientType, m_v.GradientType)
    DIALOGS_LOOK_PROPERTY(TGradientType, GradientMirrorType, m_v.GradientMirrorType)
    DIALOGS_LOOK_PROPERTY(dialogs::HatchStyle, HatchStyle, m_v.HatchStyle)
    DIALOGS_LOOK_PROPERTY(dialogs::HatchStyle, HatchStyleMirror, m_v.HatchStyleMirror)
    DIALOGS_LOOK_PROPERTY(int, Opacity, m_v.Opacity)
    DIALOGS_LOOK_PROPERTY(int, OpacityTo, m_v.OpacityTo)
    DIALOGS_LOOK_PROPERTY(int, OpacityMirror, m_v.OpacityMirror)
    DIALOGS_LOOK_PROPERTY(int, OpacityMirrorTo, m_v.OpacityMirrorTo)
    DIALOGS_LOOK_PROPERTY(ColorRef, BorderColor, m_v.BorderColor)
    DIALOGS_LOOK_PROPERTY(int, BorderWidth, m_v.BorderWidth)
    DIALOGS_LOOK_PROPERTY(int, BorderOpacity, m_v.BorderOpacity)
    DIALOGS_LOOK_PROPERTY(int, Rounding, m_v.Rounding)
    DIALOGS_LOOK_PROPERTY(TFillRoundingType, RoundingType, m_v.RoundingType)
    DIALOGS_LOOK_PROPERTY(ColorRef, ShadowColor, m_v.ShadowColor)
    DIALOGS_LOOK_PROPERTY(int, ShadowOffset, m_v.ShadowOffset)
    DIALOGS_LOOK_PROPERTY(TShadowType, ShadowType, m_v.ShadowType)
    DIALOGS_LOOK_PROPERTY(int, Angle, m_v.Angle)
    DIALOGS_LOOK_PROPERTY(TGlowMode, Glow, m_v.Glow)
    DIALOGS_LOOK_PROPERTY(ColorRef, GlowGradientColor, m_v.GlowGradientColor)
    DIALOGS_LOOK_PROPERTY(ColorRef, GlowRadialColor, m_v.GlowRadialColor)
    DIALOGS_LOOK_PROPERTY(TFillPictureMode, BackGroundPictureMode, m_v.BackGroundPictureMode)
    DIALOGS_LOOK_PROPERTY(TFillPicturePosition, BackGroundPicturePosition, m_v.BackGroundPicturePosition)
    DIALOGS_LOOK_PROPERTY(int, BackGroundPictureLeft, m_v.BackGroundPictureLeft)
    DIALOGS_LOOK_PROPERTY(int, BackGroundPictureTop, m_v.BackGroundPictureTop)
    DIALOGS_LOOK_PROPERTY(bool, BackGroundPictureAspectRatio, m_v.BackGroundPictureAspectRatio)
    DIALOGS_LOOK_PROPERTY(TPictureMode, BackGroundPictureAspectMode, m_v.BackGroundPictureAspectMode)
    DIALOGS_LOOK_PROPERTY(TFillPicturePosition, PicturePosition, m_v.PicturePosition)
    DIALOGS_LOOK_PROPERTY(int, PictureLeft, m_v.PictureLeft)
    DIALOGS_LOOK_PROPERTY(int, PictureTop, m_v.PictureTop)
    DIALOGS_LOOK_PROPERTY(TFillPictureSize, PictureSize, m_v.PictureSize)
    DIALOGS_LOOK_PROPERTY(int, PictureWidth, m_v.PictureWidth)
    DIALOGS_LOOK_PROPERTY(int, PictureHeight, m_v.PictureHeight)
    DIALOGS_LOOK_PROPERTY(bool, PictureAspectRatio, m_v.PictureAspectRatio)
    DIALOGS_LOOK_PROPERTY(TPictureMode, PictureAspectMode, m_v.PictureAspectMode)

    [[nodiscard]] const Values& values() const { return m_v; }
    // Both pictures are returned by non-const reference, so callers change the fill's own pictures
    // in place.
    [[nodiscard]] TGDIPPicture& BackGroundPicture() { return m_backGroundPicture; }
    [[nodiscard]] TGDIPPicture& Picture() { return m_picture; }

    // Focus marking of the last painted rectangle (not stored).
    bool Focus = false;
    // Like Focus, FocusColor lies outside Values, so comparing Values ignores it.
    ColorRef FocusColor = platform::gdi::clBlack;
    [[nodiscard]] QRectF FocusRect() const { return m_focusRect; }

    // Copies every stored value and both pictures; notifies once.
    void Assign(const TGDIPFill& other);

    // Paints the fill over `rect`; an opacity argument of 255 stands for the
    // fill's own value. `outRect` gets the area left after the shadow.
    void Fill(TGPGraphics& g, const QRectF& rect, QRectF* outRect = nullptr, int opacityMirrorTo = 255,
              int opacityMirror = 255, int opacityTo = 255, int opacity = 255, int borderOpacity = 255);

private:
    // Fill's five opacity arguments in the same order, passed to paintBody as one value.
    struct Opacities {
        int mirrorTo, mirror, to, main, border;
    };
    // The rectangle is taken by reference, so painting the shadow can narrow the area used
    // afterwards. Fill reports that area through outRect.
    void paintShadow(TGPGraphics& g, QRectF& r) const;
    void paintBody(TGPGraphics& g, const QRectF& r, const Opacities& o) const;
    // Paints one part from two colours and two opacities, with a gradient type, a hatch and a
    // rounding type; mirror tells which part is meant.
    void partFill(TGPGraphics& g, const QRectF& r, ColorRef c1, ColorRef c2, int o1, int o2,
                  TGradientType type, dialogs::HatchStyle hatch, TFillRoundingType rt, bool mirror) const;
    // The arguments are ordered c1, o1, c2, o2, unlike partFill's c1, c2, o1, o2, so calls cannot
    // be copied between the two unchanged.
    void radialFill(TGPGraphics& g, const QRectF& r, ColorRef c1, int o1, ColorRef c2, int o2,
                    TFillRoundingType rt, bool lower) const;
    void paintGlow(TGPGraphics& g, const QRectF& r) const;
    // One routine for any picture. The caller supplies the placement, custom point, aspect flag
    // and mode, so both pictures' settings go through the same code.
    void drawPicture(TGPGraphics& g, TGDIPPicture& pic, TFillPicturePosition pos, const QRectF& area,
                     QSizeF size, QPointF custom, bool aspect, TPictureMode mode) const;

    // Every stored setting. The two pictures and the focus rectangle sit outside it.
    Values m_v;
    TGDIPPicture m_backGroundPicture;
    TGDIPPicture m_picture;
    QRectF m_focusRect;
};

} // namespace dialogs
