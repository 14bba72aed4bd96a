/*
 * Builds a GDI+-style drawing layer over a QPainter: colour values become ARGB, pens and brushes
 * cover solid, gradient, hatch and texture fills, paths are built figure by figure, and a graphics
 * object wraps the painter for its lifetime. TGPGraphics saves the painter state when constructed
 * and restores it when destroyed, and keeps a half-pixel offset set by SetSmoothingMode. Image and
 * text drawing subtract that offset so they land on whole pixels either way. Text is padded by a
 * side bearing of one sixth of the font height on each side. DrawTextGdip and PaintGradient turn a
 * rectangle with colours, flags or a GradientPaint into calls on a TGPGraphics.
 */
#include "dialogs/gdip_layer.h"

#include "dialogs/gdip_picture.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainterPathStroker>
#include <QRadialGradient>
#include <cmath>

namespace dialogs
{

using platform::gdi::clNone;

// clNone becomes white before the alpha is applied; every other colour is first resolved through
// platform::gdi::ColorToRGB.
ARGB ColorToARGB(int alpha, ColorRef c)
{
    const ColorRef rgb = c == clNone ? 0xFFFFFF : platform::gdi::ColorToRGB(c);
    return MakeARGB(alpha, platform::gdi::GetRValue(rgb), platform::gdi::GetGValue(rgb),
                    platform::gdi::GetBValue(rgb));
}

ARGB ColorToOpaqueARGB(ColorRef c)
{
    return ColorToARGB(255, c);
}

QColor toQColor(ARGB argb)
{
    // The ARGB value is read as a QRgb, so alpha must sit in the top byte and blue in the lowest.
    return QColor::fromRgba(argb);
}

// Gives a Qt pattern only for the seven hatch styles with a direct Qt counterpart; every other
// style yields nullopt.
std::optional<Qt::BrushStyle> QtHatchPattern(HatchStyle style)
{
    switch (style) {
    case HatchStyleHorizontal:
        return Qt::HorPattern;
    case HatchStyleVertical:
        return Qt::VerPattern;
    case HatchStyleForwardDiagonal:
        return Qt::FDiagPattern;
    case HatchStyleBackwardDiagonal:
        return Qt::BDiagPattern;
    case HatchStyleCross:
        return Qt::CrossPattern;
    case HatchStyleDiagonalCross:
        return Qt::DiagCrossPattern;
    case HatchStyle50Percent:
        return Qt::Dense4Pattern;
    default:
        return std::nullopt;
    }
}

// Other styles fall back to the closest fixed Qt pattern. Percent and confetti styles get a dense
// pattern of similar coverage, directional styles the line pattern of the same direction, and
// grids and bricks a cross. Anything unlisted gets the half-tone Dense4.
Qt::BrushStyle NearestHatchPattern(HatchStyle style)
{
    if (const auto own = QtHatchPattern(style))
        return *own;
    switch (style) {
    case HatchStyle05Percent:
        return Qt::Dense7Pattern;
    case HatchStyle10Percent:
    case HatchStyle20Percent:
    case HatchStyleSmallConfetti:
    case HatchStyleDivot:
        return Qt::Dense6Pattern;
    case HatchStyle25Percent:
    case HatchStyle30Percent:
    case HatchStyle40Percent:
    case HatchStyleLargeConfetti:
        return Qt::Dense5Pattern;
    case HatchStyle60Percent:
    case HatchStyle70Percent:
    case HatchStyle75Percent:
    case HatchStyleTrellis:
        return Qt::Dense3Pattern;
    case HatchStyle80Percent:
    case HatchStyle90Percent:
        return Qt::Dense2Pattern;
    case HatchStyleLightDownwardDiagonal:
    case HatchStyleDarkDownwardDiagonal:
    case HatchStyleWideDownwardDiagonal:
    case HatchStyleDashedDownwardDiagonal:
        return Qt::FDiagPattern;
    case HatchStyleLightUpwardDiagonal:
    case HatchStyleDarkUpwardDiagonal:
    case HatchStyleWideUpwardDiagonal:
    case HatchStyleDashedUpwardDiagonal:
    case HatchStyleDiagonalBrick:
    case HatchStyleShingle:
        return Qt::BDiagPattern;
    case HatchStyleLightVertical:
    case HatchStyleNarrowVertical:
    case HatchStyleDarkVertical:
    case HatchStyleDashedVertical:
        return Qt::VerPattern;
    case HatchStyleLightHorizontal:
    case HatchStyleNarrowHorizontal:
    case HatchStyleDarkHorizontal:
    case HatchStyleDashedHorizontal:
    case HatchStyleZigZag:
    case HatchStyleWave:
        return Qt::HorPattern;
    case HatchStyleHorizontalBrick:
    case HatchStylePlaid:
    case HatchStyleDottedGrid:
    case HatchStyleSmallGrid:
        return Qt::CrossPattern;
    case HatchStyleWeave:
    case HatchStyleDottedDiamond:
    case HatchStyleOutlinedDiamond:
        return Qt::DiagCrossPattern;
    default:
        return Qt::Dense4Pattern;
    }
}

TGPPen::TGPPen(ARGB color, qreal width) : m_pen(toQColor(color), width)
{
    // Set explicitly because a QPen defaults to square caps and bevel joins.
    m_pen.setCapStyle(Qt::FlatCap);
    m_pen.setJoinStyle(Qt::MiterJoin);
}

void TGPPen::SetDashStyle(DashStyle style)
{
    static constexpr Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                              Qt::DashDotDotLine};
    // The DashStyle value indexes the table directly, so it must lie in 0..4, in the order solid,
    // dash, dot, dash-dot, dash-dot-dot.
    m_pen.setStyle(styles[static_cast<int>(style)]);
}

