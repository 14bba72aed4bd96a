/*
 * Orders serial port names for the port scan and builds each scan step with its port number and
 * splash text.
 */
#include "readers/serial_ports.h"

#include <algorithm>

std::optional<int> SerialPortNumber(const QString& name)
{
    // "COM" and the number: the number is read whole, not two digits.
    const QString digits = name.trimmed().mid(3);
    if (digits.isEmpty())
        return std::nullopt;
    for (QChar c : digits) {
        // isDigit also accepts other Unicode digits, so codes above '9' are refused. "COM" gives
        // no value, and neither does "COM0", whose number is not positive.
        if (!c.isDigit() || c.unicode() > '9')
            return std::nullopt;
    }
    bool ok = false;
    const int n = digits.toInt(&ok, 10);
    if (!ok || n <= 0)
        return std::nullopt;
    return n;
}

QStringList ListSerialPorts(const QStringList& names)
{
    QStringList sorted = names;
    std::stable_sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    return sorted;
}

QList<SerialScanStep> SerialScanOrder(const QStringList& sortedNames)
{
    QList<SerialScanStep> steps;
    const int count = static_cast<int>(sortedNames.size());
    // With names sorted as [COM1, COM10, COM2], the steps are COM2 at 3/3, COM10 at 2/3 and COM1
    // at 1/3.
    for (int i = count; i >= 1; --i)
        steps.append({i, count, sortedNames[i - 1], SerialPortNumber(sortedNames[i - 1])});
    return steps;
}

QString SerialScanSplash(const SerialScanStep& step)
{
    return QStringLiteral("Recherche de lecteur COM %1/%2...").arg(step.position).arg(step.count);
}

int SilentPortExtraPauseMs(qint64 autoAdjustMax)
{
    // For example, 300 ms gives a 700 ms pause, a negative value gives 1000, and 1000 or more
    // gives none.
    return autoAdjustMax >= 1000 ? 0 : static_cast<int>(1000 - std::max<qint64>(autoAdjustMax, 0));
}
