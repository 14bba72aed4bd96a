/*
 * Measures and paints captions that can carry 3D effects and tracing, and, for the Fx variant, a
 * rotation angle; it also lays out a glyph, a caption and an optional drop-down arrow inside a
 * rectangle. Caption objects hold the effect settings. MeasureCaption sizes text on a 1x1 scratch
 * canvas and, for rotated captions, writes the text origin back into the caption through
 * SetPosition. Draw3DText reads those settings, takes layer offsets and colours from layersOf and
 * draws the text once per layer. DrawGlyphAndText measures the parts, places them in slots with
 * AlignRect, draws text, picture and arrow, and reports the rectangles it used.
 */
#include "controls/ctl_caption.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <vector>

using namespace platform::gdi;

// --- caption objects

void TCTL3DCaption::CopyFrom(const TCTL3DCaption& src)
{
    // Copies the fields without notifying anyone; Assign sends a single NotifyChange once the
    // whole copy is done.
    disabledStyle_ = src.disabledStyle_;
    lightDepth_ = src.lightDepth_;
    shadowDepth_ = src.shadowDepth_;
    lightColor_ = src.lightColor_;
    shadowColor_ = src.shadowColor_;
    style_ = src.style_;
    tracing_ = src.tracing_;
}

bool TCTL3DCaption::Assign(const TCTLObject& source)
{
    // A source that is not a 3D caption is handed to the base class Assign, which decides what to
    // do with it.
    const auto* src = dynamic_cast<const TCTL3DCaption*>(&source);
    if (!src)
        return TCTLObject::Assign(source);
    CopyFrom(*src);
    NotifyChange();
    return true;
}

QString TCTL3DCaption::SummaryText() const
{
    // The table is indexed by the integer value of the style, so its order has to follow the
    // enumerator order of TCTLThreeDStyle.
    static const char* const words[] = {"Disabled",      "sunken",        "raised",     "sunken shadow",
                                        "raised shadow", "PColor sunken", "",           "shadow",
                                        "outline",       "extrude",       "extrude enh"};
    return QStringLiteral("{%1}").arg(QLatin1String(words[static_cast<int>(style_)]));
}

int TCTL3DCaption::Depth() const
{
    using T = TCTLThreeDStyle;
    // This is the extra size the effect adds to each text dimension. Sunken and raised add the
    // light depth, the two-layer styles add both depths, and the shadow-only styles add the shadow
    // depth. For example, tdRaisedShadow with light 1 and shadow 2 gives 3.
    switch (style_) {
    case T::tdSunken:
    case T::tdRaised:
        return lightDepth_;
    case T::tdSunkenShadow:
    case T::tdRaisedShadow:
    case T::tdPColorSunken:
    case T::tdPColorRaised:
        return lightDepth_ + shadowDepth_;
    case T::tdShadow:
    case T::tdOutline:
    case T::tdExtrude:
    case T::tdExtrudeEnh:
        return shadowDepth_;
    default:
        return 0;
    }
}

void TCTLFxCaption::SetAngle(int v)
{
    // Values outside 0..kAngleMax are clamped, and kAngleMax itself is stored as 0, so both ends
    // of the range give an unrotated caption.
    v = std::clamp(v, 0, kAngleMax);
    SetField(angle_, v == kAngleMax ? 0 : v);
}

void TCTLFxCaption::SetPosition(quint16 x, quint16 y)
{
    // Both setters run inside one suspended block, so the pair of coordinates is applied as a
    // single update.
    SuspendChanges();
    SetPosX(x);
    SetPosY(y);
    ResumeChanges(false);
}

bool TCTLFxCaption::Assign(const TCTLObject& source)
{
    // A plain 3D caption source goes to the parent Assign, which copies only the shared effect
    // fields.
    const auto* src = dynamic_cast<const TCTLFxCaption*>(&source);
    if (!src)
        return TCTL3DCaption::Assign(source);
    CopyFrom(*src);
    angle_ = src->angle_;
    posX_ = src->posX_;
    posY_ = src->posY_;
    NotifyChange();
    return true;
}

