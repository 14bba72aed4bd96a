#pragma once
// The painting layer of the dialogs: ARGB colours, pens, brushes, paths and
// text over QPainter, with the rules the painters rely on (integer coordinates
// are pixel centres, anti-aliasing on demand, gradients over a rectangle grown
// by one pixel).
#include "platform/gdi_colour.h"

#include <QBrush>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <optional>

namespace dialogs
{

using platform::gdi::ColorRef;
using ARGB = quint32;

enum TGradientType {
    gtSolid,
    gtRadial,
    gtVertical,
    gtHorizontal,
    gtForwardDiagonal,
    gtBackwardDiagonal,
    gtAngle,
    gtHatch,
    gtPath,
    gtTexture,
    gtNone
};

enum HatchStyle {
    HatchStyleHorizontal,
    HatchStyleVertical,
    HatchStyleForwardDiagonal,
    HatchStyleBackwardDiagonal,
    HatchStyleCross,
    HatchStyleDiagonalCross,
    HatchStyle05Percent,
    HatchStyle10Percent,
    HatchStyle20Percent,
    HatchStyle25Percent,
    HatchStyle30Percent,
    HatchStyle40Percent,
    HatchStyle50Percent,
    HatchStyle60Percent,
    HatchStyle70Percent,
    HatchStyle75Percent,
    HatchStyle80Percent,
    HatchStyle90Percent,
    HatchStyleLightDownwardDiagonal,
    HatchStyleLightUpwardDiagonal,
    HatchStyleDarkDownwardDiagonal,
    HatchStyleDarkUpwardDiagonal,
    HatchStyleWideDownwardDiagonal,
    HatchStyleWideUpwardDiagonal,
    HatchStyleLightVertical,
    HatchStyleLightHorizontal,
    HatchStyleNarrowVertical,
    HatchStyleNarrowHorizontal,
    HatchStyleDarkVertical,
    HatchStyleDarkHorizontal,
    HatchStyleDashedDownwardDiagonal,
    HatchStyleDashedUpwardDiagonal,
    HatchStyleDashedHorizontal,
    HatchStyleDashedVertical,
    HatchStyleSmallConfetti,
    HatchStyleLargeConfetti,
    HatchStyleZigZag,
    HatchStyleWave,
    HatchStyleDiagonalBrick,
    HatchStyleHorizontalBrick,
    HatchStyleWeave,
    HatchStylePlaid,
    HatchStyleDivot,
    HatchStyleDottedGrid,
    HatchStyleDottedDiamond,
    HatchStyleShingle,
    HatchStyleTrellis,
    HatchStyleSphere,
    HatchStyleSmallGrid,
    HatchStyleSmallCheckerBoard,
    HatchStyleLargeCheckerBoard,
    HatchStyleOutlinedDiamond,
    HatchStyleSolidDiamond,
    HatchStyleTotal
};

enum class DashStyle { Solid, Dash, Dot, DashDot, DashDotDot };
enum class LinearGradientMode { Horizontal, Vertical, ForwardDiagonal, BackwardDiagonal };

// ARGB packing: alpha in bits 24-31, red 16-23, green 8-15, blue 0-7.
[[nodiscard]] constexpr ARGB MakeARGB(int a, int r, int g, int b)
{
    return (static_cast<ARGB>(a & 0xFF) << 24) | (static_cast<ARGB>(r & 0xFF) << 16) |
           (static_cast<ARGB>(g & 0xFF) << 8) | static_cast<ARGB>(b & 0xFF);
}
// A colour value resolved to RGB and packed with `alpha`; clNone gives white.
[[nodiscard]] ARGB ColorToARGB(int alpha, ColorRef c);
[[nodiscard]] ARGB ColorToOpaqueARGB(ColorRef c);
[[nodiscard]] QColor toQColor(ARGB argb);

// The Qt pattern that draws a hatch style, when Qt has one of the same look.
[[nodiscard]] std::optional<Qt::BrushStyle> QtHatchPattern(HatchStyle style);
// The Qt pattern used for a hatch style: its own, else the nearest in look.
[[nodiscard]] Qt::BrushStyle NearestHatchPattern(HatchStyle style);

// Pen of an ARGB colour and width in pixels.
class TGPPen
{
public:
    TGPPen(ARGB color, qreal width);
    void SetDashStyle(DashStyle style);
    [[nodiscard]] const QPen& pen() const { return m_pen; }

private:
    QPen m_pen;
};

[[nodiscard]] QBrush SolidBrush(ARGB color);
// Linear gradient over `rect` from `c1` to `c2` in the given direction.
[[nodiscard]] QBrush LinearGradientBrush(const QRectF& rect, ARGB c1, ARGB c2, LinearGradientMode mode);
// Linear gradient across `rect` at `angle` degrees, clockwise from the x axis.
[[nodiscard]] QBrush LinearGradientBrushAngle(const QRectF& rect, ARGB c1, ARGB c2, qreal angle);
// Gradient over an ellipse from `center` (centre colour) to its edge
// (surround colour): the path gradient of an ellipse.
[[nodiscard]] QBrush EllipseGradientBrush(const QRectF& ellipse, QPointF center, ARGB centerColor,
                                          ARGB surroundColor);
[[nodiscard]] QBrush TextureBrush(const QImage& image);

// Path building with arcs in degrees clockwise from the x axis.
class TGPGraphicsPath
{
public:
    explicit TGPGraphicsPath(Qt::FillRule rule = Qt::OddEvenFill) { m_path.setFillRule(rule); }
    void AddLine(QPointF a, QPointF b);
    void AddArc(const QRectF& rect, qreal startAngle, qreal sweepAngle);
    void AddRectangle(const QRectF& rect);
    void AddEllipse(const QRectF& rect);
    void CloseFigure() { m_path.closeSubpath(); }
    void StartFigure() { m_started = false; }
    void Reset();
    [[nodiscard]] const QPainterPath& path() const { return m_path; }

private:
    void join(QPointF p);
    QPainterPath m_path;
    bool m_started = false;
};

// Drawing surface: smoothing is off until asked for; with it, integer
// coordinates are pixel centres. The painter's state is restored when the surface goes.
class TGPGraphics
{
public:
    explicit TGPGraphics(QPainter& painter);
    ~TGPGraphics();
    TGPGraphics(const TGPGraphics&) = delete;
    TGPGraphics& operator=(const TGPGraphics&) = delete;

