// The markup's tags, entities and colour names.

#include "markup_tags.h"

#include <algorithm>

namespace dialogs
{

using platform::gdi::clBlack;
using platform::gdi::clHighlight;
using platform::gdi::clHighlightText;
using platform::gdi::clNone;
using platform::gdi::clWhite;

namespace
{

struct Entity {
    const char* name;
    char16_t ch;
};

// Replaced over the whole text before the tags are read; names without the
// leading "&" and trailing ";".
constexpr Entity kTextEntities[] = {
    {"amp", u'&'},       {"quot", u'"'},      {"sect", u'\u00A7'},  {"permil", u'\u2030'}, {"reg", u'\u00AE'},
    {"copy", u'\u00A9'}, {"para", u'\u00B6'}, {"trade", u'\u2122'}, {"euro", u'\u20AC'},
};

// Replaced in each run of text.
constexpr Entity kRunEntities[] = {{"nbsp", u' '}, {"lt", u'<'}, {"gt", u'>'}};

// The entity of the table that `text` ends with, as "&name;"; null for none.
template <size_t N> const Entity* entityAtEnd(const QString& text, const Entity (&table)[N])
{
    for (const Entity& e : table) {
        const QLatin1String name(e.name);
        const qsizetype len = name.size() + 2;
        if (text.size() >= len && text[text.size() - len] == QLatin1Char('&') &&
            QStringView(text).mid(text.size() - len + 1, name.size()).compare(name, Qt::CaseInsensitive) == 0)
            return &e;
    }
    return nullptr;
}

// The text with every entity of the table replaced, left to right; a
// replacement that ends a new entity with what comes after it is replaced
// in turn once that entity's ";" is reached.
template <size_t N> QString replaceEntities(const QString& text, const Entity (&table)[N])
{
    if (!text.contains(QLatin1Char('&')))
        return text;
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        out += c;
        if (c != QLatin1Char(';'))
            continue;
        if (const Entity* e = entityAtEnd(out, table)) {
            out.chop(qsizetype(qstrlen(e->name)) + 2);
            out += QChar(e->ch);
        }
    }
    return out;
}

struct NamedColor {
    const char* name;
    ColorRef value;
};

constexpr NamedColor kColorNames[] = {
    {"clred", 0x0000FF},
    {"clblack", 0x000000},
    {"clblue", 0xFF0000},
    {"clgreen", 0x008000},
    {"claqua", 0xFFFF00},
    {"clyellow", 0x00FFFF},
    {"clfuchsia", 0xFF00FF},
    {"clwhite", 0xFFFFFF},
    {"cllime", 0x00FF00},
    {"clsilver", 0xC0C0C0},
    {"clgray", 0x808080},
    {"clolive", 0x008080},
    {"clnavy", 0x800000},
    {"clpurple", 0x800080},
    {"clteal", 0x808000},
    {"clmaroon", 0x000080},
    {"clbackground", platform::gdi::sysColorRef(1)},
    {"clactivecaption", platform::gdi::sysColorRef(2)},
    {"clinactivecaption", platform::gdi::sysColorRef(3)},
    {"clmenu", platform::gdi::sysColorRef(4)},
    {"clwindow", platform::gdi::sysColorRef(5)},
    {"clwindowframe", platform::gdi::sysColorRef(6)},
    {"clmenutext", platform::gdi::sysColorRef(7)},
    {"clwindowtext", platform::gdi::sysColorRef(8)},
    {"clcaptiontext", platform::gdi::sysColorRef(9)},
    {"clactiveborder", platform::gdi::sysColorRef(10)},
    {"clinactiveborder", platform::gdi::sysColorRef(11)},
    {"clappworkspace", platform::gdi::sysColorRef(12)},
    {"clhighlight", platform::gdi::sysColorRef(13)},
    {"clhighlighttext", platform::gdi::sysColorRef(14)},
    {"clbtnface", platform::gdi::sysColorRef(15)},
    {"clbtnshadow", platform::gdi::sysColorRef(16)},
    {"clgraytext", platform::gdi::sysColorRef(17)},
    {"clbtntext", platform::gdi::sysColorRef(18)},
    {"clinactivecaptiontext", platform::gdi::sysColorRef(19)},
    {"clbtnhighlight", platform::gdi::sysColorRef(20)},
    {"cl3ddkshadow", platform::gdi::sysColorRef(21)},
    {"cl3dlight", platform::gdi::sysColorRef(22)},
    {"clinfotext", platform::gdi::sysColorRef(23)},
    {"clinfobk", platform::gdi::sysColorRef(24)},
};

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-') || c == QLatin1Char(':');
}

} // namespace