QString TCTLFxCaption::SummaryText() const
{
    QString s = TCTL3DCaption::SummaryText();
    if (angle_ == 0)
        return s;
    // For example, a raised caption at 45 gives "{raised, rot: 45°}". A caption whose summary is
    // "{Disabled}" drops that word and gives "{ rot: 45°}".
    if (s == QLatin1String("{Disabled}"))
        s = QStringLiteral("{");
    else
        s.chop(1), s += QLatin1Char(',');
    return s + QStringLiteral(" rot: %1%2}").arg(angle_).arg(QChar(0xB0));
}

// --- text

Rect AlignRect(TCTLAlignment alignment, const Rect& inner, const Rect& outer)
{
    const int w = inner.width();
    const int h = inner.height();
    // Alignment values 0..8 form a 3x3 grid read row by row: value % 3 picks left, centre or
    // right, and value / 3 picks top, middle or bottom. For example, value 4 with a 20x10 inner
    // rect and outer {0,0,100,50} gives x = 40 and y = 20, so the result is {40,20,60,30}.
    const int col = static_cast<int>(alignment) % 3;
    const int row = static_cast<int>(alignment) / 3;
    const int x = col == 0 ? outer.left : col == 1 ? outer.left + (outer.width() - w) / 2 : outer.right - w;
    const int y = row == 0 ? outer.top : row == 1 ? outer.top + (outer.height() - h) / 2 : outer.bottom - h;
    return {x, y, x + w, y + h};
}

namespace
{

int roundEven(double v)
{
    // Rounds under the current floating-point rounding mode. In the default mode halves go to the
    // even neighbour, so 2.5 gives 2 and 3.5 gives 4.
    return static_cast<int>(std::nearbyint(v));
}

} // namespace

void MeasureCaption(const QString& text, TCTL3DCaption* caption, Rect& r, const QFont& font, bool wordWrap,
                    bool showAccel, int margin, unsigned dtFlags)
{
    // A null caption measures plain text with no tracing and no depth.
    const int tracing = caption ? caption->Tracing() : 0;
    const int depth = caption ? caption->Depth() : 0;
    // A 1x1 image is enough, because the canvas is only used for font metrics here.
    QImage scratch(1, 1, QImage::Format_RGB32);
    Canvas c(scratch);
    c.setFont(font);
    c.setCharExtra(tracing);
    auto* fx = dynamic_cast<TCTLFxCaption*>(caption);
    // For rotated text, the unrotated extent plus the depth is turned into its rotated bounding
    // box. The text origin is then set to the box centre minus the rotated half-extent, so the
    // rotated text is centred in the box.
    if (fx && fx->Angle() != 0) {
        const QSize ext = c.textExtent(text);
        const int hw = ext.width() / 2;
        const int hh = ext.height() / 2;
        r = {0, 0, ext.width() + depth, ext.height() + depth};
        RotatedBounds(r, fx->Angle());
        const double rad = fx->Angle() * M_PI / 180.0;
        const double co = std::cos(rad);
        const double si = std::sin(rad);
        const double cx = r.width() / 2.0;
        const double cy = r.height() / 2.0;
        // The stored position is pulled back by q, which is half the depth minus one and never
        // negative. Depth 4 gives q = 1, and any depth below 4 gives 0.
        const int q = std::max(0, depth / 2 - 1);
        // The origin is stored in the caption so that Draw3DText can translate to it later. Both
        // coordinates are cast to quint16, so they have to stay non-negative.
        fx->SetPosition(static_cast<quint16>(roundEven(cx - hw * co - hh * si) - q),
                        static_cast<quint16>(roundEven(hw * si + cy - hh * co) - q));
    } else {
        // An unrotated Fx caption has its position reset to 0,0; Draw3DText reads the position
        // only when the angle is non-zero.
        if (fx)
            fx->SetPosition(0, 0);
        // With DT_CALCRECT the call fills r with the text size instead of painting, and word
        // breaks follow r's current width.
        unsigned fmt = dtFlags | DT_CALCRECT | DT_EXPANDTABS;
        if (wordWrap)
            fmt |= DT_WORDBREAK;
        if (!showAccel)
            fmt |= DT_NOPREFIX;
        // Empty text, or a lone "&" that would be only an accelerator marker, is measured as a
        // single space, so the result still has one line of height.
        const bool blank = text.isEmpty() || (showAccel && text == QLatin1String("&"));
        c.drawText(blank ? QStringLiteral(" ") : text, r, fmt);
        // The depth is added after measuring, so the effect offsets have room on the right and
        // bottom.
        r.right += depth;
        r.bottom += depth;
    }
    // Each side gets margin + 1 pixels, so margin 0 adds 2 to both the width and the height.
    r.right += 2 * (margin + 1);
    r.bottom += 2 * (margin + 1);
}

