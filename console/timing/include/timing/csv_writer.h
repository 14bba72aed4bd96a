#pragma once

#include <QString>
#include <QStringList>

// Lines of a separated-values file. A field that holds the separator, a
// double quote, CR or LF is written in double quotes, its quotes doubled;
// every other field is written as it is.
class CsvWriter
{
public:
    explicit CsvWriter(QChar separator = QLatin1Char(';')) : separator_(separator) {}

    [[nodiscard]] QString field(const QString& value) const;
    [[nodiscard]] QString line(const QStringList& fields) const;

private:
    QChar separator_;
};
