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

// A number attribute; 0 when it is missing or not a number.
[[nodiscard]] int numberValue(const Tag& tag, const char* name);

// A colour attribute: "#RRGGBB" or a colour name.
[[nodiscard]] ColorRef attributeColor(const QString& value);

} // namespace dialogs::markup_tags