Rect MeasureAlignedCaption(TCTLAlignment alignment, const QString& text, TCTL3DCaption* caption,
                           const Rect& area, const QFont& font, bool wordWrap, bool showAccel,
                           unsigned dtFlags)
{
    // The right edge is pulled in by one before measuring; AlignRect then places the measured size
    // inside the full area.
    Rect r{area.left, area.top, area.right - 1, area.bottom};
    MeasureCaption(text, caption, r, font, wordWrap, showAccel, 0, dtFlags);
    return AlignRect(alignment, r, area);
}

namespace
{

// One pass of the text: its offset from the target rectangle and the colour it is drawn in.
struct TextLayer {
    QPoint offset;
    ColorRef colour;
};

// The layers of a style, in drawing order.
std::vector<TextLayer> layersOf(TCTLThreeDStyle style, const TCTL3DCaption& cap, ColorRef text)
{
    using T = TCTLThreeDStyle;
    const int ld = cap.LightDepth();
    const int sd = cap.ShadowDepth();
    const int d = ld + sd;
    const ColorRef light = cap.LightColor();
    const ColorRef shadow = cap.ShadowColor();
    // Later layers paint over earlier ones, and the text colour is always the last layer. For
    // example, tdRaisedShadow with light depth 1 and shadow depth 2 gives the shadow at (3,3), the
    // light at (0,0) and the text at (1,1).
    switch (style) {
    case T::tdSunken:
        return {{{ld, ld}, light}, {{0, 0}, text}};
    case T::tdRaised:
        return {{{0, 0}, light}, {{ld, ld}, text}};
    case T::tdSunkenShadow:
    case T::tdPColorSunken:
        return {{{0, 0}, shadow}, {{d, d}, light}, {{sd, sd}, text}};
    case T::tdRaisedShadow:
    case T::tdPColorRaised:
        return {{{d, d}, shadow}, {{0, 0}, light}, {{ld, ld}, text}};
    case T::tdShadow:
        return {{{sd, sd}, shadow}, {{0, 0}, text}};
    case T::tdExtrude:
    case T::tdExtrudeEnh: {
        using O = TCTLThreeDOrientation;
        QPoint start;
        QPoint dir;
        // Each orientation gives a start corner and a one-pixel step toward the opposite corner.
        // The loop below lays down sd copies, moving one step before each copy.
        switch (cap.Orientation()) {
        case O::toBottomLeft:
            start = {0, sd + 1};
            dir = {1, -1};
            break;
        case O::toBottomRight:
            start = {sd + 1, sd + 1};
            dir = {-1, -1};
            break;
        case O::toTopLeft:
            start = {0, 0};
            dir = {1, 1};
            break;
        case O::toTopRight:
            start = {sd + 1, 0};
            dir = {-1, 1};
            break;
        }
        std::vector<TextLayer> layers;
        QPoint p = start;
        // For example, toTopLeft with sd = 3 gives shadow layers at (1,1), (2,2) and (3,3), and
        // the text at (3,3) on top of the last one. For tdExtrudeEnh the blend argument runs from
        // sd-1 on the first layer down to 0 on the last.
        for (int i = 0; i < sd; ++i) {
            p += dir;
            const ColorRef col =
                style == T::tdExtrudeEnh ? BlendColor(shadow, light, sd - i - 1, sd) : shadow;
            layers.push_back({p, col});
        }
        layers.push_back({p, text});
        return layers;
    }
    default:
        return {{{0, 0}, text}};
    }
}

// Gives how far the right edge of the drawing rectangle is pulled in for each style. It matches
// Depth, except that the extrude and outline styles give 0 here.
int rightReduction(TCTLThreeDStyle style, const TCTL3DCaption& cap)
{
    using T = TCTLThreeDStyle;
    switch (style) {
    case T::tdSunken:
    case T::tdRaised:
        return cap.LightDepth();
    case T::tdSunkenShadow:
    case T::tdRaisedShadow:
    case T::tdPColorSunken:
    case T::tdPColorRaised:
        return cap.LightDepth() + cap.ShadowDepth();
    case T::tdShadow:
        return cap.ShadowDepth();
    default:
        return 0;
    }
}

} // namespace

