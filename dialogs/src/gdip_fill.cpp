/*
 * Paints a configurable fill into a rectangle, in this order: shadow, gradient body (whole, or a
 * main upper part and a mirrored lower part), inner background picture, border, glow, focus frame,
 * outer background picture and foreground picture. Fill runs these steps. paintShadow shrinks the
 * rectangle that every later step uses, and outRect receives the final one. Free helpers build
 * rounded-corner paths and place pictures in an area. Changes to either picture are passed on
 * through the fill's own change notice.
 */
#include "dialogs/gdip_fill.h"

#include <QLinearGradient>
#include <algorithm>
#include <cmath>

namespace dialogs
{

using platform::gdi::clNone;

// The path runs clockwise from the top-left. Each corner is either a quarter arc whose diameter is
// twice the rounding, or a zero-length line that keeps the square corner point. Example: rounding
// 5 with rtTop gives 10x10 arcs at both top corners and square bottom corners.
QPainterPath FillRoundedPath(const QRectF& r, qreal rounding, TFillRoundingType type)
{
    const bool tl = type == rtTop || type == rtBoth || type == rtLeft;
    const bool tr = type == rtTop || type == rtBoth || type == rtRight;
    const bool br = type == rtBottom || type == rtBoth || type == rtRight;
    const bool bl = type == rtBottom || type == rtBoth || type == rtLeft;
    const qreal d = 2 * std::max<qreal>(rounding, 0);
    const qreal X = r.x(), Y = r.y(), W = r.width(), H = r.height();
    TGPGraphicsPath p(Qt::WindingFill);
    if (d <= 0) {
        p.AddRectangle(r);
        return p.path();
    }
    if (tl)
        p.AddArc(QRectF(X, Y, d, d), 180, 90);
    else
        p.AddLine(QPointF(X, Y), QPointF(X, Y));
    if (tr)
        p.AddArc(QRectF(X + W - d, Y, d, d), 270, 90);
    else
        p.AddLine(QPointF(X + W, Y), QPointF(X + W, Y));
    if (br)
        p.AddArc(QRectF(X + W - d, Y + H - d, d, d), 0, 90);
    else
        p.AddLine(QPointF(X + W, Y + H), QPointF(X + W, Y + H));
    if (bl)
        p.AddArc(QRectF(X, Y + H - d, d, d), 90, 90);
    else
        p.AddLine(QPointF(X, Y + H), QPointF(X, Y + H));
    p.CloseFigure();
    return p.path();
}

QRectF PicturePlacement(TFillPicturePosition position, const QRectF& area, QSizeF size, QPointF custom)
{
    // Works in whole pixels: the area edges and the picture size are truncated to int, and the
    // centre offsets use integer division. Example: an area 101 wide from 0 with a picture 40 wide
    // gives cx = (101 - 40) / 2 = 30.
    const int L = static_cast<int>(area.left()), T = static_cast<int>(area.top());
    const int R = static_cast<int>(area.left() + area.width()),
              B = static_cast<int>(area.top() + area.height());
    const int w = static_cast<int>(size.width()), h = static_cast<int>(size.height());
    const int cx = L + (R - L - w) / 2, cy = T + (B - T - h) / 2;
    QPointF at;
    switch (position) {
    case ppTopLeft:
        at = {qreal(L), qreal(T)};
        break;
    case ppTopCenter:
        at = {qreal(cx), qreal(T)};
        break;
    case ppTopRight:
        at = {qreal(R - w), qreal(T)};
        break;
    case ppBottomLeft:
        at = {qreal(L), qreal(B - h)};
        break;
    case ppBottomCenter:
        at = {qreal(cx), qreal(B - h)};
        break;
    case ppBottomRight:
        at = {qreal(R - w), qreal(B - h)};
        break;
    case ppCenterLeft:
        at = {qreal(L), qreal(cy)};
        break;
    case ppCenterCenter:
        at = {qreal(cx), qreal(cy)};
        break;
    case ppCenterRight:
        at = {qreal(R - w), qreal(cy)};
        break;
    case ppCustom:
        at = custom;
        break;
    case ppTiled:
    // Tiled and stretched placements cover the whole area.
    case ppStretched:
        return area;
    }
    return QRectF(at, size);
}

QRectF StretchedPlacement(const QRectF& area, QSizeF size, bool aspectRatio, TPictureMode mode)
{
    // Without aspect ratio, a stretched picture fills the whole area.
    if (!aspectRatio)
        return area;
    const qreal w = size.width(), h = size.height();
    // An empty picture or area gives an empty rectangle, and drawPicture then draws nothing.
    if (w <= 0 || h <= 0 || area.width() <= 0 || area.height() <= 0)
        return {};
    QSizeF s;
    // pmNormal keeps a picture that is smaller than the area in both directions at its own size.
    // Otherwise the picture is scaled to fit, limited by the height when the area is relatively
    // wider. Example: a 200x100 area and a 50x50 picture in another mode: 2 > 1, so 100x100,
    // placed 50 from the left.
    if (w < area.width() && h < area.height() && mode == pmNormal)
        s = size;
    else if (area.width() / area.height() > w / h)
        s = QSizeF(w * area.height() / h, area.height());
    else
        s = QSizeF(area.width(), h * area.width() / w);
    const QPointF at(area.x() + (area.width() - s.width()) / 2, area.y() + (area.height() - s.height()) / 2);
    // The result is rounded to whole pixels.
    return QRectF(std::round(at.x()), std::round(at.y()), std::round(s.width()), std::round(s.height()));
}

TGDIPFill::TGDIPFill()
{
    // Forwards a change to either picture as a change of the fill, so it is held back during an
    // update like any setter.
    m_backGroundPicture.OnChange = [this] { Changed(); };
    m_picture.OnChange = [this] { Changed(); };
}

void TGDIPFill::Assign(const TGDIPFill& other)
{
    // Assigning a fill to itself does nothing; otherwise every value and both pictures are copied
    // under one update, with one notice at the end.
    if (&other == this)
        return;
    BeginUpdate();
    m_v = other.m_v;
    m_backGroundPicture.Assign(&other.m_backGroundPicture);
    m_picture.Assign(&other.m_picture);
    EndUpdate();
}

namespace
{

// Anti-aliasing for one rounded shape, restored afterwards.
class Smoothing
{
public:
    Smoothing(TGPGraphics& g, bool on) : m_g(g), m_was(g.SmoothingMode()) { g.SetSmoothingMode(on); }
    ~Smoothing() { m_g.SetSmoothingMode(m_was); }

private:
    TGPGraphics& m_g;
    bool m_was;
};

TFillRoundingType topCorners(TFillRoundingType t)
{
    switch (t) {
    case rtTop:
    case rtBoth:
        return rtTop;
    case rtLeft:
    case rtRight:
        return t;
    default:
        return rtNone;
    }
}

TFillRoundingType bottomCorners(TFillRoundingType t)
{
    switch (t) {
    case rtBottom:
    case rtBoth:
        return rtBottom;
    case rtLeft:
    case rtRight:
        return t;
    default:
        return rtNone;
    }
}

bool isLinear(TGradientType t)
{
    return t == gtVertical || t == gtHorizontal || t == gtForwardDiagonal || t == gtBackwardDiagonal ||
           t == gtAngle;
}

// A vertical band from one alpha to another in `color`, full width at the
// outer edge and `inset` narrower on each side at the inner edge.
void glowBand(TGPGraphics& g, const QRectF& r, qreal y0, qreal y1, bool outerAtTop, ARGB from, ARGB to,
              qreal inset)
{
    const qreal outer = outerAtTop ? y0 : y1;
    const qreal inner = outerAtTop ? y1 : y0;
    QPainterPath band;
    band.moveTo(r.left(), outer);
    band.lineTo(r.right(), outer);
    band.lineTo(r.right() - inset, inner);
    band.lineTo(r.left() + inset, inner);
    band.closeSubpath();
    g.FillPath(
        LinearGradientBrush(QRectF(r.left(), y0, r.width(), y1 - y0), from, to, LinearGradientMode::Vertical),
        band);
}

} // namespace

void TGDIPFill::radialFill(TGPGraphics& g, const QRectF& r, ColorRef c1, int o1, ColorRef c2, int o2,
                           TFillRoundingType rt, bool lower) const
{
    // Rounded shapes turn anti-aliasing on; square ones keep the mode the graphics already had.
    Smoothing aa(g, m_v.Rounding > 0 || g.SmoothingMode());
    const QPainterPath path = FillRoundedPath(r, m_v.Rounding, rt);
    const qreal X = r.x(), Y = r.y(), W = r.width(), H = r.height();
    QRectF ellipse;
    QPointF center;
    ARGB base, centerColor, surround;
    // Upper part: c1 fills the part and c2 glows from its top centre over an ellipse that starts
    // half a height above it. Lower part: the roles swap, so c2 is the base and c1 glows from the
    // bottom centre.
    if (!lower) {
        base = ColorToARGB(o1, c1);
        ellipse = QRectF(X, Y - H / 2, W, 1.5 * H);
        center = QPointF(X + W / 2, Y);
        centerColor = ColorToARGB(o2, c2);
        surround = base;
    } else {
        base = ColorToARGB(o2, c2);
        ellipse = QRectF(X, Y, W, 1.5 * H);
        center = QPointF(X + W / 2, Y + H);
        centerColor = ColorToARGB(o1, c1);
        surround = base;
    }
    g.FillPath(SolidBrush(base), path);
    // The clip keeps the glow inside the rounded path, and the glow is painted only where the
    // ellipse and the rectangle overlap.
    g.SetClip(path);
    QPainterPath e;
    e.addEllipse(ellipse);
    QPainterPath area;
    area.addRect(r);
    g.FillPath(EllipseGradientBrush(ellipse, center, centerColor, surround), area.intersected(e));
    g.ResetClip();
}

void TGDIPFill::partFill(TGPGraphics& g, const QRectF& r, ColorRef c1, ColorRef c2, int o1, int o2,
                         TGradientType type, dialogs::HatchStyle hatch, TFillRoundingType rt,
                         bool mirror) const
{
    const bool rounded = m_v.Rounding > 0;
    Smoothing aa(g, rounded || g.SmoothingMode());
    const QPainterPath path = rounded ? FillRoundedPath(r, m_v.Rounding, rt) : QPainterPath();
    // A first colour of clNone paints nothing (gtNone); a missing second colour makes the fill
    // solid.
    const TGradientType mode = c1 == clNone ? gtNone : c2 == clNone ? gtSolid : type;
    // A texture body only tiles the background picture, and only when its position is ppTiled.
    if (mode == gtTexture) {
        if (!m_backGroundPicture.Empty() && m_v.BackGroundPicturePosition == ppTiled) {
            if (rounded)
                m_backGroundPicture.FillPathWithTexture(g, path);
            else
                m_backGroundPicture.FillRectWithTexture(g, r);
        }
        return;
    }
    GradientPaint gp;
    gp.path = rounded ? &path : nullptr;
    gp.rect = r;
    gp.mode = mode;
    gp.color = c1;
    gp.colorTo = c2;
    gp.opacity = o1;
    gp.opacityTo = o2;
    gp.hatch = hatch;
    gp.angle = m_v.Angle;
    // The top-line flag is set only for a linear gradient in the mirrored lower part.
    gp.topLine = mirror && isLinear(mode);
    PaintGradient(g, gp);
}

void TGDIPFill::paintShadow(TGPGraphics& g, QRectF& r) const
{
    const int o = m_v.ShadowOffset;
    if (o <= 0 || m_v.ShadowColor == clNone)
        return;
    // Bottom shadow: a band twice the offset high at the bottom, where shadow colour at alpha 255
    // glows from the band's top centre over a clear base. The body then loses the offset from its
    // height.
    if (m_v.ShadowType == stBottom) {
        radialFill(g, QRectF(r.x(), r.y() + r.height() - 2 * o, r.width(), 2 * o), m_v.ShadowColor, 0,
                   m_v.ShadowColor, 255, rtBottom, false);
        r.setHeight(r.height() - o);
        return;
    }
    const bool surround = m_v.ShadowType == stSurround;
    const qreal rounding = surround ? o : m_v.Rounding;
    const TFillRoundingType rt = surround ? rtBoth : m_v.RoundingType;
    // Clear at the edge, the shadow colour at alpha 180 from a tenth of the
    // way in to the middle: rings of rising alpha over that tenth.
    Smoothing aa(g, true);
    const qreal dx = r.width() * 0.05, dy = r.height() * 0.05;
    // There is one ring per pixel of the wider 5% margin, from 1 to 16 rings. Example: 200x60
    // gives dx 10 and dy 3, so 10 rings at alpha 180*(s+1)/11 = 16, 32 ... 163, and then the
    // middle at 180.
    const int steps = std::clamp(static_cast<int>(std::ceil(std::max(dx, dy))), 1, 16);
    const auto inset = [&](qreal k) { return r.adjusted(dx * k, dy * k, -dx * k, -dy * k); };
    for (int s = 0; s < steps; ++s) {
        QPainterPath ring = FillRoundedPath(inset(qreal(s) / steps), rounding, rt)
                                .subtracted(FillRoundedPath(inset(qreal(s + 1) / steps), rounding, rt));
        g.FillPath(SolidBrush(ColorToARGB(180 * (s + 1) / (steps + 1), m_v.ShadowColor)), ring);
    }
    g.FillPath(SolidBrush(ColorToARGB(180, m_v.ShadowColor)), FillRoundedPath(inset(1), rounding, rt));
    // Surround moves the body right and down by the offset and narrows it by twice the offset;
    // other types keep the top-left and lose the offset on the right. Every type loses the offset
    // at the bottom.
    if (surround) {
        r.translate(o, o);
        r.setWidth(r.width() - 2 * o);
    } else {
        r.setWidth(r.width() - o);
    }
    r.setHeight(r.height() - o);
}

void TGDIPFill::paintBody(TGPGraphics& g, const QRectF& r, const Opacities& o) const
{
    // Paints one part of the body, as a radial glow or through partFill; a radial glow with no
    // ColorTo glows in the main colour itself.
    const auto onePart = [&](const QRectF& part, TFillRoundingType radialType, TFillRoundingType partType) {
        if (m_v.GradientType == gtRadial) {
            if (m_v.Color != clNone)
                radialFill(g, part, m_v.Color, o.main, m_v.ColorTo == clNone ? m_v.Color : m_v.ColorTo, o.to,
                           radialType, false);
        } else {
            partFill(g, part, m_v.Color, m_v.ColorTo, o.main, o.to, m_v.GradientType, m_v.HatchStyle,
                     partType, false);
        }
    };
    // Hatch, texture or no mirror colour paint the body as one part. Otherwise it is split into an
    // upper and a lower part that overlap. Example: H = 20 gives half 10; the top covers rows 0 to
    // 11 and the bottom rows 9 to 20.
    if (m_v.GradientType == gtHatch || m_v.GradientType == gtTexture || m_v.ColorMirror == clNone) {
        onePart(r, m_v.RoundingType, m_v.RoundingType);
        return;
    }
    const qreal X = r.x(), Y = r.y(), W = r.width(), H = r.height();
    const qreal half = std::floor(H / 2);
    const QRectF top(X, Y, W, H - half + 1);
    const QRectF bottom(X, Y + half - 1, W, H - half + 1);
    onePart(top, rtTop, topCorners(m_v.RoundingType));
    // The lower part uses the mirror colours, opacities, gradient and hatch, with bottom corners
    // only.
    if (m_v.GradientMirrorType == gtRadial)
        radialFill(g, bottom, m_v.ColorMirror, o.mirror, m_v.ColorMirrorTo, o.mirrorTo, rtBottom, true);
    else
        partFill(g, bottom, m_v.ColorMirror, m_v.ColorMirrorTo, o.mirror, o.mirrorTo, m_v.GradientMirrorType,
                 m_v.HatchStyleMirror, bottomCorners(m_v.RoundingType), true);
}

void TGDIPFill::paintGlow(TGPGraphics& g, const QRectF& r) const
{
    if (m_v.Glow == gmNone)
        return;
    Smoothing aa(g, true);
    QPainterPath clip;
    clip.addRect(r);
    g.SetClip(clip);
    const QRectF in = r.adjusted(1, 1, -1, -1);
    if (m_v.Glow == gmGradient || m_v.Glow == gmRadialGradient) {
        g.DrawPath(TGPPen(ColorToARGB(200, m_v.GlowGradientColor), 1),
                   FillRoundedPath(in, m_v.Rounding, m_v.RoundingType));
        const ColorRef white = m_v.GlowGradientColor;
        // Gradient glow: a line one pixel in; a 4-pixel band fading from alpha 175 at the top
        // edge; a 7-pixel band rising to 220 at the bottom edge. Both bands are 5 pixels narrower
        // on each side at their inner edge.
        glowBand(g, r, r.top(), r.top() + 4, true, ColorToARGB(175, white), ColorToARGB(0, white), 5);
        glowBand(g, r, r.bottom() - 7, r.bottom(), false, ColorToARGB(0, white), ColorToARGB(220, white), 5);
    }
    if (m_v.Glow == gmRadial || m_v.Glow == gmRadialGradient) {
        // Radial glow: an ellipse 10 pixels in from each side, starting half a height above the
        // inner rectangle and three times its height tall, fading from GlowRadialColor at the
        // bottom centre to clear.
        const QRectF ellipse(in.x() + 10, in.y() - in.height() / 2, in.width() - 20, 3 * in.height());
        const QPointF center(in.center().x(), in.bottom());
        g.FillEllipse(EllipseGradientBrush(ellipse, center, ColorToARGB(150, m_v.GlowRadialColor),
                                           ColorToARGB(0, m_v.Color)),
                      ellipse);
    }
    g.ResetClip();
}

void TGDIPFill::drawPicture(TGPGraphics& g, TGDIPPicture& pic, TFillPicturePosition pos, const QRectF& area,
                            QSizeF size, QPointF custom, bool aspect, TPictureMode mode) const
{
    if (pic.Empty())
        return;
    if (pos == ppTiled) {
        pic.FillRectWithTexture(g, area);
        return;
    }
    const QRectF target = pos == ppStretched ? StretchedPlacement(area, size, aspect, mode)
                                             : PicturePlacement(pos, area, size, custom);
    if (target.width() <= 0 || target.height() <= 0)
        return;
    pic.DrawOnGraphics(g, target);
}

void TGDIPFill::Fill(TGPGraphics& g, const QRectF& rect, QRectF* outRect, int opacityMirrorTo,
                     int opacityMirror, int opacityTo, int opacity, int borderOpacity)
{
    // A passed opacity of 255 means the fill's own setting; any other value replaces it for this
    // call.
    const auto pick = [](int given, int own) { return given == 255 ? own : given; };
    const Opacities o{pick(opacityMirrorTo, m_v.OpacityMirrorTo), pick(opacityMirror, m_v.OpacityMirror),
                      pick(opacityTo, m_v.OpacityTo), pick(opacity, m_v.Opacity),
                      pick(borderOpacity, m_v.BorderOpacity)};
    QRectF r = rect;
    const bool border = m_v.BorderWidth > 0 && m_v.BorderColor != clNone;

    // A rectangle one pixel wide or high gets no shadow, body or inner picture, only the border as
    // a line from its top-left to its opposite corner.
    if (r.width() == 1 || r.height() == 1) {
        if (border)
            g.DrawLine(TGPPen(ColorToARGB(o.border, m_v.BorderColor), m_v.BorderWidth), r.topLeft(),
                       QPointF(r.x() + r.width(), r.y() + r.height()));
    } else {
        // paintShadow shrinks r, so everything painted after it uses the area the shadow leaves.
        paintShadow(g, r);
        paintBody(g, r, o);
        if (m_v.BackGroundPictureMode == pmInsideFill && m_v.GradientType == gtTexture &&
            !m_backGroundPicture.Empty()) {
            // The inner background picture is clipped to the rounded body.
            g.SetClip(FillRoundedPath(r, m_v.Rounding, m_v.RoundingType));
            drawPicture(g, m_backGroundPicture, m_v.BackGroundPicturePosition, r,
                        QSizeF(m_backGroundPicture.Width(), m_backGroundPicture.Height()),
                        QPointF(m_v.BackGroundPictureLeft, m_v.BackGroundPictureTop),
                        m_v.BackGroundPictureAspectRatio, m_v.BackGroundPictureAspectMode);
            g.ResetClip();
        }
        if (border) {
            Smoothing aa(g, m_v.Rounding > 0 || g.SmoothingMode());
            g.DrawPath(TGPPen(ColorToARGB(o.border, m_v.BorderColor), m_v.BorderWidth),
                       FillRoundedPath(r, m_v.Rounding, m_v.RoundingType));
        }
    }

    paintGlow(g, r);

    const qreal bw = m_v.BorderWidth;
    // m_focusRect is stored even when Focus is off. The dotted frame is drawn without
    // anti-aliasing, with the rounding reduced by the border width.
    m_focusRect = r.adjusted(bw, bw, -bw, -bw);
    if (Focus) {
        Smoothing off(g, false);
        TGPPen pen(ColorToARGB(o.main, FocusColor), 1);
        pen.SetDashStyle(DashStyle::Dot);
        g.DrawPath(pen, FillRoundedPath(m_focusRect, m_v.Rounding - bw, m_v.RoundingType));
    }

    // The outer background picture is drawn after the border and the glow, with no clip.
    if (m_v.BackGroundPictureMode == pmOutsideFill && m_v.GradientType == gtTexture)
        drawPicture(g, m_backGroundPicture, m_v.BackGroundPicturePosition, r,
                    QSizeF(m_backGroundPicture.Width(), m_backGroundPicture.Height()),
                    QPointF(m_v.BackGroundPictureLeft, m_v.BackGroundPictureTop),
                    m_v.BackGroundPictureAspectRatio, m_v.BackGroundPictureAspectMode);
    if (!m_picture.Empty()) {
        // psOriginal uses the picture's own size; any other setting uses PictureWidth and
        // PictureHeight.
        const QSizeF size = m_v.PictureSize == psOriginal ? QSizeF(m_picture.Width(), m_picture.Height())
                                                          : QSizeF(m_v.PictureWidth, m_v.PictureHeight);
        drawPicture(g, m_picture, m_v.PicturePosition, r, size, QPointF(m_v.PictureLeft, m_v.PictureTop),
                    m_v.PictureAspectRatio, m_v.PictureAspectMode);
    }
    // The caller gets the rectangle after the shadow's shrinking, which is also the one the glow
    // and the pictures used.
    if (outRect)
        *outRect = r;
}

} // namespace dialogs
