#include "platform/settings_text.h"

#include <QString>

#include <optional>

namespace platform
{

namespace
{

// How deep and how large a "@Variant(...)" of the dialogs may be: their
// values are flat lists of a few URLs or texts.
constexpr int kMostVariantDepth = 4;
constexpr qint64 kMostVariantItems = 4096;

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The texts of a value (one, or those of a list), unescaped as QSettings
// does; none when the value holds an escape whose reading is not sure.
std::optional<QStringList> ReadValue(const QByteArray& raw)
{
    QStringList value;
    QString item;
    // Plain bytes not taken into the item yet, read as UTF-8 once taken;
    // those after `kept` are unquoted blanks, dropped at the item's end.
    QByteArray pending;
    qsizetype kept = 0;
    bool quoted = false;
    const auto take = [&](QChar c) {
        if (!pending.isEmpty()) {
            item += QString::fromUtf8(pending);
            pending.clear();
            kept = 0;
        }
        item += c;
    };
    const auto endItem = [&] {
        item += QString::fromUtf8(pending.left(kept));
        value << item;
        item.clear();
        pending.clear();
        kept = 0;
    };
    const qsizetype n = raw.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = raw[i];
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        if (!quoted && c == ';')
            break; // a comment to the end of the line
        if (!quoted && c == ',') {
            endItem();
            continue;
        }
        if (!quoted && IsBlank(c)) {
            // Skipped before the item's text, dropped after its end.
            if (!item.isEmpty() || !pending.isEmpty())
                pending += c;
            continue;
        }
        if (c != '\\') {
            pending += c;
            kept = pending.size();
            continue;
        }
        if (++i >= n)
            return std::nullopt;
        const char e = raw[i];
        static constexpr char kNamed[] = "a\ab\bf\fn\nr\rt\tv\v\"\"?\?''\\\\";
        bool named = false;
        for (int k = 0; kNamed[k] != '\0'; k += 2)
            if (kNamed[k] == e) {
                take(QChar(kNamed[k + 1]));
                named = true;
                break;
            }
        if (named)
            continue;
        if (e == 'x' && i + 1 < n && HexDigit(raw[i + 1]) >= 0) {
            unsigned code = 0;
            while (i + 1 < n && HexDigit(raw[i + 1]) >= 0)
                code = ((code << 4) | unsigned(HexDigit(raw[++i]))) & 0xFFFFu;
            take(QChar(char16_t(code)));
            continue;
        }
        if (e >= '0' && e <= '7') {
            unsigned code = unsigned(e - '0');
            while (i + 1 < n && raw[i + 1] >= '0' && raw[i + 1] <= '7')
                code = ((code << 3) | unsigned(raw[++i] - '0')) & 0xFFFFu;
            take(QChar(char16_t(code)));
            continue;
        }
        return std::nullopt;
    }
    endItem();
    return value;
}

// Writes a text so that QSettings reads it back unchanged: letters and
// digits as they are, every other character as a hexadecimal escape, and a
// hexadecimal digit that follows an escape escaped too.
void WriteItem(QByteArray& out, const QString& item)
{
    static constexpr char kHex[] = "0123456789abcdef";
    bool afterEscape = false;
    for (const QChar c : item) {
        const char16_t u = c.unicode();
        const bool plain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                           u == '/' || u == '.' || u == '_' || u == '-' || u == ':' || u == '@' || u == '(' ||
                           u == ')' || u == '<' || u == '>';
        if (plain && !(afterEscape && HexDigit(char(u)) >= 0)) {
            out += char(u);
            afterEscape = false;
            continue;
        }
        out += "\\x";
        bool digits = false;
        for (int shift = 12; shift >= 0; shift -= 4) {
            const int d = (u >> shift) & 0xF;
            if (d != 0 || digits || shift == 0) {
                out += kHex[d];
                digits = true;
            }
        }
        afterEscape = true;
    }
}

// Reads the bytes of a "@Variant(...)" as QDataStream would (the version
// QSettings uses, 4.0: a type number and its value, no null flag), within
// the bounds above. False for anything else, a type outside the plain ones,
// a count larger than the bytes left could hold, or bytes left over.
class VariantCheck
{
public:
    explicit VariantCheck(const QByteArray& bytes) : bytes_(bytes) {}