QBrush SolidBrush(ARGB color)
{
    return QBrush(toQColor(color));
}

namespace
{

QBrush lineBrush(QPointF from, QPointF to, ARGB c1, ARGB c2)
{
    // c1 sits at the start point and c2 at the end; beyond them Qt's default pad spread repeats
    // the end colours.
    QLinearGradient g(from, to);
    g.setColorAt(0, toQColor(c1));
    g.setColorAt(1, toQColor(c2));
    return QBrush(g);
}

} // namespace

// Gradient endpoints are corners of r. Horizontal runs along the top edge left to right, vertical
// runs top to bottom, forward diagonal goes from top-left to bottom-right, and backward diagonal
// from top-right to bottom-left.
QBrush LinearGradientBrush(const QRectF& r, ARGB c1, ARGB c2, LinearGradientMode mode)
{
    switch (mode) {
    case LinearGradientMode::Horizontal:
        return lineBrush(r.topLeft(), r.topRight(), c1, c2);
    case LinearGradientMode::Vertical:
        return lineBrush(r.topLeft(), r.bottomLeft(), c1, c2);
    case LinearGradientMode::ForwardDiagonal:
        return lineBrush(r.topLeft(), r.bottomRight(), c1, c2);
    case LinearGradientMode::BackwardDiagonal:
        return lineBrush(r.topRight(), r.bottomLeft(), c1, c2);
    }
    // A mode value outside the enum falls through to a flat c1 brush.
    return SolidBrush(c1);
}

QBrush LinearGradientBrushAngle(const QRectF& r, ARGB c1, ARGB c2, qreal angle)
{
    const qreal rad = qDegreesToRadians(angle);
    const QPointF d(std::cos(rad), std::sin(rad));
    // half is half the length of the rectangle's projection onto direction d, so the axis exactly
    // spans r. Example: a 100×50 rect at 0° gives half 50; at 90° it gives 25. Since y grows
    // downward, positive angles turn clockwise on screen.
    const qreal half = (std::abs(r.width() * d.x()) + std::abs(r.height() * d.y())) / 2;
    return lineBrush(r.center() - half * d, r.center() + half * d, c1, c2);
}