    [[nodiscard]] QPainter& painter() { return m_p; }
    void SetSmoothingMode(bool antiAlias);
    [[nodiscard]] bool SmoothingMode() const;
    // Shift that puts pixel centres on integer coordinates (smooth mode only).
    [[nodiscard]] qreal PixelOffset() const { return m_offset; }
    void SetTextRenderingHint(bool clearType);

    void Clear(ARGB color);
    void FillPath(const QBrush& brush, const QPainterPath& path);
    void DrawPath(const TGPPen& pen, const QPainterPath& path);
    void FillRectangle(const QBrush& brush, const QRectF& rect);
    void FillEllipse(const QBrush& brush, const QRectF& rect);
    void DrawRectangle(const TGPPen& pen, const QRectF& rect);
    void DrawLine(const TGPPen& pen, QPointF a, QPointF b);
    void DrawImageRect(const QImage& image, const QRectF& target);
    void SetClip(const QPainterPath& path);
    void ResetClip();

    // Text box of `text` laid out from the top-left corner of `layout`, with
    // the side bearings a text box of the original layer carries.
    [[nodiscard]] QRectF MeasureString(const QString& text, const QFont& font, const QRectF& layout) const;
    void DrawString(const QString& text, const QFont& font, QPointF at, const QBrush& brush);
    // The text box of `text` laid out in `layout` as a string is laid out in
    // a rectangle: its lines wrap at word boundaries within the width (none
    // for a width of 0) and the box is no taller than the height (no bound
    // for a height of 0).
    [[nodiscard]] QRectF MeasureStringIn(const QString& text, const QFont& font, const QRectF& layout) const;
    // Draws `text` in `rect` (a box MeasureStringIn gave), wrapped as measured
    // and cut off below the box.
    void DrawStringIn(const QString& text, const QFont& font, const QRectF& rect, const QBrush& brush);

private:
    QPainter& m_p;
    QTransform m_base;
    qreal m_offset = 0;
};

// Text helpers of the mark-up engine.
constexpr unsigned DT_CALCRECT = 0x400;
// Amount taken off a measured text width: 2, plus round((size - 8) / 1.5)
// above 8 points.
[[nodiscard]] int WidthCorrection(qreal pointSize);
// The text as measured: a trailing blank of a longer text counts as an "i".
[[nodiscard]] QString MeasuredText(const QString& text);
// A font of the family named, or "Arial" when no such family exists.
[[nodiscard]] QFont MakeGPFont(const QFont& font);
// Measures (flag DT_CALCRECT) or draws `text` in `rect`, filling the text box
// with `background` unless it is clNone. `rect` takes the measured size;
// returns its height.
int DrawTextGdip(TGPGraphics& g, const QString& text, ColorRef background, unsigned flags, const QFont& font,
                 ColorRef fontColor, QRect& rect);
[[nodiscard]] int TextHeightGdip(TGPGraphics& g, const QString& text, const QFont& font);

class TGDIPPicture;

// The gradient painter of the fills: paints `path` (or `rect` when there is no
// path) in `mode`, then the border unless `borderColor` is clNone.
struct GradientPaint {
    const QPainterPath* path = nullptr;
    QRectF rect;
    TGradientType mode = gtSolid;
    ColorRef color = platform::gdi::clNone;
    ColorRef colorTo = platform::gdi::clNone;
    int opacity = 255;
    int opacityTo = 255;
    HatchStyle hatch = HatchStyleHorizontal;
    qreal angle = 0;
    const TGDIPPicture* texture = nullptr;
    ColorRef borderColor = platform::gdi::clNone;
    qreal borderWidth = 1;
    DashStyle borderDash = DashStyle::Solid;
    bool topLine = false;
};
void PaintGradient(TGPGraphics& g, const GradientPaint& gp);

} // namespace dialogs
