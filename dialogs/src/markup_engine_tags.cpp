// The markup's tags: what each one switches in the style or draws.

#include "markup_engine.h"

#include <algorithm>

namespace dialogs::markup_engine
{

// Font changes are made on every pass so that the widths measured agree with those painted, while
// background, hover colour, error mark and offset changes are made only when painting.
bool Engine::tag(const QString& text, Pass pass, Line& line, bool& endsLine)
{
    const Tag t = parseTag(text);
    const bool paint = pass == Pass::Paint;
    const bool measure = pass == Pass::Measure;
    // When the params are Selected, colour attributes and link colours are left alone.
    const bool colours = !m_p.Selected;
    const QString& n = t.name;
    const auto is = [&](const char* name) { return n == QLatin1String(name); };

    if (t.closing) {
        if (n.startsWith(QLatin1Char('B'))) {
            // "</B>" ends bold; any other closing tag in B ends blinking.
            if (text.compare(QLatin1String("</B>"), Qt::CaseInsensitive) == 0)
                m_style.font.setBold(false);
            else
                m_style.color = m_start.color;
        } else if (is("A")) {
            // Uses the same condition as the opening A, which saved these values.
            if (paint && linkShown()) {
                m_style.underline = false;
                m_style.background = m_style.savedLinkBackground;
                m_style.color = m_style.savedLinkColor;
            }
            if (colours)
                m_style.color = m_start.color;
            // The hover rectangle is recorded when painting or hit-testing, or when measuring in a
            // measure-only call. Because the opening A already incremented linkCount, linkCount -
            // 1 is this link's zero-based index: for the second link, linkCount is 2 and it
            // matches HoverLinkIndex 1. The isNull check keeps an already set rectangle.
            if (pass != Pass::Measure || m_p.MeasureOnly) {
                if (m_out.HoverLinkIndex == m_style.linkCount - 1 && m_out.Anchor == m_style.href &&
                    m_out.HoverRect.isNull())
                    m_out.HoverRect =
                        QRect(m_style.linkStartX, line.top, line.x - m_style.linkStartX, ghHeight());
            }
            m_style.inLink = false;
        } else if (is("E")) {
            if (paint)
                m_style.errorMark = false;
        } else if (is("FONT")) {
            // Family and size go back to the call's starting font rather than to those in force
            // before the matching opening tag, so nested FONT tags do not unwind one level at a
            // time.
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
            // A closing UL first leaves one list level; only at level 0 does it act like </U>.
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
        // Copies the separately kept underline flag into the font after every tag.
        applyFont();
        return true;
    }

    if (is("A")) {
        // linkCount counts links from the start of the call, and hovered compares it with
        // HoverLink + 1, so HoverLink is zero-based: the third A makes linkCount 3, which matches
        // HoverLink 2.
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
        // The link colour is used unless a hover font colour has just been set.
        if (colours && !hoverFont)
            m_style.color = m_p.LinkColor;
    } else if (is("B")) {
        m_style.font.setBold(true);
    } else if (is("BR") || is("HR")) {
        endsLine = true;
        if (measure && is("BR"))
            m_out.PlainText += QLatin1Char('\r');
        if (is("HR") && paint) {
            // The rule lies one pixel under the line box: with top 40, supExtra 2, height 16 and
            // subExtra 3, it is drawn at y = 62.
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
            // When BGCOLORTO is present, the background becomes clNone instead of BGCOLOR.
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
        // SIZE 1 to 5 picks a size from the table, so 3 gives 12 points. Larger values are taken
        // as points up to kMaxPointSize, so 900 becomes 500. Zero, negative and non-numeric values
        // leave the size unchanged.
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
        // IND only moves forwards: an X that line.width has already passed is ignored, whereas OFS
        // sets the position even backwards.
        if (line.width < x) {
            line.width = x;
            line.x = clampedSum(line.left, x);
        }
    } else if (is("IMG")) {
        bool fits = true;
        picture(t, pass, line, fits);
        // A picture that does not fit ends the line before its tag.
        if (!fits)
            return false;
    } else if (is("LI")) {
        // A second LI met on one line ends the line before that LI, so a line holds at most one
        // item.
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
        // clampedSum keeps left + X within kSumLimit when X is very large.
        line.x = clampedSum(line.left, x);
        line.width = x;
        if (paint)
            m_offset = x;
    } else if (is("P")) {
        const QString align = t.value("ALIGN").toUpper();
        // Any ALIGN other than RIGHT or CENTER, including a missing one, gives left alignment.
        m_style.align = align == QLatin1String("RIGHT") ? 1 : align == QLatin1String("CENTER") ? 2 : 0;
        if (t.has("INDENT"))
            m_style.indent = numberValue(t, "INDENT");
        // The closing P restores this background.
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

} // namespace dialogs::markup_engine