QBrush EllipseGradientBrush(const QRectF& ellipse, QPointF center, ARGB centerColor, ARGB surroundColor)
{
    const qreal rx = ellipse.width() / 2;
    const qreal ry = ellipse.height() / 2;
    // A zero-width or zero-height ellipse cannot be scaled onto, so the fill is the flat surround
    // colour.
    if (rx <= 0 || ry <= 0)
        return SolidBrush(surroundColor);
    // A unit circle mapped onto the ellipse; the focal point is the centre.
    const QPointF c = ellipse.center();
    // The focal point is center in unit-circle coordinates. Example: ellipse (0,0,200,100) with
    // center (150,50) gives c=(100,50), rx=100, ry=50, so the focal point is (0.5,0).
    QRadialGradient g(QPointF(0, 0), 1, QPointF((center.x() - c.x()) / rx, (center.y() - c.y()) / ry));
    g.setColorAt(0, toQColor(centerColor));
    g.setColorAt(1, toQColor(surroundColor));
    QBrush b(g);
    b.setTransform(QTransform::fromTranslate(c.x(), c.y()).scale(rx, ry));
    return b;
}

QBrush TextureBrush(const QImage& image)
{
    return QBrush(image);
}

// The first point of a figure is a move; each later point draws a line from the current end.
// Consecutive AddLine and AddArc calls therefore link into one connected figure.
void TGPGraphicsPath::join(QPointF p)
{
    if (!m_started) {
        m_path.moveTo(p);
        m_started = true;
    } else {
        m_path.lineTo(p);
    }
}

void TGPGraphicsPath::AddLine(QPointF a, QPointF b)
{
    join(a);
    // A zero-length line adds only its joining point.
    if (b != a)
        m_path.lineTo(b);
}

void TGPGraphicsPath::AddArc(const QRectF& rect, qreal startAngle, qreal sweepAngle)
{
    // Clockwise degrees on screen are negative angles for QPainterPath.
    const qreal rad = qDegreesToRadians(startAngle);
    // Puts the current point on the arc's start, so arcTo adds no extra connecting segment. The
    // first arc of a figure thus begins with a move. Angle 0 is the ellipse's right end and 90 its
    // bottom.
    join(QPointF(rect.center().x() + rect.width() / 2 * std::cos(rad),
                 rect.center().y() + rect.height() / 2 * std::sin(rad)));
    m_path.arcTo(rect, -startAngle, -sweepAngle);
}

void TGPGraphicsPath::AddRectangle(const QRectF& rect)
{
    m_path.addRect(rect);
    // Rectangles and ellipses are closed figures of their own, so the next line or arc starts a
    // new figure with a move.
    m_started = false;
}

void TGPGraphicsPath::AddEllipse(const QRectF& rect)
{
    m_path.addEllipse(rect);
    m_started = false;
}

void TGPGraphicsPath::Reset()
{
    // Reset empties the path but keeps its fill rule.
    const Qt::FillRule rule = m_path.fillRule();
    m_path = QPainterPath();
    m_path.setFillRule(rule);
    m_started = false;
}

TGPGraphics::TGPGraphics(QPainter& painter) : m_p(painter)
{
    // Changes made through this object to hints, transform and clip are undone by the destructor's
    // restore. m_base is the caller's transform, and the smoothing offset is applied on top of it.
    m_p.save();
    m_base = m_p.transform();
    m_p.setRenderHint(QPainter::Antialiasing, false);
}

TGPGraphics::~TGPGraphics()
{
    m_p.restore();
}

// Smooth shapes put pixel centres on integer coordinates; aliased ones already
// cover the pixel whose corner a coordinate names.
void TGPGraphics::SetSmoothingMode(bool antiAlias)
{
    m_p.setRenderHint(QPainter::Antialiasing, antiAlias);
    m_offset = antiAlias ? 0.5 : 0.0;
    // The offset is composed with m_base, not with the current transform, so repeated calls never
    // pile up. Turning smoothing on shifts drawing by 0.5 in device-aligned user units.
    m_p.setTransform(QTransform::fromTranslate(m_offset, m_offset) * m_base);
}

bool TGPGraphics::SmoothingMode() const
{
    return m_p.testRenderHint(QPainter::Antialiasing);
}

