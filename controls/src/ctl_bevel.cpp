/*
 * Describes a control border in one of four modes, and both measures and paints it. Setters and
 * Assign end in NotifyChange, which recomputes extent_, the border width kept on each side. It
 * also recomputes farExtent_, which differs only for a custom outer shadow that is wider at the
 * right and bottom. InnerRect uses these to find the content area. Paint draws the border and
 * returns the rectangle left inside it, using band for the plain rings of border colour.
 */
#include "controls/ctl_bevel.h"

using namespace platform::gdi;

namespace
{

using S = TCTLBevelStyle;

bool isFrame(S s)
{
    return s == S::bvFrameLowered || s == S::bvFrameRaised;
}

unsigned edgeKind(TCTLEdgeStyle s)
{
    switch (s) {
    case TCTLEdgeStyle::etRaisedInner:
        return BDR_RAISEDINNER;
    case TCTLEdgeStyle::etRaisedOuter:
        return BDR_RAISEDOUTER;
    case TCTLEdgeStyle::etSunkenInner:
        return BDR_SUNKENINNER;
    case TCTLEdgeStyle::etSunkenOuter:
        return BDR_SUNKENOUTER;
    case TCTLEdgeStyle::etBump:
        return EDGE_BUMP;
    case TCTLEdgeStyle::etEtched:
        return EDGE_ETCHED;
    case TCTLEdgeStyle::etRaised:
        return EDGE_RAISED;
    case TCTLEdgeStyle::etSunken:
        return EDGE_SUNKEN;
    }
    return EDGE_ETCHED;
}

} // namespace

void TCTLBevel::setCoupledStyle(TCTLBevelStyle& side, TCTLBevelStyle& other, TCTLBevelStyle v)
{
    if (v == side)
        return;
    // Both sides share the shadow style: setting it on one side sets it on the other, and moving
    // one side off it resets the other to bvNone.
    if (v == S::bvShadow)
        other = S::bvShadow;
    else if (side == S::bvShadow)
        other = S::bvNone;
    side = v;
    NotifyChange();
}

void TCTLBevel::SetStyleInner(TCTLBevelStyle v)
{
    setCoupledStyle(styleInner_, styleOuter_, v);
}

void TCTLBevel::SetStyleOuter(TCTLBevelStyle v)
{
    setCoupledStyle(styleOuter_, styleInner_, v);
}

void TCTLBevel::SetStandardStyle(TCTLBorderStyle v)
{
    if (v == standardStyle_)
        return;
    standardStyle_ = v;
    // The standard style matters only in standard mode, so other modes skip the notice.
    if (mode_ == TCTLBevelMode::bmStandard)
        NotifyChange();
}

int TCTLBevel::ComputeExtent() const
{
    switch (mode_) {
    case TCTLBevelMode::bmCustom: {
        if (styleInner_ == S::bvShadow)
            return widthInner_ + borderInnerWidth_;
        // Example: borderWidth_ 1, no inner border, outer bvFrameLowered of width 2 and a
        // non-frame inner style of width 1 give 1 + (2+1) + 1 = 5.
        int e = borderWidth_ + borderInnerWidth_;
        if (styleInner_ == S::bvNone && styleOuter_ == S::bvNone)
            return e;
        if (styleOuter_ != S::bvNone)
            e += widthOuter_ + (isFrame(styleOuter_) ? 1 : 0);
        if (styleInner_ != S::bvNone)
            e += widthInner_ + (isFrame(styleInner_) ? 1 : 0);
        return e;
    }
    case TCTLBevelMode::bmStandard:
        return BorderStyleWidth(standardStyle_) + borderInnerWidth_;
    case TCTLBevelMode::bmEdge:
        // An edge on any side costs the full 2 pixels in the extent.
        return (borderSides_ ? 2 : 0) + borderInnerWidth_;
    case TCTLBevelMode::bmWindows:
        return windowSupports_ ? 0 : borderInnerWidth_ + 2;
    }
    return 0;
}

void TCTLBevel::NotifyChange()
{
    extent_ = ComputeExtent();
    farExtent_ = extent_;
    if (mode_ == TCTLBevelMode::bmCustom && styleOuter_ == S::bvShadow)
        farExtent_ = widthInner_ + widthOuter_ + borderInnerWidth_;
    TCTLObject::NotifyChange();
}

Rect TCTLBevel::InnerRect(const Rect& r) const
{
    if (mode_ == TCTLBevelMode::bmCustom && styleOuter_ == S::bvShadow) {
        const int near = widthInner_ + borderInnerWidth_;
        const int far = widthInner_ + widthOuter_ + borderInnerWidth_;
        // The shadow sits at the right and bottom: rect (0,0,100,50) with inner width 1, outer
        // width 3 and no inner border gives (1,1,96,46).
        return {r.left + near, r.top + near, r.right - far, r.bottom - far};
    }
    return r.inflated(-extent_, -extent_);
}

