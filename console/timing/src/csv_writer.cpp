/*
 * Builds separated-values lines: field quotes a value only when it holds the separator, a double
 * quote, CR or LF, doubling each quote inside, and line joins the written fields with the
 * separator.
 */
#include "timing/csv_writer.h"

QString CsvWriter::field(const QString& value) const
{
    const bool quote = value.contains(separator_) || value.contains(QLatin1Char('"')) ||
                       value.contains(QLatin1Char('\r')) || value.contains(QLatin1Char('\n'));
    if (!quote)
        return value;
    QString out = value;
    out.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

QString CsvWriter::line(const QStringList& fields) const
{
    QStringList out;
    out.reserve(fields.size());
    for (const QString& f : fields)
        out.append(field(f));
    return out.join(separator_);
}