    bool holds() { return variant(0) && at_ == bytes_.size(); }

private:
    bool take(qsizetype count)
    {
        if (count < 0 || bytes_.size() - at_ < count)
            return false;
        at_ += count;
        return true;
    }
    std::optional<quint32> number()
    {
        if (bytes_.size() - at_ < 4)
            return std::nullopt;
        quint32 v = 0;
        for (int k = 0; k < 4; ++k)
            v = (v << 8) | quint8(bytes_[at_ + k]);
        at_ += 4;
        return v;
    }
    // A QString or a QByteArray: its byte count (all ones: null), its bytes.
    bool block(bool utf16)
    {
        const std::optional<quint32> length = number();
        if (!length)
            return false;
        if (*length == 0xFFFFFFFFu)
            return true;
        if (utf16 && *length % 2 != 0)
            return false;
        return take(qsizetype(*length));
    }
    // A count of items, each at least `least` bytes long.
    std::optional<quint32> count(int least)
    {
        const std::optional<quint32> c = number();
        if (!c || qint64(*c) * least > bytes_.size() - at_)
            return std::nullopt;
        items_ += *c;
        if (items_ > kMostVariantItems)
            return std::nullopt;
        return c;
    }
    bool variant(int depth)
    {
        if (depth > kMostVariantDepth)
            return false;
        const std::optional<quint32> type = number();
        if (!type)
            return false;
        switch (*type) {
        case 0: // invalid, followed by an empty text
            return block(true);
        case 1: // bool
            return take(1);
        case 2:  // int
        case 3:  // uint
        case 14: // date (its day number)
        case 15: // time (its milliseconds)
            return take(4);
        case 4: // long long
        case 5: // unsigned long long
        case 6: // double
            return take(8);
        case 7: // character
            return take(2);
        case 16: // QDateTime: day, milliseconds, zone kind
            return take(9);
        case 10: // text
            return block(true);
        case 12: // bytes
        case 17: // URL, as its UTF-8 bytes
            return block(false);
        case 11: { // list of texts
            const std::optional<quint32> c = count(4);
            for (quint32 k = 0; c && k < *c; ++k)
                if (!block(true))
                    return false;
            return c.has_value();
        }
        case 9: { // list of values
            const std::optional<quint32> c = count(4);
            for (quint32 k = 0; c && k < *c; ++k)
                if (!variant(depth + 1))
                    return false;
            return c.has_value();
        }
        case 8:    // map
        case 28: { // hash
            const std::optional<quint32> c = count(8);
            for (quint32 k = 0; c && k < *c; ++k)
                if (!block(true) || !variant(depth + 1))
                    return false;
            return c.has_value();
        }
        case 127: { // a type by its name: only the dialogs' list of URLs
            const qsizetype nameAt = at_ + 4;
            if (!block(false) || bytes_.mid(nameAt, at_ - nameAt) != QByteArrayLiteral("QList<QUrl>\0"))
                return false;
            const std::optional<quint32> c = count(4);
            for (quint32 k = 0; c && k < *c; ++k)
                if (!block(false))
                    return false;
            return c.has_value();
        }
        default:
            return false;
        }
    }

    const QByteArray& bytes_;
    qsizetype at_ = 0;
    qint64 items_ = 0;
};

// Whether QSettings may decode the text.
bool Allowed(const QString& item, SerialisedValues rule)
{
    if (!item.startsWith(QLatin1Char('@')) || item.startsWith(QLatin1String("@@")))
        return true;
    // "@DateTime(...)" is read as any value, in another stream version; the
    // dialogs never write one.
    if (rule == SerialisedValues::Refused || item.startsWith(QLatin1String("@DateTime(")))
        return false;
    static const QLatin1String kVariant("@Variant(");
    if (!item.startsWith(kVariant) || !item.endsWith(QLatin1Char(')')))
        return true;
    const QStringView inside = QStringView(item).mid(kVariant.size(), item.size() - kVariant.size() - 1);
    for (const QChar c : inside)
        if (c.unicode() > 0xFF)
            return false;
    const QByteArray bytes = inside.toLatin1();
    return VariantCheck(bytes).holds();
}

} // namespace

SettingsText FilterSettingsText(const QByteArray& ini, SerialisedValues rule)
{
    SettingsText out;
    out.text.reserve(ini.size() + ini.size() / 2);
    QByteArray section;
    // A UTF-8 byte order mark, which QSettings skips.
    qsizetype from = ini.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    const qsizetype n = ini.size();
    while (from < n) {
        qsizetype end = from;
        while (end < n && ini[end] != '\n' && ini[end] != '\r')
            ++end;
        const QByteArray line = ini.mid(from, end - from).trimmed();
        from = end + 1;
        if (line.isEmpty() || line.startsWith(';'))
            continue;
        if (line.startsWith('[')) {
            const qsizetype close = line.indexOf(']');
            section = line.mid(1, close < 0 ? -1 : close - 1);
            out.text += '[' + section + "]\n";
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        const QByteArray key = (equals < 0 ? line : line.left(equals)).trimmed();
        const QString name =
            section.isEmpty() ? QString::fromUtf8(key) : QString::fromUtf8(section + '/' + key);
        if (equals < 0)
            continue;
        const std::optional<QStringList> value = ReadValue(line.mid(equals + 1));
        bool fine = value && !key.contains('"') && !key.contains('\\') && !key.contains(';');
        for (qsizetype k = 0; fine && k < value->size(); ++k)
            fine = Allowed(value->at(k), rule);
        if (!fine) {
            out.setAside << name;
            continue;
        }
        out.text += key + '=';
        for (qsizetype k = 0; k < value->size(); ++k) {
            if (k > 0)
                out.text += ',';
            WriteItem(out.text, value->at(k));
        }
        out.text += '\n';
    }
    return out;
}

QString SetAsideValuesReason(const QStringList& keys)
{
    if (keys.size() == 1)
        return QStringLiteral("valeur sérialisée refusée (%1)").arg(keys.front());
    constexpr qsizetype kNamed = 3;
    QString named = keys.mid(0, kNamed).join(QStringLiteral(", "));
    if (keys.size() > kNamed)
        named += QStringLiteral(", ...");
    return QStringLiteral("%1 valeurs sérialisées refusées (%2)").arg(keys.size()).arg(named);
}

} // namespace platform
