/*
 * Draws a progress bar with an optional value caption onto a TGPGraphics surface. FormatValue
 * renders the caption from a printf-like format, and ValueText picks the number to show and passes
 * the text to OnDrawValue. Draw then paints the background, the bar, the end shadows, the caption
 * and the gloss overlays, in that order. The Axis helper lets one set of along/across arithmetic
 * serve both horizontal bars and vertical bars that grow upward. Changes to either fill reach
 * Changed through their OnChange hooks.
 */
#include "dialogs/gdip_progress.h"

#include <QFontMetricsF>
#include <QRegularExpression>
#include <algorithm>

namespace dialogs
{

using platform::gdi::clNone;

// Only the first conversion receives the value; later ones are copied unchanged and each "%%"
// becomes "%", so "%.1f of %d" with 42.26 gives "42.3 of %d". Precision defaults to 6 and is
// capped at 30, width is capped at 100, and 'd' truncates the value toward zero.
QString FormatValue(const QString& format, double value)
{
    static const QRegularExpression conversion(QStringLiteral("%%|%([-+ 0#]*)(\\d*)(?:\\.(\\d+))?([fegd])"));
    QString out;
    qsizetype last = 0;
    bool filled = false;
    auto it = conversion.globalMatch(format);
    while (it.hasNext()) {
        const auto m = it.next();
        out += format.mid(last, m.capturedStart() - last);
        last = m.capturedEnd();
        if (m.captured() == QLatin1String("%%")) {
            out += QLatin1Char('%');
            continue;
        }
        if (filled) {
            out += m.captured();
            continue;
        }
        filled = true;
        const QString flags = m.captured(1);
        const int width = m.captured(2).toInt();
        const QChar conv = m.captured(4).at(0);
        QString text;
        if (conv == QLatin1Char('d')) {
            text = QString::number(static_cast<long long>(value));
        } else {
            const int precision = m.captured(3).isEmpty() ? 6 : std::min(m.captured(3).toInt(), 30);
            text = QString::number(value, conv.toLatin1(), precision);
        }
        if (flags.contains(QLatin1Char('+')) && value >= 0)
            text.prepend(QLatin1Char('+'));
        const bool left = flags.contains(QLatin1Char('-'));
        // Zero padding applies only to right-justified text; a '-' flag always pads with spaces on
        // the right.
        const QChar pad = flags.contains(QLatin1Char('0')) && !left ? QLatin1Char('0') : QLatin1Char(' ');
        const int w = std::min(width, 100);
        if (left)
            text = text.leftJustified(w, pad);
        else
            text = text.rightJustified(w, pad);
        out += text;
    }
    out += format.mid(last);
    return out;
}

TGDIPProgress::TGDIPProgress()
{
    m_backGroundFill.OnChange = [this] { Changed(); };
    m_progressFill.OnChange = [this] { Changed(); };
}

QString TGDIPProgress::ValueText(double value, double maximum, double minimum)
{
    // Clamping uses the smaller and the larger of the two limits, so reversed limits still bound
    // the value.
    const double v = std::clamp(value, std::min(minimum, maximum), std::max(minimum, maximum));
    double shown = v;
    // With minimum 0, maximum 200 and value 50 the percentage is 25; an empty or reversed range
    // shows the maximum instead of dividing by zero or by a negative span.
    if (m_valueType == vtPercentage)
        shown = minimum >= maximum ? maximum : (v - minimum) / (maximum - minimum) * 100;
    QString text = FormatValue(m_valueFormat, shown);
    if (OnDrawValue)
        OnDrawValue(this, m_valueFormat, text);
    return text;
}

namespace
{

// Maps a rectangle given along the bar (x from the start, y across) onto the
// device: left to right, or bottom to top.
struct Axis {
    QRectF box;
    bool vertical;
    [[nodiscard]] QRectF map(qreal along, qreal across, qreal length, qreal thickness) const
    {
        if (!vertical)
            return QRectF(box.x() + along, box.y() + across, length, thickness);
        // Vertical bars measure along from the bottom edge upward: in a box at y 0 with height
        // 100, along 0 and length 30 map to y 70 to 100.
        return QRectF(box.x() + across, box.y() + box.height() - along - length, thickness, length);
    }
    [[nodiscard]] QPointF point(qreal along, qreal across) const
    {
        if (!vertical)
            return {box.x() + along, box.y() + across};
        return {box.x() + across, box.y() + box.height() - along};
    }
    [[nodiscard]] qreal length() const { return vertical ? box.height() : box.width(); }
    [[nodiscard]] qreal thickness() const { return vertical ? box.width() : box.height(); }
};

// A band along the bar, full thickness, from one colour at `a0` to another at `a1`.
void alongBand(TGPGraphics& g, const Axis& ax, qreal a0, qreal a1, QColor from, QColor to)
{
    QLinearGradient grad(ax.point(a0, 0), ax.point(a1, 0));
    grad.setColorAt(0, from);
    grad.setColorAt(1, to);
    // The span is normalised so a band running backwards (a1 < a0) still fills a positive
    // rectangle, while the gradient keeps its direction.
    g.FillRectangle(QBrush(grad), ax.map(std::min(a0, a1), 0, std::abs(a1 - a0), ax.thickness()));
}

// Shadows at both ends: black from alpha 30 at the end to 0 inside.
void endShadows(TGPGraphics& g, const Axis& ax)
{
    const qreal len = ax.length();
    if (len <= 0 || ax.thickness() <= 0)
        return;
    const QColor dark(0, 0, 0, 30), clear(0, 0, 0, 0);
    // Each shadow is 10 pixels long, or the whole length when that is shorter, so on short bars
    // the two shadows overlap.
    const qreal w = std::min<qreal>(10, len);
    alongBand(g, ax, 0, w, dark, clear);
    alongBand(g, ax, len - w, len, clear, dark);
}

} // namespace

void TGDIPProgress::Draw(TGPGraphics& g, const QRect& rect, int direction, double value, double maximum,
                         double minimum)
{
    const bool vertical = direction == 1;
    const bool bgBorder = m_backGroundFill.BorderColor() != clNone;
    const QRectF whole(rect.x(), rect.y(), rect.width(), rect.height());
    // With a border the fill shrinks by one pixel so the right and bottom border lines stay inside
    // rect; without a border it grows one pixel up and to the left.
    const QRectF background = bgBorder ? QRectF(whole.x(), whole.y(), whole.width() - 1, whole.height() - 1)
                                       : whole.adjusted(-1, -1, 0, 0);
    if (!m_transparent)
        m_backGroundFill.Fill(g, background);

    const qreal d = bgBorder ? (m_backGroundFill.BorderWidth() + 1) / 2 : 1;
    // The bar's track is inset by d on every side, with one more pixel off the right and bottom to
    // match the background's width - 1.
    const QRectF inner(whole.x() + d, whole.y() + d, whole.width() - 1 - 2 * d, whole.height() - 1 - 2 * d);
    const Axis innerAxis{inner, vertical};

    QRectF bar;
    // At or below the minimum no bar is drawn, and bar stays an empty rectangle, so the caption
    // code below sees a bar length of 0.
    if (value > minimum) {
        const double fraction =
            maximum <= minimum ? 0 : std::min(1.0, (value - minimum) / (maximum - minimum));
        // Flooring keeps the bar on whole pixels: a 203-pixel track at fraction 0.5 gives 101.
        const qreal len = std::floor(innerAxis.length() * fraction);
        bar = innerAxis.map(0, 0, len, innerAxis.thickness());
        // Nothing is filled when the track has collapsed or when the bar rounds down to zero
        // pixels.
        if (len > 0 && inner.width() > 0 && inner.height() > 0) {
            m_progressFill.Fill(g, bar);
            if (m_shadows)
                endShadows(g, Axis{bar, vertical});
        }
    }
    // Track shadows are drawn after the bar, so they darken the ends of the filled and the empty
    // part alike.
    if (!m_transparent && inner.width() > 0 && inner.height() > 0)
        endShadows(g, innerAxis);

    if (m_valueVisible) {
        const QString text = ValueText(value, maximum, minimum);
        const QFontMetricsF fm(m_font.Font, g.painter().device());
        const QSizeF ts(fm.horizontalAdvance(text), fm.height());
        const qreal tl = vertical ? ts.height() : ts.width();
        const qreal barLen = vertical ? bar.height() : bar.width();
        const qreal len = innerAxis.length();
        qreal along = 0;
        // along is where the caption starts, measured along the bar; tl is the caption's length in
        // that direction, which is the text height for vertical bars.
        switch (m_valuePosition) {
        case vpProgressCenter:
            // The caption is centred on the filled part: a bar of 100 and text of 40 give along
            // 30, and text longer than the bar starts at 0.
            along = tl > barLen ? 0 : (barLen - tl) / 2;
            break;
        case vpProgressRight:
            along = std::max<qreal>(barLen - tl, 0);
            break;
        case vpCenter:
            along = (len - tl) / 2;
            break;
        case vpLeft:
            along = 0;
            break;
        case vpRight:
            along = len - tl;
            break;
        case vpCustom:
            break;
        }
        QPointF at;
        if (m_valuePosition == vpCustom) {
            // For a custom position the left offset is added to the control's rectangle, while the
            // top is used as given.
            at = QPointF(whole.x() + m_valuePositionLeft, m_valuePositionTop);
        } else {
            const QRectF box = innerAxis.map(along, 0, tl, innerAxis.thickness());
            // The text is centred in a cell of length tl that spans the full thickness of the
            // track.
            at = QPointF(box.center().x() - ts.width() / 2, box.center().y() - ts.height() / 2);
        }
        // The progress font is used once the bar reaches past the middle of the caption: with
        // along 30 and tl 40, the bar must be longer than 50.
        const bool overBar = barLen > 0 && barLen > along + tl / 2;
        const TGdipFont& f = overBar ? m_progressFont : m_font;
        QPainter& p = g.painter();
        p.save();
        p.setFont(f.Font);
        p.setPen(platform::gdi::toQColor(f.Color));
        const qreal o = g.PixelOffset();
        p.drawText(QRectF(at - QPointF(o, o), ts), Qt::AlignLeft | Qt::AlignTop, text);
        p.restore();
    }

    // The gloss runs across the bar: a fading white over the first 40% of the thickness and a
    // white that grows stronger over the last fifth. For vertical bars, across means left to
    // right.
    if (!m_transparent && m_overlays && inner.width() > 0 && inner.height() > 0) {
        const qreal th = innerAxis.thickness();
        const qreal gloss = th / 2.5;
        const qreal fifth = th / 5;
        const auto across = [&](qreal c0, qreal c1, QColor from, QColor to) {
            QLinearGradient grad(innerAxis.point(0, c0), innerAxis.point(0, c1));
            grad.setColorAt(0, from);
            grad.setColorAt(1, to);
            g.FillRectangle(QBrush(grad), innerAxis.map(0, c0, innerAxis.length(), c1 - c0));
        };
        across(0, gloss, QColor(255, 255, 255, 180), QColor(255, 255, 255, 0));
        across(th - fifth, th, QColor(255, 255, 255, 0), QColor(255, 255, 255, 255));
    }
}

} // namespace dialogs
