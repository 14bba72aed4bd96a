/*
 * Turns gradient settings into a list of step colours and draws them as bands or nested shapes,
 * either directly on a canvas or through an offscreen buffer. It also provides per-pixel effects
 * on 24- and 32-bit images. TCTLGradient rebuilds its steps and optional palette in ComputeSteps
 * on every change, and DrawGradientSteps draws the result. The effects share one path: the target
 * is prepared, the source is copied, and each pixel is mapped and changed through PixelAccess.
 * EffectBlend instead throws ECTLWrongPixelFormat when any image has an unsupported depth.
 */
#include "controls/ctl_gradient.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <optional>

using namespace platform::gdi;

// --- the gradient object

TCTLGradient::TCTLGradient(QObject* parent) : TCTLObject(parent)
{
    // Steps are built at construction, so Steps() is filled before the first change.
    ComputeSteps();
}

void TCTLGradient::SetColorCount(int v)
{
    // Values outside the range are clamped rather than rejected.
    SetField(colorCount_, std::clamp(v, kColorCountMin, kColorCountMax));
}

// In two-colour mode, colorCount_ steps run from color_ to endColor_. Otherwise each neighbouring
// pair in colorList_ gets colorCount_/k steps, and each later segment drops its first step, which
// repeats the end of the previous one. For example, 64 steps over 4 colours gives per = 16 and
// 16+15+15 = 46 steps. A list with fewer than two colours leaves no steps.
void TCTLGradient::ComputeSteps()
{
    palette_.clear();
    steps_.clear();
    if (twoColors_) {
        GradientSteps(color_, endColor_, colorCount_, &steps_, true);
    } else if (colorList_.size() >= 2) {
        const int k = static_cast<int>(colorList_.size());
        const int per = colorCount_ / k;
        GradientSteps(colorList_[0], colorList_[1], per, &steps_, true);
        for (int i = 1; i + 1 < k; ++i)
            GradientSteps(colorList_[static_cast<size_t>(i)], colorList_[static_cast<size_t>(i + 1)], per,
                          &steps_, false);
    }
    if (paletteRealize_)
        palette_ = GradientPalette(steps_);
}

// Steps are rebuilt before listeners are told, so they read the new colours.
void TCTLGradient::NotifyChange()
{
    ComputeSteps();
    TCTLObject::NotifyChange();
}

bool TCTLGradient::Assign(const TCTLObject& source)
{
    const auto* src = dynamic_cast<const TCTLGradient*>(&source);
    if (!src)
        return TCTLObject::Assign(source);
    const bool wasSuspended = ChangesSuspended();
    SuspendChanges();
    SetColor(src->color_);
    SetColorCount(src->colorCount_);
    SetStyle(src->style_);
    SetEndColor(src->endColor_);
    SetPaletteRealize(src->paletteRealize_);
    SetTwoColors(src->twoColors_);
    SetColorList(src->colorList_);
    // If the caller had already suspended changes, the suspension is kept and only the steps are
    // rebuilt, so Steps() matches the copied fields at once.
    if (!wasSuspended)
        ResumeChanges(true);
    else
        ComputeSteps();
    return true;
}

QString TCTLGradient::SummaryText() const
{
    // The order must match TCTLGradientStyle, because style_ is used directly as the index.
    static const char* const names[] = {"horizontal",    "vertical",      "square",      "elliptic",
                                        "top left",      "top right",     "bottom left", "bottom right",
                                        "top left diag", "top right diag"};
    return QStringLiteral("%1, Col: %2, %3")
        .arg(QLatin1String(names[static_cast<int>(style_)]))
        .arg(colorCount_)
        .arg(twoColors_ ? QStringLiteral("2 col mode") : QStringLiteral("mult. col mode"));
}

// --- steps and palettes

void GradientSteps(ColorRef c1, ColorRef c2, int n, TCTLColorList* list, bool firstSegment)
{
    // Nothing happens for a null list or n <= 0. A first segment clears the list, and a later one
    // appends to it without its first colour.
    if (!list || n <= 0)
        return;
    if (firstSegment)
        list->clear();
    const int first = firstSegment ? 0 : 1;
    if (n - 1 < first)
        return;
    c1 = ColorToRGB(c1);
    c2 = ColorToRGB(c2);
    // Each channel is interpolated linearly over n-1 intervals. For example, red from 0 to 255
    // with n = 4 gives 0, 85, 170, 255. With n = 1 only the start colour is used.
    auto channel = [&](int a, int b, int i) { return n == 1 ? a : a + MulDiv(i, b - a, n - 1); };
    for (int i = first; i < n; ++i)
        list->push_back(RGB(channel(GetRValue(c1), GetRValue(c2), i),
                            channel(GetGValue(c1), GetGValue(c2), i),
                            channel(GetBValue(c1), GetBValue(c2), i)));
}

