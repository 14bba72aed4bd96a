#include "dialogs/markup.h"

#include "markup_tags.h"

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

namespace
{

constexpr int kListIndent = 12;
constexpr int kMaxPointSize = 500;

enum class Pass { Measure, Paint, HitTest };

// The next occurrence of one character, remembered so that a pass moving
// forwards through the text looks at each character once.
class CharFinder
{
public:
    explicit CharFinder(QChar ch) : m_ch(ch) {}
    // The first position in [pos, end) holding the character, or end.
    int next(const QString& text, int pos, int end)
    {
        if (end != m_end || pos < m_from || pos > m_found) {
            const qsizetype i = QStringView(text).mid(pos, end - pos).indexOf(m_ch);
            m_found = i < 0 ? end : pos + static_cast<int>(i);
            m_from = pos;
            m_end = end;
        }
        return m_found;
    }

private:
    QChar m_ch;
    int m_from = -1;
    int m_end = -1;
    int m_found = -1;
};

// What the tags switch, kept per call and snapshotted per line so that the
// second pass over a line starts where the measuring pass started.
struct Style {
    QFont font;
    ColorRef color = clBlack;
    ColorRef background = clNone;
    bool underline = false;
    bool inLink = false;
    QString href;
    int linkCount = 0;
    int linkStartX = 0;
    bool errorMark = false;
    bool shadow = false;
    bool hidden = false;
    bool sub = false;
    bool sup = false;
    int listLevel = 0;
    int align = 0; // 0 left, 1 right, 2 centre
    int indent = 0;
    ColorRef savedHiBackground = clNone, savedHiColor = clBlack;
    ColorRef savedFontBackground = clNone;
    ColorRef savedLinkBackground = clNone, savedLinkColor = clBlack;
    ColorRef savedBodyBackground = clNone;
    ColorRef savedParaBackground = clNone;
};

struct Line {
    int left = 0; // x where the line's text starts
    int top = 0;
    int x = 0;
    int width = 0;
    int height = 0; // tallest run or picture
    int subExtra = 0;
    int supExtra = 0;
    int pictureOffset = 0;
    int items = 0; // list items met on the line
    bool mouseOnLinkText = false;
    bool pictureHit = false;
    QChar last; // last character consumed on the line
};

class Engine
{
public:
    Engine(TGPGraphics& g, const MarkupParams& p) : m_g(g), m_p(p)
    {
        m_style.font = MakeGPFont(p.Font.Font);
        m_style.color = p.Font.Color;
        m_start = m_style;
    }

    MarkupResult run();

private:
    int ghHeight() { return TextHeightGdip(m_g, QStringLiteral("gh"), m_style.font); }
    int runLine(int pos, int end, Pass pass, Line& line);
    // Handles the tag at `pos`; false when the line ends before it.
    bool tag(const QString& text, Pass pass, Line& line, bool& endsLine);
    void text(const QString& run, Pass pass, Line& line, int& width, bool underlineOn);
    struct Picture {
        QSize size{0, 0};
        std::function<void(QPoint)> draw;
    };
    Picture findPicture(const QString& source, int width, int height);
    void picture(const Tag& tag, Pass pass, Line& line, bool& fits);
    void listItem(const Tag& tag, Pass pass, Line& line);
    [[nodiscard]] bool linkShown() const
    {
        return !m_p.UnderlineHoveredLinkOnly || m_style.linkCount == m_p.HoverLink + 1;
    }
    [[nodiscard]] bool hovered() const { return m_style.linkCount == m_p.HoverLink + 1; }
    void applyFont() { m_style.font.setUnderline(m_style.underline); }
    QRect runBox(const Line& line, int x, int width, int height) const;

