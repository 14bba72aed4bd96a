/*
 * Loads INI text once and answers reads from indexes built at load time. The whole input is cut at
 * its first NUL, decoded as Windows-1252 and split at CR, LF or CRLF. Each line is kept trimmed
 * unless it is blank or a ';' comment. Headers are recorded in order, and each case-folded header
 * name maps to its line and to a table from lowercased keys to line numbers. Reads are then hash
 * lookups followed by parsing the stored line. Only the first occurrence of a section or of a key
 * counts.
 */
#include "skin/quick_ini.h"

#include "platform/codepage.h"

#include <QIODevice>

namespace skin
{
namespace
{

// Blanks and control characters go from both ends.
QString trimmed(QStringView s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && s[b].unicode() <= 0x20)
        ++b;
    while (e > b && s[e - 1].unicode() <= 0x20)
        --e;
    return s.mid(b, e - b).toString();
}

// Only A to Z are lowered, so key matching ignores case for ASCII letters alone and does not
// depend on the locale.
QString lowerAscii(QString s)
{
    for (QChar& c : s)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() - 'A' + 'a');
    return s;
}

} // namespace

void TQuickIni::LoadFromStream(QIODevice* stream)
{
    if (stream)
        LoadFromBytes(stream->readAll());
}

void TQuickIni::LoadFromBytes(const QByteArray& bytes)
{
    // Each load discards everything kept from a previous load.
    lines_.clear();
    headers_.clear();
    sections_.clear();
    sectionsOver_ = false;
    const qsizetype nul = bytes.indexOf('\0');
    const QString text = platform::fromWin1252(nul < 0 ? bytes : bytes.left(nul));
    // Keys go to the section being read; none before the first header or
    // under a repeated one.
    Section* current = nullptr;
    auto keep = [this, &current](QStringView piece) {
        const QString line = trimmed(piece);
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            return;
        // Every header is listed, repeated ones included. After kQuickIniMaxSections sections are
        // stored, each further new header sets sectionsOver_ and gets no key table.
        if (IsSectionLine(line)) {
            headers_.append({line, lines_.size()});
            const QString folded = line.toCaseFolded();
            current = nullptr;
            if (!sections_.contains(folded)) {
                if (sections_.size() < kQuickIniMaxSections)
                    current = &sections_.insert(folded, {lines_.size(), {}}).value();
                else
                    sectionsOver_ = true;
            }
        } else if (current) {
            const QString key = KeyOfLine(line);
            // The first occurrence of a key in a section wins. A line without '=' has no key and
            // is kept only as text.
            if (!key.isEmpty() && !current->keys.contains(key))
                current->keys.insert(key, lines_.size());
        }
        lines_.append(line);
    };
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        keep(QStringView(text).mid(start, i - start));
        // CRLF counts as one break, while a lone CR or LF also ends a line. The empty pieces
        // between breaks are dropped by keep.
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    // Text after the last break is kept as well, even without a trailing newline.
    keep(QStringView(text).mid(start));
}

// Checks only that the trimmed line starts with '[' and ends with ']'. The text between them is
// not examined.
bool TQuickIni::IsSectionLine(const QString& line)
{
    const QString t = trimmed(line);
    return !t.isEmpty() && t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'));
}

// The key is the trimmed, lowercased text before the first '='. A line without '=' gives an empty
// key.
QString TQuickIni::KeyOfLine(const QString& line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : lowerAscii(trimmed(QStringView(line).left(eq)));
}

// Returns the trimmed text after the first '=' only when the line's key equals key, which must
// already be lowercased.
QString TQuickIni::ValueOfLine(const QString& line, const QString& key)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (line.isEmpty() || key.isEmpty() || eq < 0 || KeyOfLine(line) != key)
        return {};
    return trimmed(QStringView(line).mid(eq + 1));
}

// The name is wrapped in brackets and case folded, the same form in which headers were stored.
const TQuickIni::Section* TQuickIni::section(const QString& name) const
{
    const auto it = sections_.constFind((QLatin1Char('[') + name + QLatin1Char(']')).toCaseFolded());
    return it == sections_.cend() ? nullptr : &it.value();
}

qsizetype TQuickIni::FindSection(const QString& name) const
{
    const Section* s = section(name);
    return s ? s->line : -1;
}

// An empty stored value also returns def, so "key=" reads the same as a missing key.
QString TQuickIni::ReadString(const QString& section, const QString& key, const QString& def) const
{
    const QString wanted = lowerAscii(key);
    const Section* s = this->section(section);
    if (!s || wanted.isEmpty())
        return def;
    const auto line = s->keys.constFind(wanted);
    if (line == s->keys.cend())
        return def;
    const QString value = ValueOfLine(lines_[line.value()], wanted);
    return value.isEmpty() ? def : value;
}

// A 0x prefix becomes '$', the hex form SkinStrToInt reads, while "0x" alone stays and fails.
// Example: "0x1F" becomes "$1F" and reads 31. A missing key reads as empty and returns def.
qint32 TQuickIni::ReadInteger(const QString& section, const QString& key, qint32 def) const
{
    QString text = ReadString(section, key, QString());
    if (text.size() >= 3 && (text.startsWith(QLatin1String("0x")) || text.startsWith(QLatin1String("0X"))))
        text.replace(0, 2, QLatin1Char('$'));
    qint32 value = 0;
    return SkinStrToInt(text, value) ? value : def;
}

// Lists every header in file order, duplicates included, with the brackets removed and the inner
// text trimmed.
QStringList TQuickIni::ReadSections() const
{
    QStringList names;
    for (const Header& h : headers_)
        names.append(trimmed(QStringView(h.text).mid(1, h.text.size() - 2)));
    return names;
}

// Accepts an optional sign, an optional '$' for hex, and at least one digit. Any other character,
// or overflow, returns false and leaves value untouched. Decimal input covers -2147483648 to
// 2147483647. Hex allows up to FFFFFFFF, which wraps to a negative value, and a minus sign negates
// modulo 2^32. Example: "$FFFFFFFF" gives -1.
bool SkinStrToInt(const QString& text, qint32& value)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        negative = text[i++] == QLatin1Char('-');
    const bool hex = i < text.size() && text[i] == QLatin1Char('$');
    if (hex)
        ++i;
    if (i == text.size())
        return false;
    const quint64 limit = hex ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    quint64 n = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        int digit = -1;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (hex && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (hex && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        if (digit < 0)
            return false;
        n = n * (hex ? 16 : 10) + static_cast<quint64>(digit);
        if (n > limit)
            return false;
    }
    const auto bits = static_cast<quint32>(n);
    value = static_cast<qint32>(negative ? 0u - bits : bits);
    return true;
}

} // namespace skin
