#pragma once

// The markup's tags as the drawing engine reads them.

#include "dialogs/markup.h"

#include <QHash>
#include <QString>

namespace dialogs::markup_tags
{

// A tag split into its name and attributes (names upper-cased, values decoded).
struct Tag {
    QString name;
    bool closing = false;
    QHash<QString, QString> attributes;
    [[nodiscard]] bool has(const char* a) const { return attributes.contains(QLatin1String(a)); }
    [[nodiscard]] QString value(const char* a) const { return attributes.value(QLatin1String(a)); }
};

// `text` is the whole tag, from "<" to ">".
[[nodiscard]] Tag parseTag(const QString& text);

// Numbers written in the text stay within this many pixels either way.
constexpr int kNumberLimit = 32767;
// Positions and sizes summed over a line or a whole text stay within this.
constexpr int kSumLimit = 1 << 30;

// A number attribute, clamped to kNumberLimit; 0 when it is missing or not
// a number.
[[nodiscard]] int numberValue(const Tag& tag, const char* name);

// a + b, held within kSumLimit either way.
[[nodiscard]] int clampedSum(qint64 a, qint64 b);

// A colour attribute: "#RRGGBB" or a colour name.
[[nodiscard]] ColorRef attributeColor(const QString& value);

} // namespace dialogs::markup_tags
