#pragma once
// The frame of a control: custom inner and outer bevels, a standard border
// style, window edges or the client edge, with the pixels it takes on each
// side and the rectangle it leaves inside.
#include "controls/ctl_draw.h"

class TCTLBevel : public TCTLObject
{
public:
    explicit TCTLBevel(QObject* parent = nullptr) : TCTLObject(parent) {}

    [[nodiscard]] TCTLBevelStyle StyleInner() const { return styleInner_; }
    // Leaving bvShadow on one side clears the other; choosing it sets both.
    void SetStyleInner(TCTLBevelStyle v);
    [[nodiscard]] TCTLBevelStyle StyleOuter() const { return styleOuter_; }
    void SetStyleOuter(TCTLBevelStyle v);
    [[nodiscard]] quint8 WidthInner() const { return widthInner_; }
    void SetWidthInner(quint8 v) { SetField(widthInner_, v); }
    [[nodiscard]] quint8 WidthOuter() const { return widthOuter_; }
    void SetWidthOuter(quint8 v) { SetField(widthOuter_, v); }
    [[nodiscard]] ColorRef BorderColor() const { return borderColor_; }
    void SetBorderColor(ColorRef v) { SetField(borderColor_, v); }
    [[nodiscard]] quint8 BorderInnerWidth() const { return borderInnerWidth_; }
    void SetBorderInnerWidth(quint8 v) { SetField(borderInnerWidth_, v); }
    [[nodiscard]] quint8 BorderWidth() const { return borderWidth_; }
    void SetBorderWidth(quint8 v) { SetField(borderWidth_, v); }
    [[nodiscard]] TCTLFrameSides BorderSides() const { return borderSides_; }
    void SetBorderSides(TCTLFrameSides v) { SetField(borderSides_, v); }
    [[nodiscard]] TCTLEdgeStyle EdgeStyle() const { return edgeStyle_; }
    void SetEdgeStyle(TCTLEdgeStyle v) { SetField(edgeStyle_, v); }
    [[nodiscard]] ColorRef LightColor() const { return lightColor_; }
    void SetLightColor(ColorRef v) { SetField(lightColor_, v); }
    [[nodiscard]] TCTLBevelMode Mode() const { return mode_; }
    void SetMode(TCTLBevelMode v) { SetField(mode_, v); }
    [[nodiscard]] ColorRef ShadowColor() const { return shadowColor_; }
    void SetShadowColor(ColorRef v) { SetField(shadowColor_, v); }
    [[nodiscard]] TCTLBorderStyle StandardStyle() const { return standardStyle_; }
    // Notifies only in bmStandard mode.
    void SetStandardStyle(TCTLBorderStyle v);
    // Set by owners that draw the Windows border themselves (bevel panels).
    [[nodiscard]] bool WindowSupports() const { return windowSupports_; }
    void SetWindowSupports(bool v) { SetField(windowSupports_, v); }

    // Pixels the frame takes on the left and top, and on the right and
    // bottom; both are recomputed on every change.
    [[nodiscard]] int Extent() const { return extent_; }
    [[nodiscard]] int FarExtent() const { return farExtent_; }
    [[nodiscard]] int ComputeExtent() const;
    [[nodiscard]] Rect InnerRect(const Rect& r) const;
    // Draws the frame over r and returns the rectangle left inside. A
    // transparent bevel fills none of its bands.
    Rect Paint(Canvas& c, Rect r, bool transparent) const;

    void NotifyChange() override;
    bool Assign(const TCTLObject& source) override;
    [[nodiscard]] QString SummaryText() const override;

private:
    void setCoupledStyle(TCTLBevelStyle& side, TCTLBevelStyle& other, TCTLBevelStyle v);
    void band(Canvas& c, Rect& r, int width, bool transparent) const;

    TCTLBevelStyle styleInner_ = TCTLBevelStyle::bvNone;
    TCTLBevelStyle styleOuter_ = TCTLBevelStyle::bvNone;
    quint8 widthInner_ = 1;
    quint8 widthOuter_ = 1;
    ColorRef borderColor_ = platform::gdi::clBtnFace;
    quint8 borderInnerWidth_ = 0;
    quint8 borderWidth_ = 0;
    TCTLFrameSides borderSides_ = fsBottom | fsLeft | fsRight | fsTop;
    TCTLEdgeStyle edgeStyle_ = TCTLEdgeStyle::etEtched;
    int extent_ = 0;
    int farExtent_ = 0;
    ColorRef lightColor_ = platform::gdi::clBtnHighlight;
    TCTLBevelMode mode_ = TCTLBevelMode::bmCustom;
    bool windowSupports_ = false;
    ColorRef shadowColor_ = platform::gdi::clBtnShadow;
    TCTLBorderStyle standardStyle_ = TCTLBorderStyle::lsSingleLowered;
};