void TGPGraphics::SetTextRenderingHint(bool clearType)
{
    m_p.setRenderHint(QPainter::TextAntialiasing, clearType);
}

void TGPGraphics::Clear(ARGB color)
{
    // Works in device coordinates and replaces pixels, alpha included, instead of blending. A
    // painter with no device fills an empty rectangle.
    m_p.save();
    m_p.resetTransform();
    m_p.setCompositionMode(QPainter::CompositionMode_Source);
    m_p.fillRect(
        QRect(QPoint(0, 0), m_p.device() ? QSize(m_p.device()->width(), m_p.device()->height()) : QSize()),
        toQColor(color));
    m_p.restore();
}

void TGPGraphics::FillPath(const QBrush& brush, const QPainterPath& path)
{
    m_p.fillPath(path, brush);
}

// Outlines are filled as shapes: the thin-line fast path of the raster engine
// leaves out the corner joins.
void TGPGraphics::DrawPath(const TGPPen& pen, const QPainterPath& path)
{
    // The stroker takes the pen's width, cap, join and dash; the outline it produces is filled
    // with the pen's brush under the current antialiasing hint.
    QPainterPathStroker stroker(pen.pen());
    m_p.fillPath(stroker.createStroke(path), pen.pen().brush());
}

void TGPGraphics::FillRectangle(const QBrush& brush, const QRectF& rect)
{
    m_p.fillRect(rect, brush);
}

void TGPGraphics::FillEllipse(const QBrush& brush, const QRectF& rect)
{
    QPainterPath p;
    p.addEllipse(rect);
    m_p.fillPath(p, brush);
}

void TGPGraphics::DrawRectangle(const TGPPen& pen, const QRectF& rect)
{
    QPainterPath p;
    p.addRect(rect);
    DrawPath(pen, p);
}

void TGPGraphics::DrawLine(const TGPPen& pen, QPointF a, QPointF b)
{
    // Unlike DrawPath, this strokes directly with the pen and leaves that pen set on the painter.
    m_p.setPen(pen.pen());
    m_p.drawLine(a, b);
}

void TGPGraphics::DrawImageRect(const QImage& image, const QRectF& target)
{
    // Images cover whole pixels: their corners sit between pixel centres.
    m_p.drawImage(target.translated(-m_offset, -m_offset), image);
}

void TGPGraphics::SetClip(const QPainterPath& path)
{
    // Replaces any earlier clip instead of narrowing it.
    m_p.setClipPath(path, Qt::ReplaceClip);
}

void TGPGraphics::ResetClip()
{
    // Also turns off any clip the caller had set, until the destructor's restore brings it back.
    m_p.setClipping(false);
}

namespace
{

qreal sideBearing(const QFont& font, const QPaintDevice* device)
{
    // Example: a font 18 units high gives a bearing of 3 on each side.
    return QFontMetricsF(font, device).height() / 6.0;
}

} // namespace

QRectF TGPGraphics::MeasureString(const QString& text, const QFont& font, const QRectF& layout) const
{
    const QFontMetricsF fm(font, m_p.device());
    // Only the layout's top-left is used: the huge box stops wrapping. Empty text is measured as a
    // space to get a line height, and its width is then forced to 0.
    const QRectF box =
        fm.boundingRect(QRectF(layout.topLeft(), QSizeF(1e6, 1e6)), Qt::AlignLeft | Qt::AlignTop,
                        text.isEmpty() ? QStringLiteral(" ") : text);
    const qreal width = text.isEmpty() ? 0 : box.width() + 2 * sideBearing(font, m_p.device());
    return QRectF(layout.topLeft(), QSizeF(width, box.height()));
}

void TGPGraphics::DrawString(const QString& text, const QFont& font, QPointF at, const QBrush& brush)
{
    m_p.save();
    m_p.setFont(font);
    m_p.setPen(QPen(brush, 0));
    // The text starts one bearing in, matching the padding MeasureString adds. Subtracting
    // m_offset cancels the smoothing shift. drawText colours glyphs with the pen, so a cosmetic
    // pen carries the brush.
    m_p.drawText(QRectF(at.x() + sideBearing(font, m_p.device()) - m_offset, at.y() - m_offset, 1e6, 1e6),
                 Qt::AlignLeft | Qt::AlignTop, text);
    m_p.restore();
}

