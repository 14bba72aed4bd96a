#pragma once

// Readable failure messages for the Qt types the tests compare.
#include "pages/log_lines.h"

#include <QByteArray>
#include <QString>

#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QByteArray& b, std::ostream* os)
{
    *os << b.toHex(' ').toStdString();
}
QT_END_NAMESPACE

// Short forms for the tables.
inline QString q(const char* s)
{
    return QString::fromUtf8(s);
}
inline QByteArray hex(const char* h)
{
    return QByteArray::fromHex(h);
}

namespace pages
{
inline void PrintTo(const LogLine& l, std::ostream* os)
{
    *os << (l.kind == LogLine::Status ? "status " : "debug ") << '"' << l.text.toStdString() << '"';
}
} // namespace pages
