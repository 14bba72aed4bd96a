#pragma once

#include <QByteArray>
#include <QStringList>

namespace platform
{

// What QSettings may decode of a value. Qt turns a value "@Variant(...)"
// (also "@ByteArray(...)", "@DateTime(...)", ...) into what its bytes say,
// through QDataStream: lists within lists without a depth limit, and lists
// of the length the bytes claim.
enum class SerialisedValues {
    // None: a value that Qt would decode (it begins with '@', not "@@") is
    // set aside. The console's own settings hold no such value.
    Refused,
    // A "@Variant(...)" is taken only when its bytes hold, within a few levels
    // and a few thousand items, a value of the plain types Qt's dialogs write
    // (numbers, texts, byte arrays, dates, URLs, lists and maps of them); a
    // "@DateTime(...)", which Qt decodes as any value, is set aside; the
    // other forms decode to a bounded value and are taken.
    Bounded,
};

// An INI text fit for QSettings, and what was left out of it.
struct SettingsText {
    QByteArray text;
    // "section/key" of each value set aside, in the file's order.
    QStringList setAside;
};

// Reads an INI text as QSettings does (sections, keys, values and lists of
// them, quotes, escapes, comments) and writes it again with each value
// escaped so that QSettings reads back exactly the texts found here: what
// it decodes is then what was checked. A line that cannot be read surely
// (an unknown escape, a key with quotes) is set aside too. Linear in the
// text's length.
[[nodiscard]] SettingsText FilterSettingsText(const QByteArray& ini, SerialisedValues rule);

// The reason a file's values were set aside, for a note: "valeur sérialisée
// refusée (a/b)", or "N valeurs sérialisées refusées (a/b, c/d, e/f, ...)".
[[nodiscard]] QString SetAsideValuesReason(const QStringList& keys);

} // namespace platform