QRectF TGPGraphics::MeasureStringIn(const QString& text, const QFont& font, const QRectF& layout) const
{
    const qreal bearing = sideBearing(font, m_p.device());
    // A zero or negative layout width means no wrapping. Otherwise lines break at the width minus
    // both bearings, at least 1: width 100 with bearing 3 breaks at 94. The result is capped by
    // the layout width and by any positive layout height.
    const bool wrap = layout.width() > 0;
    const qreal lineWidth = wrap ? std::max<qreal>(layout.width() - 2 * bearing, 1) : 1e6;
    const QFontMetricsF fm(font, m_p.device());
    const QRectF box = fm.boundingRect(QRectF(0, 0, lineWidth, 1e6),
                                       Qt::AlignLeft | Qt::AlignTop | (wrap ? Qt::TextWordWrap : 0),
                                       text.isEmpty() ? QStringLiteral(" ") : text);
    qreal width = text.isEmpty() ? 0 : box.width() + 2 * bearing;
    qreal height = box.height();
    if (wrap)
        width = std::min(width, layout.width());
    if (layout.height() > 0)
        height = std::min(height, layout.height());
    return QRectF(layout.topLeft(), QSizeF(width, height));
}

void TGPGraphics::DrawStringIn(const QString& text, const QFont& font, const QRectF& rect,
                               const QBrush& brush)
{
    const qreal bearing = sideBearing(font, m_p.device());
    // The widest measured line and a pixel to spare: the lines break where
    // they were measured to.
    const qreal lineWidth = rect.width() > 0 ? rect.width() - 2 * bearing + 1 : 1e6;
    // The clip narrows any existing clip and is widened one pixel on each side horizontally; the
    // restore below removes it.
    m_p.save();
    // Lines below the box are cut off, as a string drawn in a rectangle is.
    m_p.setClipRect(QRectF(rect.x() - m_offset - 1, rect.y() - m_offset, rect.width() + 2, rect.height()),
                    Qt::IntersectClip);
    m_p.setFont(font);
    m_p.setPen(QPen(brush, 0));
    // As in DrawString, the origin is moved in by the bearing and back by the smoothing offset.
    m_p.drawText(
        QRectF(rect.x() + bearing - m_offset, rect.y() - m_offset, std::max<qreal>(lineWidth, 1), 1e6),
        Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    m_p.restore();
}

// 2 pixels, plus one per 1.5 points above 8, rounded. Examples: 8pt gives 2, 11pt gives 4, 12pt
// gives 2+3=5.
int WidthCorrection(qreal pointSize)
{
    int correction = 2;
    if (pointSize > 8)
        correction += static_cast<int>(std::nearbyint((pointSize - 8) / 1.5));
    return correction;
}

QString MeasuredText(const QString& text)
{
    // A trailing space is measured as 'i' so that a glyph's width stands in for it. A
    // one-character string is left as it is.
    if (text.size() > 1 && text.back() == QLatin1Char(' ')) {
        QString m = text;
        m.back() = QLatin1Char('i');
        return m;
    }
    return text;
}

QFont MakeGPFont(const QFont& font)
{
    QFont f = font;
    // Falls back to Arial when the requested family is not installed.
    if (!QFontDatabase::hasFamily(font.family()))
        f.setFamily(QStringLiteral("Arial"));
    return f;
}

int DrawTextGdip(TGPGraphics& g, const QString& text, ColorRef background, unsigned flags, const QFont& font,
                 ColorRef fontColor, QRect& rect)
{
    // With DT_CALCRECT nothing is drawn and rect only receives the measured size. A background
    // colour also resizes rect and fills behind the text. Otherwise rect is untouched, and its own
    // height is returned.
    const bool measuring = (flags & DT_CALCRECT) != 0;
    if (measuring || background != clNone) {
        const QRectF box = g.MeasureString(
            MeasuredText(text), font, QRectF(rect.left(), rect.top(), rect.width() + 1000, rect.height()));
        // Example: a measured width of 60.4 at 11pt gives 56.4, stored as 56; the fill uses the
        // unrounded 56.4 plus one, starting one pixel right of rect.left.
        const qreal width = box.width() - WidthCorrection(font.pointSizeF());
        rect.setWidth(static_cast<int>(std::nearbyint(width)));
        rect.setHeight(static_cast<int>(std::nearbyint(box.height())));
        if (background != clNone)
            g.FillRectangle(SolidBrush(ColorToOpaqueARGB(background)),
                            QRectF(rect.left() + 1, rect.top(), width + 1, box.height()));
    }
    if (!measuring)
        g.DrawString(text, font, QPointF(rect.left(), rect.top()), SolidBrush(ColorToOpaqueARGB(fontColor)));
    return rect.height();
}

int TextHeightGdip(TGPGraphics& g, const QString& text, const QFont& font)
{
    // Rounded height of the text in a 10000×10000 layout.
    return static_cast<int>(std::lround(g.MeasureString(text, font, QRectF(0, 0, 10000, 10000)).height()));
}

void PaintGradient(TGPGraphics& g, const GradientPaint& gp)
{
    // Each end of the gradient carries its own opacity; the border uses the start opacity.
    const ARGB c1 = ColorToARGB(gp.opacity, gp.color);
    const ARGB c2 = ColorToARGB(gp.opacityTo, gp.colorTo);
    // The gradient geometry is one pixel larger than the painted area on every side, while fill
    // itself still uses gp.rect or gp.path.
    const QRectF grown = gp.rect.adjusted(-1, -1, 1, 1);
    const auto fill = [&](const QBrush& brush) {
        if (gp.path)
            g.FillPath(brush, *gp.path);
        else
            g.FillRectangle(brush, gp.rect);
    };
    const auto linear = [&](const QBrush& brush) {
        fill(brush);
        // topLine paints a one-pixel strip of the start colour over the top of the gradient.
        if (gp.topLine)
            g.FillRectangle(SolidBrush(c1), QRectF(gp.rect.x(), gp.rect.y(), gp.rect.width(), 1));
    };

    switch (gp.mode) {
    case gtSolid:
        fill(SolidBrush(c1));
        break;
    case gtVertical:
        linear(LinearGradientBrush(grown, c1, c2, LinearGradientMode::Vertical));
        break;
    case gtHorizontal:
        linear(LinearGradientBrush(grown, c1, c2, LinearGradientMode::Horizontal));
        break;
    case gtForwardDiagonal:
        linear(LinearGradientBrush(grown, c1, c2, LinearGradientMode::ForwardDiagonal));
        break;
    case gtBackwardDiagonal:
        linear(LinearGradientBrush(grown, c1, c2, LinearGradientMode::BackwardDiagonal));
        break;
    case gtAngle:
        linear(LinearGradientBrushAngle(grown, c1, c2, gp.angle));
        break;
    case gtHatch: {
        // The background is painted in the end colour first; the hatch lines in the start colour
        // go over it.
        fill(SolidBrush(c2));
        fill(QBrush(toQColor(c1), NearestHatchPattern(gp.hatch)));
        break;
    }
    case gtTexture:
        // Nothing is painted when there is no picture, it is empty, or it fails to decode.
        if (gp.texture && !gp.texture->Empty()) {
            const QImage image = gp.texture->Image();
            if (!image.isNull())
                fill(TextureBrush(image));
        }
        break;
    // These modes paint no fill here, but the border below is still drawn.
    case gtRadial:
    case gtPath:
    case gtNone:
        break;
    }

    // Drawn after the fill so the border lies on top, along the same path or rectangle.
    if (gp.borderColor != clNone) {
        TGPPen pen(ColorToARGB(gp.opacity, gp.borderColor), gp.borderWidth);
        pen.SetDashStyle(gp.borderDash);
        if (gp.path)
            g.DrawPath(pen, *gp.path);
        else
            g.DrawRectangle(pen, gp.rect);
    }
}

} // namespace dialogs