// One palette entry per step, in the same order as the steps.
TCTLPalette GradientPalette(const TCTLColorList& colours)
{
    TCTLPalette p;
    p.reserve(colours.size());
    for (ColorRef c : colours)
        p.push_back(toQColor(c).rgb());
    return p;
}

// --- drawing

namespace
{

// Horizontal style draws bands from left to right. All other styles draw from the last step to the
// first, so for the nested shapes the smaller, earlier steps paint over the larger ones and step 0
// ends up in the centre or corner. The +1 and +2 on the far edges make neighbouring shapes
// overlap, so no uncovered line is left between them.
void drawShapes(Canvas& c, int w, int h, TCTLGradientStyle style, const TCTLColorList& steps)
{
    using G = TCTLGradientStyle;
    const int n = static_cast<int>(steps.size());
    c.setPen(clNone);
    if (style == G::gstHorizontal) {
        for (int i = 0; i < n; ++i) {
            c.setBrush(steps[static_cast<size_t>(i)]);
            c.rectangle({MulDiv(i, w, n), 0, MulDiv(i + 1, w, n) + 1, h + 1});
        }
        return;
    }
    for (int i = n - 1; i >= 0; --i) {
        c.setBrush(steps[static_cast<size_t>(i)]);
        const int dx = MulDiv(i + 1, w, n);
        const int dy = MulDiv(i + 1, h, n);
        const int cx = w / 2;
        const int cy = h / 2;
        switch (style) {
        case G::gstVertical:
            c.rectangle({0, MulDiv(i, h, n), w + 1, MulDiv(i + 1, h, n) + 1});
            break;
        case G::gstSquare:
            c.rectangle({cx - dx / 2, cy - dy / 2, cx + dx / 2 + 2, cy + dy / 2 + 2});
            break;
        case G::gstElliptic: {
            // Dividing by 1.4 lets the largest ellipse cover the corners. With radii w/1.4 and
            // h/1.4, a corner lies at (0.7)^2 + (0.7)^2 = 0.98 of the ellipse, which is inside it.
            const int rx = static_cast<int>(std::nearbyint(dx / 1.4));
            const int ry = static_cast<int>(std::nearbyint(dy / 1.4));
            c.ellipse({cx - rx, cy - ry, cx + rx, cy + ry});
            break;
        }
        case G::gstTopLeft:
            c.rectangle({0, 0, dx + 1, dy + 1});
            break;
        case G::gstTopRight:
            c.rectangle({w - dx, 0, w + 1, dy + 1});
            break;
        case G::gstBottomLeft:
            c.rectangle({0, h - dy, dx + 1, h + 1});
            break;
        case G::gstBottomRight:
            c.rectangle({w - dx, h - dy, w + 1, h + 1});
            break;
        case G::gstTopLeftDiagonal:
            // The parallelogram reaches 2*dx along the top edge and 2*dy down the left edge, so
            // the last step is wide enough to cover the whole rectangle along the diagonal.
            c.polygon(
                QPolygon({QPoint(0, 0), QPoint(2 * dx, 0), QPoint(0, 2 * dy), QPoint(-2 * dx, 2 * dy)}));
            break;
        case G::gstTopRightDiagonal:
            c.polygon(QPolygon(
                {QPoint(w, 0), QPoint(w - 2 * dx, 0), QPoint(w, 2 * dy), QPoint(w + 2 * dx, 2 * dy)}));
            break;
        case G::gstHorizontal:
            break;
        }
    }
}

} // namespace