void TCTLBevel::band(Canvas& c, Rect& r, int width, bool transparent) const
{
    // A transparent band paints nothing but still shrinks r, so the layout is the same either way.
    if (transparent) {
        r = r.inflated(-width, -width);
        return;
    }
    for (int i = 0; i < width; ++i) {
        c.frameRect(r, borderColor_);
        r = r.inflated(-1, -1);
    }
}

Rect TCTLBevel::Paint(Canvas& c, Rect r, bool transparent) const
{
    // A zero extent draws nothing, not even the inner band.
    if (extent_ == 0)
        return r;
    switch (mode_) {
    case TCTLBevelMode::bmCustom:
        if (styleOuter_ == S::bvShadow) {
            DrawShadowBevel(c, r, borderColor_, shadowColor_, lightColor_, widthOuter_, widthInner_,
                            transparent);
        } else {
            DrawBevelFrame(c, r, styleOuter_, lightColor_, shadowColor_, widthOuter_);
            band(c, r, borderWidth_, transparent);
            DrawBevelFrame(c, r, styleInner_, lightColor_, shadowColor_, widthInner_);
        }
        break;
    case TCTLBevelMode::bmStandard:
        DrawBorderStyle(c, r, standardStyle_);
        break;
    case TCTLBevelMode::bmEdge: {
        if (!borderSides_)
            break;
        unsigned flags = 0;
        flags |= (borderSides_ & fsLeft) ? BF_LEFT : 0u;
        flags |= (borderSides_ & fsTop) ? BF_TOP : 0u;
        flags |= (borderSides_ & fsRight) ? BF_RIGHT : 0u;
        flags |= (borderSides_ & fsBottom) ? BF_BOTTOM : 0u;
        Rect edge = r;
        DrawEdge(c, edge, edgeKind(edgeStyle_), flags);
        const Rect outer = r;
        // Sides without an edge get a 2-pixel strip in the current brush colour, yet r shrinks
        // only on the sides that have an edge.
        if (!transparent) {
            const ColorRef fill = c.brushColor();
            if (!(flags & BF_LEFT))
                c.fillRect({outer.left, outer.top, outer.left + 2, outer.bottom}, fill);
            if (!(flags & BF_TOP))
                c.fillRect({outer.left, outer.top, outer.right, outer.top + 2}, fill);
            if (!(flags & BF_RIGHT))
                c.fillRect({outer.right - 2, outer.top, outer.right, outer.bottom}, fill);
            if (!(flags & BF_BOTTOM))
                c.fillRect({outer.left, outer.bottom - 2, outer.right, outer.bottom}, fill);
        }
        r.left += (flags & BF_LEFT) ? 2 : 0;
        r.top += (flags & BF_TOP) ? 2 : 0;
        r.right -= (flags & BF_RIGHT) ? 2 : 0;
        r.bottom -= (flags & BF_BOTTOM) ? 2 : 0;
        break;
    }
    case TCTLBevelMode::bmWindows:
        DrawBorderStyle(c, r, TCTLBorderStyle::lsLoweredExt);
        break;
    }
    // Every mode ends with the inner border band, drawn inside whatever the mode drew.
    band(c, r, borderInnerWidth_, transparent);
    return r;
}

bool TCTLBevel::Assign(const TCTLObject& source)
{
    const auto* src = dynamic_cast<const TCTLBevel*>(&source);
    if (!src)
        return TCTLObject::Assign(source);
    // Assigning to itself returns true without an extra notice.
    if (src == this)
        return true;
    styleInner_ = src->styleInner_;
    styleOuter_ = src->styleOuter_;
    widthInner_ = src->widthInner_;
    widthOuter_ = src->widthOuter_;
    borderSides_ = src->borderSides_;
    borderInnerWidth_ = src->borderInnerWidth_;
    borderWidth_ = src->borderWidth_;
    borderColor_ = src->borderColor_;
    lightColor_ = src->lightColor_;
    shadowColor_ = src->shadowColor_;
    mode_ = src->mode_;
    standardStyle_ = src->standardStyle_;
    edgeStyle_ = src->edgeStyle_;
    windowSupports_ = src->windowSupports_;
    NotifyChange();
    return true;
}

QString TCTLBevel::SummaryText() const
{
    static const char* const names[] = {"Custom style", "Standard style", "Edged style", "Windows style"};
    // The numeric value of mode_ indexes the four names, so their order has to follow
    // TCTLBevelMode.
    return QStringLiteral("{%1}").arg(QLatin1String(names[static_cast<int>(mode_)]));
}
