/*
 * Lays out and paints a rounded dialog button. Draw fills the face, lays a white gloss over the
 * upper half and adds an optional border ring. It then asks Place where the picture and the
 * caption go, and paints them. Place shortens the text box by the picture and the spacing along
 * the layout's axis, measures the wrapped caption with the caption font on the painter's device,
 * centres it, and then shifts it and sets the picture beside, above or below it. Draw puts back
 * the smoothing mode and the painter state it changed.
 */
#include "dialogs/gdip_dialog_button.h"

#include <QFontMetricsF>
#include <algorithm>

namespace dialogs
{

namespace
{

constexpr int kTextFlags = Qt::TextShowMnemonic | Qt::AlignLeft | Qt::AlignTop;

// Copies only the family, point size, bold, italic and underline, so Place measures and Draw
// paints with exactly the same font.
QFont captionFont(const QFont& f)
{
    QFont font(f.family());
    font.setPointSizeF(f.pointSizeF());
    font.setBold(f.bold());
    font.setItalic(f.italic());
    font.setUnderline(f.underline());
    return font;
}

} // namespace

TGDIPDialogButton::Placement TGDIPDialogButton::Place(TGPGraphics& g, const QString& caption,
                                                      const QRectF& box, bool down, QSize pictureSize) const
{
    const bool picture = !pictureSize.isEmpty();
    const qreal W = box.width(), H = box.height();
    QRectF textBox = box;
    if (down)
        textBox.translate(1, 1);
    if (picture) {
        if (m_layout == blPictureLeft || m_layout == blPictureRight)
            textBox.setWidth(textBox.width() - pictureSize.width() - m_spacing);
        else if (m_layout == blPictureTop || m_layout == blPictureBottom)
            textBox.setHeight(textBox.height() - pictureSize.height() - m_spacing);
    }
    // Measured in the text box: its lines wrap within the box's width.
    const QFontMetricsF fm(captionFont(m_font.Font), g.painter().device());
    // A text box of zero or negative width would wrap every word, so 1e6 serves as an unlimited
    // line width.
    const qreal lineWidth = textBox.width() > 0 ? textBox.width() : 1e6;
    const QRectF measured = caption.isEmpty() ? QRectF()
                                              : fm.boundingRect(QRectF(0, 0, lineWidth, 1e6),
                                                                kTextFlags | Qt::TextWordWrap, caption);
    // Offsets of the text inside the text box.
    qreal x = (textBox.width() - measured.width()) / 2;
    qreal y = (textBox.height() - measured.height()) / 2;
    qreal textWidth = measured.width();
    if (picture && !caption.isEmpty()) {
        switch (m_layout) {
        case blPictureLeft:
            // Picture on the left: the text keeps at least m_spacing from the box edge and then
            // moves right past the picture and one more spacing. Example: box 100 wide, picture
            // 16, spacing 4 give a text box 80 wide; a caption 40 wide gets x = 20, then 20 + 16 +
            // 4 = 40.
            x = std::max<qreal>(x, m_spacing) + pictureSize.width() + m_spacing;
            break;
        case blPictureRight:
            // Picture on the right: only when the centring gap is smaller than the spacing is the
            // text pulled to m_spacing and given all the width left beside the picture.
            if (m_spacing > x) {
                x = m_spacing;
                textWidth = W - pictureSize.width() - 2 * m_spacing;
            }
            break;
        case blPictureTop:
            // The picture goes above the text, so the text moves down by the picture's height plus
            // the spacing. For picture-bottom the centred offset stays, because the text box is
            // already shorter.
            y += pictureSize.height() + m_spacing;
            break;
        case blPictureBottom:
        case blNone:
            break;
        }
    }
    Placement out;
    out.text = QRectF(textBox.x() + x, textBox.y() + y, textWidth, measured.height());
    // lineWidth keeps the measured width, which can differ from text.width() when the picture is
    // on the right; Draw wraps the caption to it.
    out.lineWidth = measured.width();
    if (picture) {
        const int w = pictureSize.width(), h = pictureSize.height();
        // A pressed button moves the picture 2 pixels right and down, but the text only 1.
        const int extra = down ? 2 : 0;
        // Whole pixels: the halves are taken by integer division.
        const int x0 = (static_cast<int>(W) - w) / 2 + extra;
        const int y0 = (static_cast<int>(H) - h) / 2 + extra;
        // With a caption, the picture sits next to the text rectangle on the layout's side; with
        // no caption, or with blNone, it is centred in the box.
        if (!caption.isEmpty() && m_layout != blNone) {
            switch (m_layout) {
            case blPictureLeft:
                out.picture = {out.text.x() - w - m_spacing, box.y() + y0};
                break;
            case blPictureRight:
                out.picture = {out.text.x() + out.text.width() + m_spacing, box.y() + y0};
                break;
            case blPictureBottom:
                out.picture = {box.x() + x0, out.text.y() + out.text.height() + m_spacing};
                break;
            case blPictureTop:
                out.picture = {box.x() + x0, out.text.y() - h - m_spacing};
                break;
            case blNone:
                break;
            }
        } else {
            out.picture = {box.x() + x0, box.y() + y0};
        }
    }
    return out;
}

void TGDIPDialogButton::Draw(TGPGraphics& g, const QString& caption, int X, int Y, int W, int H,
                             const TDialogButtonLook& look, TGDIPPicture* picture, bool captionInRect) const
{
    const bool was = g.SmoothingMode();
    g.SetSmoothingMode(true);
    const QRectF box(X, Y, W, H);
    const QPainterPath body = FillRoundedPath(box, 4, rtBoth);
    const ARGB face = ColorToARGB(look.opacity, look.faceColor);
    g.FillPath(LinearGradientBrush(box.adjusted(-1, -1, 1, 1), face, face, LinearGradientMode::Vertical),
               body);

    // Gloss: white that fades from alpha 125 at the top to alpha 30 at the middle, rounded only at
    // the top corners. Example: H = 25 gives a band 12 pixels high.
    const int upperHalf = H / 2;
    const QRectF top(X, Y, W, upperHalf);
    g.FillPath(LinearGradientBrush(top.adjusted(-1, -1, 1, 1), MakeARGB(125, 255, 255, 255),
                                   MakeARGB(30, 255, 255, 255), LinearGradientMode::Vertical),
               FillRoundedPath(top, 4, rtTop));

    if (look.withBorder && look.borderWidth > 0) {
        const qreal b = look.borderWidth;
        // The outer body plus an inset copy, filled odd-even, paints only the band of borderWidth
        // between them.
        QPainterPath ring = body;
        ring.addPath(FillRoundedPath(box.adjusted(b, b, -b, -b), 4, rtBoth));
        ring.setFillRule(Qt::OddEvenFill);
        g.FillPath(SolidBrush(ColorToARGB(look.borderOpacity, look.borderColor)), ring);
    }

    const bool hasPicture = picture && !picture->Empty();
    const QSize pictureSize = hasPicture ? QSize(picture->Width(), picture->Height()) : QSize();
    const Placement place = Place(g, caption, box, look.down, pictureSize);
    if (hasPicture)
        picture->DrawOnGraphics(g, QRectF(place.picture, QSizeF(pictureSize)));

    if (!caption.isEmpty()) {
        QPainter& p = g.painter();
        p.save();
        p.setRenderHint(QPainter::TextAntialiasing, true);
        p.setFont(captionFont(m_font.Font));
        p.setPen(platform::gdi::toQColor(m_font.Color));
        const qreal o = g.PixelOffset();
        QRectF at = place.text.translated(-o, -o);
        // captionInRect ignores Place's text rectangle: the caption is centred in the whole box
        // without wrapping, one pixel right and down when pressed.
        if (captionInRect) {
            at = box.translated(look.down ? 1 - o : -o, look.down ? 1 - o : -o);
            p.drawText(at, Qt::TextShowMnemonic | Qt::AlignCenter, caption);
        } else {
            // The widest measured line and a pixel to spare: the lines break
            // where they were measured to.
            p.drawText(QRectF(at.topLeft(), QSizeF(place.lineWidth + 1, 1e6)), kTextFlags | Qt::TextWordWrap,
                       caption);
        }
        p.restore();
    }
    g.SetSmoothingMode(was);
}

} // namespace dialogs