namespace markup_tags
{

ColorRef attributeColor(const QString& value)
{
    return value.startsWith(QLatin1Char('#')) ? ColorFromHex(value) : ColorFromName(value.toLower());
}

// `text` is the whole tag, from "<" to ">".
Tag parseTag(const QString& text)
{
    Tag tag;
    const int end = static_cast<int>(text.size()) - 1; // the ">"
    int i = 1;
    if (i < end && text[i] == QLatin1Char('/')) {
        tag.closing = true;
        ++i;
    }
    const int nameStart = i;
    while (i < end && text[i].isLetterOrNumber())
        ++i;
    tag.name = text.mid(nameStart, i - nameStart).toUpper();
    while (i < end) {
        while (i < end && !isNameChar(text[i]))
            ++i;
        const int a = i;
        while (i < end && isNameChar(text[i]))
            ++i;
        const QString name = text.mid(a, i - a).toUpper();
        while (i < end && text[i] == QLatin1Char(' '))
            ++i;
        QString value;
        if (i < end && text[i] == QLatin1Char('=')) {
            ++i;
            while (i < end && text[i] == QLatin1Char(' '))
                ++i;
            if (i < end && text[i] == QLatin1Char('"')) {
                const int v = i + 1;
                int q = static_cast<int>(text.indexOf(QLatin1Char('"'), v));
                if (q < 0 || q > end)
                    q = end;
                value = text.mid(v, q - v);
                i = q + 1;
            } else {
                const int v = i;
                while (i < end && text[i] != QLatin1Char(' '))
                    ++i;
                value = text.mid(v, i - v);
            }
        }
        if (!name.isEmpty() && !tag.attributes.contains(name))
            tag.attributes.insert(name, value);
    }
    return tag;
}

// A number attribute; 0 when it is missing or not a number.
int numberValue(const Tag& tag, const char* name)
{
    bool ok = false;
    const qlonglong n = tag.value(name).trimmed().toLongLong(&ok);
    return ok ? static_cast<int>(std::clamp<qlonglong>(n, -kNumberLimit, kNumberLimit)) : 0;
}

int clampedSum(qint64 a, qint64 b)
{
    return static_cast<int>(std::clamp<qint64>(a + b, -kSumLimit, kSumLimit));
}

} // namespace markup_tags

ColorRef ColorFromName(const QString& name)
{
    for (const NamedColor& c : kColorNames)
        if (name == QLatin1String(c.name))
            return c.value;
    return clBlack;
}

ColorRef ColorFromHex(const QString& hex)
{
    if (hex.size() != 7 || hex[0] != QLatin1Char('#'))
        return clBlack;
    bool ok = false;
    const uint rgb = hex.mid(1).toUInt(&ok, 16);
    if (!ok)
        return clBlack;
    return platform::gdi::RGB(static_cast<int>(rgb >> 16), static_cast<int>(rgb >> 8), static_cast<int>(rgb));
}

QString DecodeEntities(const QString& text)
{
    // Only "&amp;" makes a new "&": taking the text left to right and
    // looking back at every ";" gives what rounds of one replacement of each
    // entity, until a round replaces nothing, give.
    return replaceEntities(text, kTextEntities);
}

QString DecodeRunEntities(const QString& run)
{
    return replaceEntities(run, kRunEntities);
}

QString MarkupEscape(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            // An empty tag keeps the "&" from making an entity with what
            // follows it.
            out += QLatin1String("&<>");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\r':
        case '\n':
            out += QLatin1Char(' ');
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace dialogs