void Draw3DText(Canvas& c, const QString& text, const TCTL3DCaption* caption, Rect r, unsigned format,
                unsigned flags, const Rect* clip)
{
    // Without a caption the text is drawn once, with no change to clip, colour or tracing.
    if (!caption) {
        c.drawText(text, r, format);
        return;
    }
    // The clip, text colour and tracing are saved here and restored at the end, so the canvas is
    // left as it was found.
    c.saveClip();
    if (flags & tfClip)
        c.intersectClip(clip ? *clip : r);
    const ColorRef savedText = c.textColor();
    const int savedExtra = c.charExtra();

    using T = TCTLThreeDStyle;
    T style = caption->Style();
    // PColor styles draw the text in the current brush colour instead of the canvas text colour.
    ColorRef textColour =
        (style == T::tdPColorSunken || style == T::tdPColorRaised) ? c.brushColor() : savedText;
    // Text is greyed when it is disabled and the caption's disabled style is not dsNone. In
    // addition, ds3d always, and dsAuto only with tfDisabled3D, replace the style with tdSunken.
    if (!(flags & tfEnabled) && caption->DisabledStyle() != TCTLDisabledStyle::dsNone) {
        textColour = clGrayText;
        if (caption->DisabledStyle() == TCTLDisabledStyle::ds3d ||
            (caption->DisabledStyle() == TCTLDisabledStyle::dsAuto && (flags & tfDisabled3D)))
            style = T::tdSunken;
    }
    c.setCharExtra(caption->Tracing());
    r.right -= rightReduction(style, *caption);

    const auto* fx = dynamic_cast<const TCTLFxCaption*>(caption);
    const bool rotated = fx && fx->Angle() != 0;
    // Draws one layer. Rotated captions translate to r's corner plus the position stored by
    // MeasureCaption plus the layer offset, then rotate by minus the angle. Other captions draw
    // into r shifted by the offset, using the given format.
    auto drawAt = [&](QPoint off, ColorRef col) {
        c.setTextColor(col);
        if (rotated) {
            QPainter& p = c.painter();
            p.save();
            p.translate(r.left + fx->PosX() + off.x(), r.top + fx->PosY() + off.y());
            p.rotate(-fx->Angle());
            c.textOut(0, 0, text);
            p.restore();
            return;
        }
        Rect lr = r.offset(off.x(), off.y());
        c.drawText(text, lr, format);
    };

    // Outline does not use the layer list. The DT alignment bits are mapped to Qt flags to find
    // where the single-line text sits in r. The text is then stroked there with a pen as wide as
    // the shadow depth, moved in by half that width.
    if (style == T::tdOutline) {
        const int sd = caption->ShadowDepth();
        const QFont f = c.effectiveFont();
        const QFontMetrics fm(f);
        const int qtAlign = ((format & DT_CENTER)  ? Qt::AlignHCenter
                             : (format & DT_RIGHT) ? Qt::AlignRight
                                                   : 0) |
                            ((format & DT_VCENTER)  ? Qt::AlignVCenter
                             : (format & DT_BOTTOM) ? Qt::AlignBottom
                                                    : 0);
        const QRect placed = fm.boundingRect(r.toQRect(), qtAlign | Qt::TextSingleLine, text);
        c.strokeText(placed.left() + sd / 2, placed.top() + sd / 2, text, textColour, sd);
    } else {
        for (const TextLayer& l : layersOf(style, *caption, textColour))
            drawAt(l.offset, l.colour);
    }

    c.setCharExtra(savedExtra);
    c.setTextColor(savedText);
    c.restoreClip();
}

