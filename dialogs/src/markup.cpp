/*
 * Lays out and draws a small HTML-like markup language line by line, and can also just measure it
 * or find the link under a point. Engine::run decodes the text, then for each line calls runLine
 * in a measure pass to find where the line ends and how tall it is. It then replays the same span
 * in a paint or hit-test pass from the style saved at the line's start. runLine splits the text
 * into tags, which go to tag, and text runs, which go to text; pictures and list items move the
 * line's x and width. The result carries the size, the plain text, the anchor under the mouse and
 * the link count.
 */
#include "dialogs/markup.h"

#include "markup_engine.h"

#include <QAbstractFileIconProvider>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHash>
#include <QIcon>
#include <algorithm>
#include <functional>

namespace dialogs
{

using platform::gdi::clBlack;
using platform::gdi::clHighlight;
using platform::gdi::clHighlightText;
using platform::gdi::clNone;
using platform::gdi::clWhite;

using namespace markup_tags;

namespace markup_engine
{

QRect Engine::runBox(const Line& line, int x, int width, int height) const
{
    // The text baseline sits below room reserved for superscript. A superscript run rises by that
    // room and a subscript run drops by the subscript room. With top 10, supExtra 4, height 16 and
    // no picture offset, bottom is 30; superscript makes it 26, so a run 12 high starts at y 14.
    int bottom = line.top + line.supExtra + line.height - line.pictureOffset;
    if (m_style.sup)
        bottom -= line.supExtra;
    if (m_style.sub)
        bottom += line.subExtra;
    return QRect(x, bottom - height, width, height);
}

void Engine::text(const QString& run, Pass pass, Line& line, int& width, bool underlineOn)
{
    QRect r(line.x, line.top, 0, 0);
    // DT_CALCRECT only measures; th is the run's text height.
    const int th = DrawTextGdip(m_g, run, clNone, DT_CALCRECT, m_style.font, m_style.color, r);
    width = r.width();
    if (pass == Pass::Measure) {
        // Sub- and superscript room grows to half the text height once it is less than a quarter
        // of it. With th 16: 0 < 4, so the room becomes 8.
        if (m_style.sub && line.subExtra < th / 4)
            line.subExtra = th / 2;
        if (m_style.sup && line.supExtra < th / 4)
            line.supExtra = th / 2;
        line.height = std::max(line.height, th);
    }
    if (pass != Pass::Paint) {
        // In the measure and hit-test passes, a run that is exactly one blank takes no width.
        if (run == QLatin1String(" "))
            width = 0;
        const bool check = pass == Pass::HitTest || m_p.MeasureOnly;
        // A link is hit when the mouse x lies within the run and its y lies inside the first text
        // line's height below the line top. The index recorded is linkCount - 1.
        if (check && m_style.inLink && m_p.Mouse.x() >= line.x && m_p.Mouse.x() <= line.x + width) {
            line.mouseOnLinkText = true;
            if (m_p.Mouse.y() > line.top && m_p.Mouse.y() < line.top + ghHeight()) {
                m_out.Anchor = m_style.href;
                m_out.HoverLinkIndex = m_style.linkCount - 1;
            }
        }
        return;
    }

    const QRect box = runBox(line, line.x, width, th);
    if (m_style.shadow) {
        QRect s = box.translated(m_p.ShadowOffset, m_p.ShadowOffset);
        DrawTextGdip(m_g, run, clNone, 0, m_style.font, m_p.ShadowColor, s);
    }
    QRect b = box;
    DrawTextGdip(m_g, underlineOn ? run + QLatin1Char('_') : run, m_style.background, 0, m_style.font,
                 m_style.color, b);
    // FocusAnchor is the link whose count equals FocusLink + 1, that is, FocusLink counts from 0.
    if (m_style.inLink && m_style.linkCount == m_p.FocusLink + 1)
        m_out.FocusAnchor = m_style.href;
    if (m_style.errorMark) {
        const TGPPen pen(ColorToOpaqueARGB(0x0000FF), 1);
        const int bottom = box.bottom() + 1;
        bool high = false;
        // Starts on an even x and climbs or falls 2 pixels every 2 pixels, giving a zigzag under
        // the run.
        for (int x = box.left() & ~1; x < box.left() + width; x += 2) {
            m_g.DrawLine(pen, QPointF(x, bottom - (high ? 4 : 2)), QPointF(x + 2, bottom - (high ? 2 : 4)));
            high = !high;
        }
    }
}

// The picture a source names: its size and how it is drawn; an empty size
// when there is none.
Engine::Picture Engine::findPicture(const QString& source, int width, int height)
{
    Picture found;
    const QString upper = source.toUpper();
    // Three forms, with the prefix matched in any case: "IDX:n" is an image from the list, "SSYS:"
    // and "LSYS:" are 16- or 32-pixel system icons, and a name without ':' is looked up in the
    // picture container.
    if (upper.startsWith(QLatin1String("IDX:"))) {
        bool ok = false;
        const int n = source.mid(4).trimmed().toInt(&ok);
        if (ok && m_p.Images && n >= 0 && n < m_p.Images->Count()) {
            const QSize size = m_p.Images->ImageSize;
            found.size = size;
            const QImage& image = m_p.Images->Images[static_cast<size_t>(n)];
            // On paper the picture is stretched by the resolution factor.
            found.draw = [this, image, size](QPoint at) {
                const QSizeF drawn = m_p.Printing ? QSizeF(size) * m_p.ResolutionFactor : QSizeF(size);
                m_g.DrawImageRect(image, QRectF(at, drawn));
            };
        }
    } else if (upper.startsWith(QLatin1String("SSYS:")) || upper.startsWith(QLatin1String("LSYS:"))) {
        // "SSYS:" gives 16 pixels and "LSYS:" gives 32.
        const int edge = upper.startsWith(QLatin1Char('S')) ? 16 : 32;
        const QSize size(edge, edge);
        found.size = size;
        const QString name = source.mid(5);
        found.draw = [this, name, size](QPoint at) {
            QAbstractFileIconProvider provider;
            bool isNumber = false;
            const int index = name.toInt(&isNumber);
            QIcon icon;
            // A number is an icon type only within Computer..File, and anything else draws an
            // empty icon. A non-number is taken as a file path whose icon is used.
            if (isNumber) {
                if (index >= QAbstractFileIconProvider::Computer && index <= QAbstractFileIconProvider::File)
                    icon = provider.icon(static_cast<QAbstractFileIconProvider::IconType>(index));
            } else {
                icon = provider.icon(QFileInfo(name));
            }
            const QSize scaled = m_p.Printing ? size * m_p.ResolutionFactor : size;
            m_g.DrawImageRect(icon.pixmap(size).toImage(), QRectF(at, QSizeF(scaled)));
        };
    } else if (!source.contains(QLatin1Char(':')) && m_p.PictureContainer) {
        TGDIPPicture* pic = m_p.PictureContainer->FindPicture(source);
        if (pic && !pic->Empty()) {
            // WIDTH and HEIGHT replace the picture's own size only when both are at least 1.
            const QSize size =
                width >= 1 && height >= 1 ? QSize(width, height) : QSize(pic->Width(), pic->Height());
            found.size = size;
            found.draw = [this, pic, size](QPoint at) { pic->DrawOnGraphics(m_g, QRectF(at, QSizeF(size))); };
        }
    }
    return found;
}

void Engine::picture(const Tag& tag, Pass pass, Line& line, bool& fits)
{
    const int width = numberValue(tag, "WIDTH");
    const int height = numberValue(tag, "HEIGHT");
    Picture found = findPicture(tag.value("SRC"), width, height);
    // A linked picture under the mouse shows its ALT source instead; it is
    // hit where its own picture lies.
    const bool hitTested = pass != Pass::Measure || m_p.MeasureOnly;
    // Only pictures inside a link can be hit. The test uses the SRC picture's size at the line's
    // current position, and only in passes that hit-test.
    const bool hit = hitTested && m_style.inLink && !found.size.isEmpty() &&
                     QRect(QPoint(line.x, line.top), found.size).contains(m_p.Mouse);
    if (hit && tag.has("ALT"))
        found = findPicture(tag.value("ALT"), width, height);
    const QSize size = found.size;
    const std::function<void(QPoint)>& draw = found.draw;
    if (hit) {
        line.pictureHit = true;
        m_out.Anchor = m_style.href;
        m_out.HoverLinkIndex = m_style.linkCount - 1;
    }
    // With no picture found, nothing is placed, but a hit still sets the anchor.
    if (size.isEmpty())
        return;
    if (pass == Pass::Measure) {
        // A picture that is not first on the line moves to the next one when
        // it does not fit.
        if (m_p.WordWrap && line.width > 0 && line.width + size.width() > m_available &&
            size.width() < m_available) {
            fits = false;
            return;
        }
        line.height = std::max(line.height, size.height());
        const QString align = tag.value("ALIGN").toUpper();
        const int gh = ghHeight();
        // pictureOffset is subtracted from the text bottom in runBox, so TOP raises the text to
        // the picture's top and MIDDLE to its middle. WRAP keeps the line at text height and lets
        // the picture overflow it.
        if (align == QLatin1String("TOP"))
            line.pictureOffset = line.height - gh;
        else if (align == QLatin1String("MIDDLE"))
            line.pictureOffset = (line.height - gh) / 2;
        else if (align == QLatin1String("WRAP")) {
            line.height = gh;
            line.pictureOffset = 0;
        }
    }
    if (pass == Pass::Paint && draw)
        draw(QPoint(line.x, line.top));
    line.width = clampedSum(line.width, size.width());
    line.x = clampedSum(line.x, size.width());
}

void Engine::listItem(const Tag& tag, Pass pass, Line& line)
{
    // The level is capped at kNumberLimit. The line widens by one indent per level; x moves one
    // indent less before the bullet and one indent after it.
    const int level = std::min(m_style.listLevel, kNumberLimit);
    line.width = clampedSum(line.width, kListIndent * level);
    line.x = clampedSum(line.x, kListIndent * level - kListIndent);
    if (pass == Pass::Paint && !m_style.hidden) {
        const QString type = tag.value("TYPE").toUpper();
        const bool coloured = tag.has("COLOR");
        const ColorRef color = coloured ? attributeColor(tag.value("COLOR")) : m_style.color;
        const QRectF bullet(line.x, line.top + 2, 8, 8);
        if (type == QLatin1String("SQUARE")) {
            m_g.FillRectangle(SolidBrush(ColorToOpaqueARGB(color)), bullet);
        } else if (type == QLatin1String("CIRCLE")) {
            m_g.FillEllipse(SolidBrush(ColorToOpaqueARGB(color)), bullet);
        } else if (type == QLatin1String("IMAGE")) { // drawn alike on screen and on paper
            TGDIPPicture* pic =
                m_p.PictureContainer ? m_p.PictureContainer->FindPicture(tag.value("NAME")) : nullptr;
            if (pic && !pic->Empty()) {
                pic->DrawOnGraphics(m_g, QRectF(bullet.topLeft(), QSizeF(pic->Width(), pic->Height())));
                // An image bullet wider than an indent pushes the text after it right by the
                // excess.
                if (pic->Width() > kListIndent)
                    line.x = clampedSum(line.x, pic->Width() - kListIndent);
            }
        } else {
            QRect r(line.x, line.top, 0, 0);
            // Odd levels get a round bullet and even levels an "o".
            const QString mark = level % 2 == 1 ? QStringLiteral("\u2022") : QStringLiteral("o");
            DrawTextGdip(m_g, mark, clNone, 0, m_style.font, color, r);
        }
    }
    line.x += kListIndent;
}

int Engine::runLine(int pos, int end, Pass pass, Line& line)
{
    // Wrapping is decided only while measuring; the other passes replay exactly the span the
    // measure pass chose.
    const bool wrap = m_p.WordWrap && pass == Pass::Measure;
    Finders& find = m_finders[pass == Pass::Measure ? 0 : 1];
    while (pos < end) {
        const QChar c = m_text[pos];
        if (c == QLatin1Char('<')) {
            const int close = find.gt.next(m_text, pos + 1, end);
            // A tag with no closing ">" drops the rest of the text.
            if (close >= end || end - pos <= 2)
                return end; // an unclosed tag drops the rest
            bool endsLine = false;
            // A tag that refuses this line ends it before the tag, so the tag starts the next
            // line.
            if (!tag(m_text.mid(pos, close - pos + 1), pass, line, endsLine))
                return pos;
            pos = close + 1;
            if (endsLine)
                return pos;
            continue;
        }
        // The run: up to the next tag, or with word wrap up to its first
        // blank. An empty tag "<>" does not end it: it only keeps an "&" from
        // making an entity with what follows, so the text on each side is
        // decoded apart and measured and drawn as one.
        QString run;
        QChar last;
        int runEnd = pos;
        for (int from = pos;;) {
            int pieceEnd = find.lt.next(m_text, from, end);
            bool blankEnds = false;
            // With word wrap a run stops just after its first blank, so each word and its trailing
            // blank is measured as one unit.
            if (m_p.WordWrap) {
                const int blank = find.blank.next(m_text, from, end);
                if (blank < pieceEnd) {
                    pieceEnd = blank + 1;
                    blankEnds = true;
                }
            }
            if (pieceEnd > from) {
                run += DecodeRunEntities(m_text.mid(from, pieceEnd - from));
                last = m_text[pieceEnd - 1];
                runEnd = pieceEnd;
            }
            // The run continues only when it stopped at a "<" directly followed by ">". Example:
            // "a&<>amp;" decodes "a&" and "amp;" apart and draws them as one run.
            if (blankEnds || pieceEnd + 1 >= end || m_text[pieceEnd + 1] != QLatin1Char('>'))
                break;
            from = pieceEnd + 2;
            runEnd = from;
        }
        // Hidden text is consumed but takes no room and adds no plain text.
        if (m_style.hidden) {
            pos = runEnd;
            line.last = last;
            continue;
        }
        const int lineWidthBefore = line.width;
        const int xBefore = line.x;
        const QChar lastBefore = line.last;
        int width = 0;
        // Link text going on after the run's blank: the underline goes under the blank.
        const bool underlineOn =
            m_style.inLink && m_style.underline && run.endsWith(QLatin1Char(' ')) && runEnd < end &&
            !QStringView(m_text).mid(runEnd).startsWith(QLatin1String("</A"), Qt::CaseInsensitive);
        text(run, pass, line, width, underlineOn);
        line.width = clampedSum(line.width, width);
        if (wrap) {
            // A run that alone is as wide as the available width stays, so a long word cannot
            // stall the layout.
            bool fits = line.width <= m_available || width >= m_available;
            // No blank before the run means it continues a word broken by a tag, as in
            // "<b>bo</b>ld", so it stays on the line.
            if (!fits && lastBefore != QLatin1Char(' '))
                fits = true; // a word is not split at a tag
            // Width and x are rolled back and pos is returned, so this run starts the next line.
            if (!fits) {
                line.width = lineWidthBefore;
                line.x = xBefore;
                return pos;
            }
        }
        // Plain text is gathered only while measuring, so each run is added once.
        if (pass == Pass::Measure) // a run is plain text once it is on a line
            m_out.PlainText += run;
        line.x = clampedSum(line.x, width);
        line.last = last;
        pos = runEnd;
    }
    return pos;
}

MarkupResult Engine::run()
{
    m_text = DecodeEntities(m_p.Text);
    const int hash = static_cast<int>(m_text.indexOf(QLatin1String("<#")));
    // Only the first "<#" is changed: its "<" and the next ">" are removed, so "<#1>" is left as
    // the text "#1".
    if (hash >= 0) {
        m_text.remove(hash, 1);
        const int gt = static_cast<int>(m_text.indexOf(QLatin1Char('>'), hash));
        if (gt >= 0)
            m_text.remove(gt, 1);
    }
    // A carriage return becomes a line break and line feeds are dropped, so CR LF breaks once.
    m_text.replace(QLatin1Char('\r'), QLatin1String("<BR>"));
    m_text.remove(QLatin1Char('\n'));

    const QRect& rect = m_p.Rect;
    const int length = static_cast<int>(m_text.size());
    int pos = 0;
    int top = rect.top();
    int widest = 0;
    bool anyLine = false;
    while (pos < length) {
        anyLine = true;
        // The style at the line's start is saved so the second pass replays the line from the same
        // state.
        const Style atStart = m_style;
        const int startHeight = ghHeight();
        m_available = rect.width() - m_offset;

        Line line;
        line.top = top;
        line.left = rect.left() + 1;
        line.x = line.left;
        line.height = startHeight;
        int next = runLine(pos, length, Pass::Measure, line);
        // A line that took nothing still advances one character.
        if (next <= pos) // never stall on a line that took nothing
            next = pos + 1;

        int lineHeight = line.height;
        // Line spacing is added after every line except the last.
        if (next < length)
            lineHeight += m_p.LineSpacing;
        widest = std::max(widest, line.width);

        int left = rect.left() + 1;
        // Align 1 puts the line's right edge on the rectangle's right, and align 2 centres it.
        // Both apply only when the line is narrower than the rectangle.
        if (m_style.align == 1 && rect.right() + 1 - line.width > left)
            left = rect.right() + 1 - line.width;
        else if (m_style.align == 2 && (rect.width() - line.width) / 2 > 0)
            left += (rect.width() - line.width) / 2;
        left = clampedSum(left, m_style.indent);
        const int bottom = top + lineHeight + line.subExtra + line.supExtra;

        if (!m_p.MeasureOnly) {
            const Style afterMeasure = m_style;
            m_style = atStart;
            Line second = line;
            second.left = clampedSum(left, m_offset);
            second.x = second.left;
            second.width = 0;
            second.items = 0;
            second.mouseOnLinkText = false;
            runLine(pos, next, m_p.HitTestOnly ? Pass::HitTest : Pass::Paint, second);
            // Alignment and indent keep the values from the measure pass, not those reached by
            // replaying the line.
            m_style.align = afterMeasure.align;
            m_style.indent = afterMeasure.indent;
            const int gh = TextHeightGdip(m_g, QStringLiteral("gh"), atStart.font);
            const int my = m_p.Mouse.y();
            const int textBottom = bottom - line.pictureOffset;
            // OnLink is set when the mouse is on link text within the last text height above the
            // text bottom, or on a linked picture.
            if ((second.mouseOnLinkText && my > textBottom - gh && my < textBottom) || second.pictureHit)
                m_out.OnLink = true;
        }

        const int advance = lineHeight + line.subExtra + line.supExtra;
        top = clampedSum(top, advance);
        m_out.Height = clampedSum(m_out.Height, advance);
        pos = next;
        // Drawing and hit testing stop when the next line's starting height would overflow the
        // rectangle. Measuring goes on to find the full height, and the 64-bit sum cannot
        // overflow.
        if (!m_p.MeasureOnly && qint64{top} + startHeight > qint64{rect.top()} + rect.height())
            break;
    }
    // Empty text still reports one line's height; 2 pixels are added to the height, and to the
    // width when there is any line.
    if (m_out.Height == 0)
        m_out.Height = ghHeight();
    m_out.Height += 2;
    m_out.Width = anyLine ? widest + 2 : 0;
    m_out.LinkCount = m_style.linkCount;
    return m_out;
}

} // namespace markup_engine

MarkupResult MarkupDraw(TGPGraphics& g, const MarkupParams& params)
{
    markup_engine::Engine engine(g, params);
    return engine.run();
}

} // namespace dialogs
