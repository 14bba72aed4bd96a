/*
 * Reads INI text into sections of key/value entries that keep file order and can be looked up
 * ignoring letter case. parse decodes the bytes by their byte-order mark, splits them into lines
 * and fills sections through sectionFor. Each section, and the document itself, keeps a hash from
 * the folded name to a position in its list, so both lookups and duplicate detection go through
 * fold. load joins readFile and parse and records the path even when nothing was read. Queries
 * never create sections; only parsing does.
 */
#include "controls/ini_document.h"

#include "platform/codepage.h"
#include "platform/small_file.h"

#include <QStringDecoder>

namespace
{

// The one letter-case fold of names, for storing and for finding: code point
// by code point, a surrogate pair as its character, a lone surrogate as
// itself (QString's own fold treats a lone high surrogate and what follows
// it differently from the same text in other letters).
QString fold(const QString& name)
{
    QString out;
    out.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        if (c.isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            const char32_t folded = QChar::toCaseFolded(QChar::surrogateToUcs4(c, name[i + 1]));
            out.append(QChar::fromUcs4(folded));
            ++i;
        } else if (c.isSurrogate()) {
            out.append(c);
        } else {
            out.append(QChar(QChar::toCaseFolded(c.unicode())));
        }
    }
    return out;
}

QString decodeText(const QByteArray& bytes)
{
    // A UTF-8 mark or a little-endian UTF-16 mark is stripped and decides the decoding. Text with
    // neither mark is read as Windows-1252.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder utf16(QStringDecoder::Utf16LE);
        return utf16.decode(bytes.mid(2));
    }
    return platform::fromWin1252(bytes);
}

QString trimBlanks(QStringView line)
{
    qsizetype b = 0;
    qsizetype e = line.size();
    // Only spaces and tabs are trimmed, so other whitespace stays part of names and values.
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (b < e && blank(line[b]))
        ++b;
    while (e > b && blank(line[e - 1]))
        --e;
    return line.mid(b, e - b).toString();
}

QString unquote(const QString& value)
{
    // Strips one pair of matching quotes: 'a b' gives a b. Mismatched quotes such as "a' and a
    // lone quote stay as they are.
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

} // namespace

IniDocument IniDocument::parse(const QByteArray& bytes)
{
    IniDocument doc;
    const QString text = decodeText(bytes);
    Section* current = nullptr;
    qsizetype pos = 0;
    // The loop also runs at pos == size, so a last line without a line break is still read. CR and
    // LF each end a line, and the empty line between CR and LF is then skipped.
    while (pos <= text.size()) {
        qsizetype end = pos;
        while (end < text.size() && text[end] != QLatin1Char('\r') && text[end] != QLatin1Char('\n'))
            ++end;
        const QString line = trimBlanks(QStringView(text).mid(pos, end - pos));
        pos = end + 1;
        // After trimming, lines that start with ';' are comments.
        if (line.isEmpty() || line.front() == QLatin1Char(';'))
            continue;
        if (line.front() == QLatin1Char('[')) {
            // The header name runs to the last ']', so "[a]b]" names "a]b" and "[]" names an empty
            // section. A header with no ']' sets current to null, and the keys under it are
            // dropped until the next valid header.
            const qsizetype close = line.lastIndexOf(QLatin1Char(']'));
            current = close > 0 ? &doc.sectionFor(trimBlanks(QStringView(line).mid(1, close - 1))) : nullptr;
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Keys before the first section and lines without '=' are ignored.
        if (!current || eq < 0)
            continue;
        const QString key = trimBlanks(QStringView(line).left(eq));
        if (key.isEmpty())
            continue;
        const QString folded = fold(key);
        // A repeated key keeps its first value. A repeated section header continues the existing
        // section, because sectionFor finds it.
        if (current->index.contains(folded))
            continue;
        current->index.insert(folded, current->entries.size());
        // The value is everything after the first '=', trimmed and then unquoted. "  Name = 'x y'
        // " stores key "Name" with value "x y".
        current->entries.append({key, unquote(trimBlanks(QStringView(line).mid(eq + 1)))});
    }
    return doc;
}

std::optional<QByteArray> IniDocument::readFile(const QString& path, LoadStatus* status)
{
    platform::SmallFileStatus why = platform::SmallFileStatus::Read;
    std::optional<QByteArray> bytes = platform::ReadSmallFile(path, kMaxFileBytes, &why);
    // The status is written only when the caller passes a place for it. The bytes are returned
    // whatever the status.
    if (status) {
        switch (why) {
        case platform::SmallFileStatus::Read:
            *status = LoadStatus::Loaded;
            break;
        case platform::SmallFileStatus::Missing:
            *status = LoadStatus::Missing;
            break;
        case platform::SmallFileStatus::Unreadable:
            *status = LoadStatus::Unreadable;
            break;
        case platform::SmallFileStatus::TooLarge:
            *status = LoadStatus::TooLarge;
            break;
        case platform::SmallFileStatus::NotAFile:
            *status = LoadStatus::NotAFile;
            break;
        }
    }
    return bytes;
}

IniDocument IniDocument::load(const QString& path, LoadStatus* status)
{
    IniDocument doc;
    // When readFile gives nothing, the document stays empty but still takes the path. A missing
    // file then differs from an empty one only by its status.
    if (const std::optional<QByteArray> bytes = readFile(path, status))
        doc = parse(*bytes);
    doc.setFileName(path);
    return doc;
}

IniDocument::Section& IniDocument::sectionFor(const QString& name)
{
    const QString folded = fold(name);
    // An existing section is returned with its first spelling kept. A new section is appended and
    // indexed by its list position.
    if (auto it = index_.constFind(folded); it != index_.constEnd())
        return sections_[*it];
    index_.insert(folded, sections_.size());
    sections_.append(Section{name, {}, {}});
    return sections_.back();
}

const IniDocument::Section* IniDocument::find(const QString& section) const
{
    const auto it = index_.constFind(fold(section));
    // The pointer refers into sections_, so it is only good until sections_ changes.
    return it == index_.constEnd() ? nullptr : &sections_[*it];
}

bool IniDocument::sectionExists(const QString& section) const
{
    return find(section) != nullptr;
}

QStringList IniDocument::sections() const
{
    QStringList names;
    names.reserve(sections_.size());
    for (const Section& s : sections_)
        names.append(s.name);
    return names;
}

QStringList IniDocument::keys(const QString& section) const
{
    QStringList names;
    if (const Section* s = find(section)) {
        names.reserve(s->entries.size());
        for (const Entry& e : s->entries)
            names.append(e.key);
    }
    return names;
}

std::optional<QString> IniDocument::value(const QString& section, const QString& key) const
{
    const Section* s = find(section);
    if (!s)
        return std::nullopt;
    // A missing section or key gives nullopt, which stays distinct from a key with an empty value.
    const auto it = s->index.constFind(fold(key));
    if (it == s->index.constEnd())
        return std::nullopt;
    return s->entries[*it].value;
}

QString IniDocument::readString(const QString& section, const QString& key, const QString& def) const
{
    return value(section, key).value_or(def);
}

void IniDocument::clear()
{
    // Both containers are cleared together because index_ holds positions in sections_.
    sections_.clear();
    index_.clear();
}