void DrawGradientSteps(Canvas& c, const Rect& r, TCTLGradientStyle style, const TCTLColorList& steps,
                       const TCTLPalette&, unsigned flags, quint32 clipOffset)
{
    // Nothing is drawn when there are no steps or the rectangle is empty.
    if (steps.empty() || r.isEmpty())
        return;
    const int w = r.width();
    const int h = r.height();
    if (flags & gfBuffered) {
        // The buffer starts black, and the finished shapes are copied onto the canvas in one step.
        QImage buffer(w, h, QImage::Format_RGB32);
        buffer.fill(Qt::black);
        {
            Canvas bc(buffer);
            drawShapes(bc, w, h, style, steps);
        }
        c.bitBlt(r.left, r.top, w, h, buffer, 0, 0);
        return;
    }
    c.saveClip();
    if (flags & gfClip) {
        // clipOffset packs two signed 16-bit values: dx in the low half and dy in the high half.
        // For example, 0xFFFF0005 gives dx = 5 and dy = -1.
        const int dx = static_cast<qint16>(clipOffset & 0xFFFF);
        const int dy = static_cast<qint16>((clipOffset >> 16) & 0xFFFF);
        c.intersectClip(r.offset(dx, dy));
    }
    // Shapes drawn at the rectangle's origin on the canvas itself.
    QPainter& p = c.painter();
    // The painter state is restored before the clip, the reverse of the order in which they were
    // saved.
    p.save();
    p.translate(r.left, r.top);
    drawShapes(c, w, h, style, steps);
    p.restore();
    c.restoreClip();
}

// --- pixel effects

ECTLWrongPixelFormat::ECTLWrongPixelFormat(const QString& role)
    : std::runtime_error(QStringLiteral("Wrong PixelFormat in %1 bitmap!").arg(role).toStdString())
{
}

namespace
{

// Holds channel values as int, so results outside 0..255 survive until set() clamps them.
struct Bgr {
    int b, g, r;
};

// One pixel's channels, read and written through the image's byte layout.
class PixelAccess
{
public:
    // The format must have a channel layout, because the result of channelLayout is dereferenced
    // without a check. Callers first make sure the depth is 24 or 32 bits.
    PixelAccess(QImage& img) : img_(img), layout_(*channelLayout(img.format())) {}
    [[nodiscard]] bool inside(int x, int y) const { return img_.valid(x, y); }
    [[nodiscard]] Bgr get(int x, int y) const
    {
        const uchar* p = img_.constScanLine(y) + x * layout_.bytesPerPixel;
        return {p[layout_.blue], p[layout_.green], p[layout_.red]};
    }
    // Values are clamped, so brightness saturates: 250 + 20 gives 255, and 10 - 20 gives 0.
    void set(int x, int y, Bgr v)
    {
        uchar* p = img_.scanLine(y) + x * layout_.bytesPerPixel;
        p[layout_.blue] = static_cast<uchar>(std::clamp(v.b, 0, 255));
        p[layout_.green] = static_cast<uchar>(std::clamp(v.g, 0, 255));
        p[layout_.red] = static_cast<uchar>(std::clamp(v.r, 0, 255));
    }

private:
    QImage& img_;
    ChannelLayout layout_;
};

bool effectFormat(const QImage& img)
{
    const int bits = bitsPerPixel(img);
    return bits == 24 || bits == 32;
}

// Prepares the target (the source's format, the source's size when it has
// none); false when the source is of another format and was copied instead.
bool prepareTarget(const QImage& source, QImage& target)
{
    if (!effectFormat(source)) {
        target = source;
        return false;
    }
    if (target.isNull())
        target = QImage(source.size(), source.format());
    else if (target.format() != source.format())
        target = target.convertToFormat(source.format());
    return true;
}

// Target pixel (tx, ty) for each offset within both rectangles takes the
// value made from the source pixel that map() names.
void forEachPixel(const QImage& source, const Rect& s, QImage& target, const Rect& t,
                  const std::function<QPoint(int dx, int dy, int w, int h)>& map,
                  const std::function<Bgr(Bgr)>& change)
{
    // Only the overlap of the two rectangles is processed. Pixels that fall outside either image
    // are skipped rather than written.
    const int w = std::min(s.width(), t.width());
    const int h = std::min(s.height(), t.height());
    if (w <= 0 || h <= 0)
        return;
    // Reads come from a copy, so a source that is also the target still
    // sees its unchanged pixels.
    QImage srcCopy = source.copy();
    PixelAccess in(srcCopy);
    PixelAccess out(target);
    for (int dy = 0; dy < h; ++dy)
        for (int dx = 0; dx < w; ++dx) {
            const QPoint from = map(dx, dy, w, h);
            const int sx = s.left + from.x();
            const int sy = s.top + from.y();
            const int tx = t.left + dx;
            const int ty = t.top + dy;
            if (in.inside(sx, sy) && out.inside(tx, ty))
                out.set(tx, ty, change(in.get(sx, sy)));
        }
}

QPoint same(int dx, int dy, int, int)
{
    return {dx, dy};
}

void applyEffect(const QImage& source, const Rect& s, QImage& target, const Rect& t,
                 const std::function<QPoint(int, int, int, int)>& map, const std::function<Bgr(Bgr)>& change)
{
    // A source that is not 24 or 32 bits is copied into the target unchanged, and no effect is
    // applied.
    if (!prepareTarget(source, target))
        return;
    forEachPixel(source, s, target, t, map, change);
}

// Uses the current rounding mode. Under the default mode a half goes to the even neighbour, so
// 76.5 gives 76 and 2.5 gives 2.
int roundEven(double v)
{
    return static_cast<int>(std::nearbyint(v));
}

} // namespace

