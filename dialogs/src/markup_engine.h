#pragma once

// The state of one MarkupDraw call: the style the tags switch, the line being
// laid out, and the engine that measures, paints and hit-tests the text.

#include "dialogs/markup.h"

#include "markup_tags.h"

#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>

namespace dialogs::markup_engine
{

using namespace markup_tags;
using platform::gdi::clBlack;
using platform::gdi::clHighlight;
using platform::gdi::clHighlightText;
using platform::gdi::clNone;
using platform::gdi::clWhite;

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

} // namespace dialogs::markup_engine