    TGPGraphics& m_g;
    const MarkupParams& m_p;
    QString m_text;
    Style m_style;
    Style m_start; // the starting font and colour
    MarkupResult m_out;
    int m_available = 0;
    int m_offset = 0; // left-edge offset left by <OFS>
    // The measuring pass walks the whole text once; the second pass each line.
    struct Finders {
        CharFinder lt{QLatin1Char('<')};
        CharFinder gt{QLatin1Char('>')};
        CharFinder blank{QLatin1Char(' ')};
    };
    Finders m_finders[2];
};

QRect Engine::runBox(const Line& line, int x, int width, int height) const
{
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
    const int th = DrawTextGdip(m_g, run, clNone, DT_CALCRECT, m_style.font, m_style.color, r);
    width = r.width();
    if (pass == Pass::Measure) {
        if (m_style.sub && line.subExtra < th / 4)
            line.subExtra = th / 2;
        if (m_style.sup && line.supExtra < th / 4)
            line.supExtra = th / 2;
        line.height = std::max(line.height, th);
    }
    if (pass != Pass::Paint) {
        if (run == QLatin1String(" "))
            width = 0;
        const bool check = pass == Pass::HitTest || m_p.MeasureOnly;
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
    if (m_style.inLink && m_style.linkCount == m_p.FocusLink + 1)
        m_out.FocusAnchor = m_style.href;
    if (m_style.errorMark) {
        const TGPPen pen(ColorToOpaqueARGB(0x0000FF), 1);
        const int bottom = box.bottom() + 1;
        bool high = false;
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
    if (upper.startsWith(QLatin1String("IDX:"))) {
        bool ok = false;
        const int n = source.mid(4).trimmed().toInt(&ok);
        if (ok && m_p.Images && n >= 0 && n < m_p.Images->Count()) {
            const QSize size = m_p.Images->ImageSize;
            found.size = size;
            const QImage& image = m_p.Images->Images[static_cast<size_t>(n)];
            found.draw = [this, image, size](QPoint at) {
                if (!m_p.Printing)
                    m_g.DrawImageRect(image, QRectF(at, QSizeF(size)));
            };
        }
    } else if (upper.startsWith(QLatin1String("SSYS:")) || upper.startsWith(QLatin1String("LSYS:"))) {
        const int edge = upper.startsWith(QLatin1Char('S')) ? 16 : 32;
        const QSize size(edge, edge);
        found.size = size;
        const QString name = source.mid(5);
        found.draw = [this, name, size](QPoint at) {
            QAbstractFileIconProvider provider;
            bool isNumber = false;
            const int index = name.toInt(&isNumber);
            QIcon icon;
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
                if (pic->Width() > kListIndent)
                    line.x = clampedSum(line.x, pic->Width() - kListIndent);
            }
        } else {
            QRect r(line.x, line.top, 0, 0);
            const QString mark = level % 2 == 1 ? QStringLiteral("\u2022") : QStringLiteral("o");
            DrawTextGdip(m_g, mark, clNone, 0, m_style.font, color, r);
        }
    }
    line.x += kListIndent;
}

bool Engine::tag(const QString& text, Pass pass, Line& line, bool& endsLine)
{
    const Tag t = parseTag(text);
    const bool paint = pass == Pass::Paint;
    const bool measure = pass == Pass::Measure;
    const bool colours = !m_p.Selected;
    const QString& n = t.name;
    const auto is = [&](const char* name) { return n == QLatin1String(name); };

    if (t.closing) {
        if (is("A")) {
            if (paint && linkShown()) {
                m_style.underline = false;
                m_style.background = m_style.savedLinkBackground;
                m_style.color = m_style.savedLinkColor;
            }
            if (colours)
                m_style.color = m_start.color;
            if (pass != Pass::Measure || m_p.MeasureOnly) {
                if (m_out.HoverLinkIndex == m_style.linkCount - 1 && m_out.Anchor == m_style.href &&
                    m_out.HoverRect.isNull())
                    m_out.HoverRect =
                        QRect(m_style.linkStartX, line.top, line.x - m_style.linkStartX, ghHeight());
            }
            m_style.inLink = false;
        } else if (is("B")) {
            m_style.font.setBold(false);
        } else if (is("BLINK")) {
            m_style.color = m_start.color;
        } else if (is("E")) {
            if (paint)
                m_style.errorMark = false;
        } else if (is("FONT")) {
            m_style.font.setFamily(m_start.font.family());
            m_style.font.setPointSizeF(m_start.font.pointSizeF());
            if (colours) {
                m_style.color = m_start.color;
                if (paint)
                    m_style.background = m_style.savedFontBackground;
            }
        } else if (is("HI")) {
            if (paint) {
                m_style.background = m_style.savedHiBackground;
                m_style.color = m_style.savedHiColor;
            }
        } else if (is("I")) {
            m_style.font.setItalic(false);
        } else if (is("LI")) {
            endsLine = true;
        } else if (is("UL")) {
            if (m_style.listLevel > 0)
                --m_style.listLevel;
            else
                m_style.underline = false;
        } else if (is("U")) {
            m_style.underline = false;
        } else if (is("OFS")) {
            if (paint)
                m_offset = 0;
        } else if (is("P")) {
            endsLine = true;
            m_style.background = m_style.savedParaBackground;
        } else if (is("S")) {
            m_style.font.setStrikeOut(false);
        } else if (is("SHAD")) {
            m_style.shadow = false;
        } else if (is("SUB") || is("SUP")) {
            m_style.sub = m_style.sup = false;
        } else if (is("Z")) {
            m_style.hidden = false;
        }
        applyFont();
        return true;
    }

    if (is("A")) {
        ++m_style.linkCount;
        m_style.inLink = true;
        m_style.href = t.value("HREF");
        m_style.linkStartX = line.x;
        bool hoverFont = false;
        if (paint && linkShown()) {
            m_style.underline = true;
            m_style.savedLinkBackground = m_style.background;
            m_style.savedLinkColor = m_style.color;
            if (hovered() && m_p.HoverColor != clNone)
                m_style.background = m_p.HoverColor;
            if (hovered() && m_p.HoverFontColor != clNone) {
                m_style.color = m_p.HoverFontColor;
                hoverFont = true;
            }
        }
        if (colours && !hoverFont)
            m_style.color = m_p.LinkColor;
    } else if (is("B")) {
        m_style.font.setBold(true);
    } else if (is("BR") || is("HR")) {
        endsLine = true;
        if (measure && is("BR"))
            m_out.PlainText += QLatin1Char('\r');
        if (is("HR") && paint) {
            const int y = line.top + line.supExtra + line.height + line.subExtra + 1;
            m_g.DrawLine(TGPPen(ColorToOpaqueARGB(clBlack), 1), QPointF(m_p.Rect.left(), y),
                         QPointF(m_p.Rect.right(), y));
        }
    } else if (is("BLINK")) {
        if (!m_p.BlinkPhase)
            m_style.color = clWhite;
    } else if (is("BODY")) {
        if (paint && colours && t.has("BGCOLOR")) {
            m_style.savedBodyBackground = m_style.background;
            m_style.background = t.has("BGCOLORTO") ? clNone : attributeColor(t.value("BGCOLOR"));
        }
    } else if (is("E")) {
        if (paint)
            m_style.errorMark = true;
    } else if (is("FONT")) {
        if (t.has("FACE")) {
            m_style.font.setFamily(t.value("FACE"));
            m_style.font = MakeGPFont(m_style.font);
        }
        if (colours && t.has("COLOR"))
            m_style.color = attributeColor(t.value("COLOR"));
        if (paint && colours && t.has("BGCOLOR")) {
            m_style.savedFontBackground = m_style.background;
            m_style.background = attributeColor(t.value("BGCOLOR"));
        }
        // A size that is not a positive number is ignored.
        static constexpr int kSizes[] = {8, 10, 12, 14, 16};
        const int size = std::min(numberValue(t, "SIZE"), kMaxPointSize);
        if (size >= 1 && size <= 5)
            m_style.font.setPointSize(kSizes[size - 1]);
        else if (size > 5)
            m_style.font.setPointSize(size);
    } else if (is("HI")) {
        if (paint) {
            m_style.savedHiBackground = m_style.background;
            m_style.savedHiColor = m_style.color;
            m_style.background = clHighlight;
            m_style.color = clHighlightText;
        }
    } else if (is("I")) {
        m_style.font.setItalic(true);
    } else if (is("IND")) {
        const int x = numberValue(t, "X");
        if (line.width < x) {
            line.width = x;
            line.x = clampedSum(line.left, x);
        }
    } else if (is("IMG")) {
        bool fits = true;
        picture(t, pass, line, fits);
        if (!fits)
            return false;
    } else if (is("LI")) {
        if (line.items > 0) {
            endsLine = true;
            return false;
        }
        ++line.items;
        listItem(t, pass, line);
    } else if (is("UL")) {
        ++m_style.listLevel;
        endsLine = true;
    } else if (is("U")) {
        m_style.underline = true;
    } else if (is("OFS")) {
        const int x = numberValue(t, "X");
        line.x = clampedSum(line.left, x);
        line.width = x;
        if (paint)
            m_offset = x;
    } else if (is("P")) {
        const QString align = t.value("ALIGN").toUpper();
        m_style.align = align == QLatin1String("RIGHT") ? 1 : align == QLatin1String("CENTER") ? 2 : 0;
        if (t.has("INDENT"))
            m_style.indent = numberValue(t, "INDENT");
        m_style.savedParaBackground = m_style.background;
    } else if (is("S")) {
        m_style.font.setStrikeOut(true);
    } else if (is("SHAD")) {
        m_style.shadow = true;
    } else if (is("SUB")) {
        m_style.sub = true;
    } else if (is("SUP")) {
        m_style.sup = true;
    } else if (is("Z")) {
        m_style.hidden = true;
    }
    applyFont();
    return true;
}

int Engine::runLine(int pos, int end, Pass pass, Line& line)
{
    const bool wrap = m_p.WordWrap && pass == Pass::Measure;
    Finders& find = m_finders[pass == Pass::Measure ? 0 : 1];
    while (pos < end) {
        const QChar c = m_text[pos];
        if (c == QLatin1Char('<')) {
            const int close = find.gt.next(m_text, pos + 1, end);
            if (close >= end || end - pos <= 2)
                return end; // an unclosed tag drops the rest
            bool endsLine = false;
            if (!tag(m_text.mid(pos, close - pos + 1), pass, line, endsLine))
                return pos;
            pos = close + 1;
            if (endsLine)
                return pos;
            continue;
        }
        int runEnd = find.lt.next(m_text, pos, end);
        if (m_p.WordWrap) {
            const int blank = find.blank.next(m_text, pos, end);
            if (blank < runEnd)
                runEnd = blank + 1;
        }
        if (m_style.hidden) {
            pos = runEnd;
            line.last = m_text[runEnd - 1];
            continue;
        }
        const int lineWidthBefore = line.width;
        const int xBefore = line.x;
        const QChar lastBefore = line.last;
        int width = 0;
        const QString run = DecodeEntities(m_text.mid(pos, runEnd - pos));
        // Link text going on after the run's blank: the underline goes under the blank.
        const bool underlineOn =
            m_style.inLink && m_style.underline && run.endsWith(QLatin1Char(' ')) && runEnd < end &&
            !QStringView(m_text).mid(runEnd).startsWith(QLatin1String("</A"), Qt::CaseInsensitive);
        text(run, pass, line, width, underlineOn);
        line.width = clampedSum(line.width, width);
        if (wrap) {
            bool fits = line.width <= m_available || width >= m_available;
            if (!fits && lastBefore != QLatin1Char(' '))
                fits = true; // a word is not split at a tag
            if (!fits) {
                line.width = lineWidthBefore;
                line.x = xBefore;
                return pos;
            }
        }
        if (pass == Pass::Measure) // a run is plain text once it is on a line
            m_out.PlainText += run;
        line.x = clampedSum(line.x, width);
        line.last = m_text[runEnd - 1];
        pos = runEnd;
    }
    return pos;
}

MarkupResult Engine::run()
{
    m_text = m_p.Text;
    const int hash = static_cast<int>(m_text.indexOf(QLatin1String("<#")));
    if (hash >= 0) {
        m_text.remove(hash, 1);
        const int gt = static_cast<int>(m_text.indexOf(QLatin1Char('>'), hash));
        if (gt >= 0)
            m_text.remove(gt, 1);
    }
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
        const Style atStart = m_style;
        const int startHeight = ghHeight();
        m_available = rect.width() - m_offset;

        Line line;
        line.top = top;
        line.left = rect.left() + 1;
        line.x = line.left;
        line.height = startHeight;
        int next = runLine(pos, length, Pass::Measure, line);
        if (next <= pos) // never stall on a line that took nothing
            next = pos + 1;

        int lineHeight = line.height;
        if (next < length)
            lineHeight += m_p.LineSpacing;
        widest = std::max(widest, line.width);

        int left = rect.left() + 1;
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
            m_style.align = afterMeasure.align;
            m_style.indent = afterMeasure.indent;
            const int gh = TextHeightGdip(m_g, QStringLiteral("gh"), atStart.font);
            const int my = m_p.Mouse.y();
            const int textBottom = bottom - line.pictureOffset;
            if ((second.mouseOnLinkText && my > textBottom - gh && my < textBottom) || second.pictureHit)
                m_out.OnLink = true;
        }

        const int advance = lineHeight + line.subExtra + line.supExtra;
        top = clampedSum(top, advance);
        m_out.Height = clampedSum(m_out.Height, advance);
        pos = next;
        if (!m_p.MeasureOnly && qint64{top} + startHeight > qint64{rect.top()} + rect.height())
            break;
    }
    if (m_out.Height == 0)
        m_out.Height = ghHeight();
    m_out.Height += 2;
    m_out.Width = anyLine ? widest + 2 : 0;
    m_out.LinkCount = m_style.linkCount;
    return m_out;
}

} // namespace

MarkupResult MarkupDraw(TGPGraphics& g, const MarkupParams& params)
{
    Engine engine(g, params);
    return engine.run();
}

} // namespace dialogs