// --- glyph and text

namespace
{

// Covers the same 3x3 grid as AlignRect, so the entries run row by row: the top row, then the
// vertical centre, then the bottom.
unsigned alignmentTextFlags(TCTLAlignment a)
{
    static const unsigned flags[] = {0,
                                     DT_CENTER,
                                     DT_RIGHT,
                                     DT_VCENTER,
                                     DT_VCENTER | DT_CENTER,
                                     DT_VCENTER | DT_RIGHT,
                                     DT_BOTTOM,
                                     DT_BOTTOM | DT_CENTER,
                                     DT_BOTTOM | DT_RIGHT};
    return flags[static_cast<int>(a)];
}

} // namespace

void DrawGlyphAndText(Canvas& c, const QString& text, TCTL3DCaption* caption, const Rect& area,
                      const QImage* glyph, Rect& glyphRect, const QImage* glyphMask,
                      ColorRef transparentColour, const TCTLGlyphTextLayout& layout, bool wordWrap,
                      bool showAccel, bool transparent, unsigned f, unsigned dtFormat,
                      TCTLGlyphTextRects* out)
{
    using A = TCTLTextArrange;
    // Measuring only still produces a focus rectangle: tfFocusBoth is forced, so glyphRect
    // receives the combined area unless tfFocusText or tfFocusGlyph, which are checked first, is
    // also set.
    if (f & tfMeasureOnly)
        f |= tfFocusBoth;
    // A glyph counts when an image is given, or when tfGlyphNoImage reserves its space without
    // one, and only if glyphRect is not empty. On input glyphRect is the source rectangle within
    // the image; on output it is the focus rectangle.
    const bool hasGlyph = !(glyph == nullptr && !(f & tfGlyphNoImage)) && !glyphRect.isEmpty();
    const int gw = hasGlyph ? glyphRect.width() : 0;
    const int gh = hasGlyph ? glyphRect.height() : 0;
    const bool hasText = !text.isEmpty();
    const A arrange = layout.AlignText2Glyph();
    // The left and right arrangements put text and glyph side by side; the other arrangements
    // stack them.
    const bool horizontal =
        arrange == A::taLeft || arrange == A::taLeftTop || arrange == A::taRight || arrange == A::taRightTop;
    // Spacing is used only when both parts are present.
    const int spacing = (hasGlyph && hasText) ? layout.Spacing() : 0;

    // The drop-down arrow widens the slot of the part it follows.
    using P = TCTLArrowPosition;
    P arrowAt = layout.ArrowPosition();
    // An arrow that would follow a missing part moves to the other part, so it still has a slot to
    // sit in.
    if (arrowAt == P::apAfterText && !hasText && hasGlyph)
        arrowAt = P::apAfterGlyph;
    else if (arrowAt == P::apAfterGlyph && !hasGlyph)
        arrowAt = P::apAfterText;
    const int arrowSize = layout.ArrowSize();
    constexpr int arrowGap = 2;
    // Room for the disabled arrow's offset copy too.
    const int arrowW = arrowAt == P::apNone ? 0 : 2 * arrowSize;
    const int arrowH = arrowAt == P::apNone ? 0 : arrowSize + 1;
    // For example, arrowSize 4 gives an 8x5 arrow, and the slot it follows widens by 2 + 8 = 10.
    const int textExtra = arrowAt == P::apAfterText ? arrowGap + arrowW : 0;
    const int glyphExtra = arrowAt == P::apAfterGlyph ? arrowGap + arrowW : 0;

    unsigned fmt = dtFormat | DT_EXPANDTABS;
    if (wordWrap)
        fmt |= DT_WORDBREAK | alignmentTextFlags(layout.Alignment());

    // Text size, its width limited to what the glyph and the arrow leave.
    int tw = 0;
    int th = 0;
    if (hasText) {
        // The measured rectangle grows by one pixel each side: leave room.
        const int besideText = textExtra + (horizontal ? gw + glyphExtra + spacing : 0);
        Rect tr{0, 0, std::max(1, area.width() - besideText - 2), area.height()};
        // The alignment bits are removed for measuring; placement is done below through the slots
        // instead.
        MeasureCaption(text, caption, tr, c.font(), wordWrap, showAccel, 0,
                       fmt & ~(DT_CENTER | DT_RIGHT | DT_VCENTER | DT_BOTTOM));
        tw = tr.width();
        th = tr.height();
    }
    // Slot sizes: each part with the arrow that follows it.
    const int sTw = tw + textExtra;
    const int sTh = textExtra ? std::max(th, arrowH) : th;
    const int sGw = gw + glyphExtra;
    const int sGh = glyphExtra ? std::max(gh, arrowH) : gh;

    // For example, text-left with 40x14 text and a 10-pixel arrow (sTw 50), a 16x16 glyph and
    // spacing 4 gives a 70x16 block, and the text is shifted down by (16 - 14) / 2 = 1.
    const int blockW = horizontal ? sTw + spacing + sGw : std::max(sTw, sGw);
    const int blockH = horizontal ? std::max(sTh, sGh) : sTh + spacing + sGh;
    // With tfTopLeft the block is pinned to the area's corner; otherwise it is aligned in the area
    // by the layout alignment. In both cases it is then moved by the layout offsets.
    Rect block = (f & tfTopLeft) ? Rect{area.left, area.top, area.left + blockW, area.top + blockH}
                                 : AlignRect(layout.Alignment(), {0, 0, blockW, blockH}, area);
    block = block.offset(layout.OffsetX(), layout.OffsetY());

    // taLeft, taLeftTop, taTop and taTopLeft put the text before the glyph. Only the four plain
    // sides centre the glyph across the block.
    const bool textFirst =
        arrange == A::taLeft || arrange == A::taLeftTop || arrange == A::taTop || arrange == A::taTopLeft;
    const bool centreGlyph =
        arrange == A::taLeft || arrange == A::taRight || arrange == A::taTop || arrange == A::taBottom;
    const int across = horizontal ? blockH : blockW;
    const int textAcross = horizontal ? sTh : sTw;
    const int glyphAcross = horizontal ? sGh : sGw;
    const int textShift = textAcross < across ? (across - textAcross) / 2 : 0;
    int glyphShift = 0;
    if (glyphAcross < across)
        glyphShift = centreGlyph ? (across - glyphAcross) / 2 : 0;
    // With taRightTop the glyph moves down one more pixel.
    if (arrange == A::taRightTop)
        glyphShift += 1;

    Rect textSlot;
    Rect glyphSlot;
    if (horizontal) {
        const int tx = textFirst ? block.left : block.left + sGw + spacing;
        const int gx = textFirst ? block.left + sTw + spacing : block.left;
        textSlot = {tx, block.top + textShift, tx + sTw, block.top + textShift + sTh};
        glyphSlot = {gx, block.top + glyphShift, gx + sGw, block.top + glyphShift + sGh};
    } else {
        const int ty = textFirst ? block.top : block.top + sGh + spacing;
        const int gy = textFirst ? block.top + sTh + spacing : block.top;
        textSlot = {block.left + textShift, ty, block.left + textShift + sTw, ty + sTh};
        glyphSlot = {block.left + glyphShift, gy, block.left + glyphShift + sGw, gy + sGh};
    }
    // A part and its arrow, both centred on the slot's height.
    auto placeIn = [](const Rect& slot, int w, int h) {
        const int top = slot.top + (slot.height() - h) / 2;
        return Rect{slot.left, top, slot.left + w, top + h};
    };
    Rect textRect = placeIn(textSlot, tw, th);
    Rect glyphPlace = placeIn(glyphSlot, gw, gh);
    Rect arrowRect;
    if (arrowAt != P::apNone) {
        const Rect& slot = arrowAt == P::apAfterText ? textSlot : glyphSlot;
        arrowRect = placeIn(slot, arrowW, arrowH);
        // The arrow sits at the right end of its slot, after the part and the gap.
        arrowRect = arrowRect.offset(slot.width() - arrowW, 0);
    }
    // With tfLimitText the text rectangle is clipped to the area.
    if (f & tfLimitText)
        textRect = intersect(textRect, area);
    // A missing part gets an empty rectangle, so it adds nothing to the union below or to the
    // reported rects.
    if (!hasText)
        textRect = Rect{};
    if (!hasGlyph)
        glyphPlace = Rect{};

    if (!(f & tfMeasureOnly)) {
        if (hasText) {
            // The net effect is that the left and top move in by one pixel, while the right and
            // bottom stay where they were.
            Rect drawRect = textRect.inflated(-1, -1);
            drawRect.right += 1;
            drawRect.bottom += 1;
            // DT_CALCRECT is removed so that this call paints. Only the enabled, disabled-3D and
            // clip bits of f are passed to Draw3DText.
            Draw3DText(c, text, caption, drawRect,
                       (fmt & ~DT_CALCRECT) | (showAccel ? 0u : unsigned(DT_NOPREFIX)),
                       f & (tfEnabled | tfDisabled3D | tfClip));
        }
        if (hasGlyph && glyph) {
            const Rect src = glyphRect;
            unsigned pf = 0;
            // Transparent glyphs use the mask when a non-null one is given, and otherwise the
            // transparent colour.
            if (transparent)
                pf = (glyphMask && !glyphMask->isNull()) ? dpMasked : dpTransparent;
            DrawPicture(c, glyphPlace, glyph, src, pf, transparentColour, glyphMask);
        }
        // The arrow uses the canvas's current text colour and is drawn as disabled when tfEnabled
        // is clear.
        if (!arrowRect.isEmpty())
            DrawArrowGlyph(c, arrowRect.left, arrowRect.top, arrowSize, c.textColor(), true,
                           (f & tfEnabled) != 0);
    }

    const Rect both = unite(unite(textRect, glyphPlace), arrowRect);
    if (out)
        *out = {both, textRect, glyphPlace, arrowRect};
    // The focus rectangle is chosen in this order: text, then glyph, then everything. The text and
    // combined rectangles grow by one pixel on each side.
    if (f & tfFocusText)
        glyphRect = textRect.inflated(1, 1);
    else if (f & tfFocusGlyph)
        glyphRect = glyphPlace;
    else if (f & tfFocusBoth)
        glyphRect = both.inflated(1, 1);
}

int CaptionLineHeight(const TCTL3DCaption* caption, const QFont& font)
{
    // The line height is the single-line height of "W" plus the same per-style depth that Depth
    // gives. The extrude and outline styles are the exception and add nothing here.
    const int h = QFontMetrics(font).size(Qt::TextSingleLine, QStringLiteral("W")).height();
    if (!caption)
        return h;
    using T = TCTLThreeDStyle;
    switch (caption->Style()) {
    case T::tdSunken:
    case T::tdRaised:
        return h + caption->LightDepth();
    case T::tdSunkenShadow:
    case T::tdRaisedShadow:
    case T::tdPColorSunken:
    case T::tdPColorRaised:
        return h + caption->LightDepth() + caption->ShadowDepth();
    case T::tdShadow:
        return h + caption->ShadowDepth();
    default:
        return h;
    }
}

bool IsTrueTypeFont(const Canvas& c)
{
    // True when the family the font resolves to is scalable in the font database.
    return QFontDatabase::isScalable(QFontInfo(c.font()).family());
}