void EffectGrayscale(const QImage& source, const Rect& s, QImage& target, const Rect& t)
{
    // The weights are built into lookup tables once. For white, 76 + 150 + 28 = 254, so the sum
    // always stays within a byte.
    static const auto tables = [] {
        std::array<std::array<int, 256>, 3> tb{};
        for (int v = 0; v < 256; ++v) {
            tb[0][static_cast<size_t>(v)] = roundEven(0.30 * v);
            tb[1][static_cast<size_t>(v)] = roundEven(0.59 * v);
            tb[2][static_cast<size_t>(v)] = roundEven(0.11 * v);
        }
        return tb;
    }();
    applyEffect(source, s, target, t, same, [](Bgr p) {
        const int g = tables[0][static_cast<size_t>(p.r)] + tables[1][static_cast<size_t>(p.g)] +
                      tables[2][static_cast<size_t>(p.b)];
        return Bgr{g, g, g};
    });
}

void EffectInvert(const QImage& source, const Rect& s, QImage& target, const Rect& t)
{
    applyEffect(source, s, target, t, same, [](Bgr p) { return Bgr{255 - p.b, 255 - p.g, 255 - p.r}; });
}

void EffectBrightness(const QImage& source, const Rect& s, QImage& target, const Rect& t, int delta)
{
    applyEffect(source, s, target, t, same, [delta](Bgr p) {
        return Bgr{p.b + delta, p.g + delta, p.r + delta};
    });
}

void EffectFlipVertical(const QImage& source, const Rect& s, QImage& target, const Rect& t)
{
    applyEffect(
        source, s, target, t, [](int dx, int dy, int, int h) { return QPoint(dx, h - 1 - dy); },
        [](Bgr p) { return p; });
}

void EffectMirror(const QImage& source, const Rect& s, QImage& target, const Rect& t)
{
    applyEffect(
        source, s, target, t, [](int dx, int dy, int w, int) { return QPoint(w - 1 - dx, dy); },
        [](Bgr p) { return p; });
}

// Unlike the other effects, the target is not prepared here, so it must already be a 24- or 32-bit
// image. Pixels are mixed as source2 + round((source1 - source2) * factor). For example, 200 and
// 100 with factor 0.25 give 125.
void EffectBlend(const QImage& source1, const QImage& source2, const Rect& r1, const Rect& r2, QImage& target,
                 double factor, const Rect& t)
{
    if (!effectFormat(source1))
        throw ECTLWrongPixelFormat(QStringLiteral("Source 1"));
    if (!effectFormat(source2))
        throw ECTLWrongPixelFormat(QStringLiteral("Source 2"));
    if (!effectFormat(target))
        throw ECTLWrongPixelFormat(QStringLiteral("Target"));
    // The table covers every channel difference from -255 to 255, so each pixel needs only a
    // lookup.
    std::array<int, 511> table{};
    for (int d = -255; d <= 255; ++d)
        table[static_cast<size_t>(d + 255)] = roundEven(d * factor);
    const int w = std::min({r1.width(), r2.width(), t.width()});
    const int h = std::min({r1.height(), r2.height(), t.height()});
    // Both sources are copied, so a target that is also one of the sources is still read
    // unchanged.
    QImage c1 = source1.copy();
    QImage c2 = source2.copy();
    PixelAccess a(c1);
    PixelAccess b(c2);
    PixelAccess out(target);
    auto mix = [&](int x, int y) { return y + table[static_cast<size_t>(x - y + 255)]; };
    for (int dy = 0; dy < h; ++dy)
        for (int dx = 0; dx < w; ++dx) {
            const int ax = r1.left + dx, ay = r1.top + dy;
            const int bx = r2.left + dx, by = r2.top + dy;
            const int tx = t.left + dx, ty = t.top + dy;
            if (!a.inside(ax, ay) || !b.inside(bx, by) || !out.inside(tx, ty))
                continue;
            const Bgr p = a.get(ax, ay);
            const Bgr q = b.get(bx, by);
            out.set(tx, ty, {mix(p.b, q.b), mix(p.g, q.g), mix(p.r, q.r)});
        }
}
