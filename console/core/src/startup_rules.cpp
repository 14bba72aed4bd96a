/*
 * Turns launch arguments and local values into startup choices: the launch mode or INI file, a
 * warning for an undecoded INI name, a proposed fixed address, and the names of saved memo and
 * debug log files.
 */
#include "console/startup_rules.h"

#include <QDir>

LaunchChoice ParseLaunchWord(const QStringList& args)
{
    LaunchChoice c;
    if (args.size() != 1)
        return c;
    const QString word = args.first().toUpper();
    // The words are tested as substrings in this order, so "DUNVEL-CLIENT" gives mode 1; any other
    // single word is kept, in its own case, as the INI file name.
    if (word.contains(QLatin1String("CLIENT"))) {
        c.LaunchMode = 1;
        c.MemoLine = QStringLiteral(" - mode client -");
    } else if (word.contains(QLatin1String("TECH"))) {
        c.LaunchMode = 2;
        c.MemoLine = QStringLiteral(" - mode tech -");
    } else if (word.contains(QLatin1String("DUNVEL"))) {
        c.LaunchMode = 3;
        c.MemoLine = QStringLiteral(" - mode client DUNVEL -");
        c.CentreCode = QStringLiteral("7093");
        c.CentreIndex = 1;
    } else {
        c.IniFile = args.first();
    }
    return c;
}

QString UndecodableIniWordLine(const LaunchChoice& choice)
{
    if (!choice.IniFile.contains(QChar::ReplacementCharacter))
        return {};
    return QStringLiteral("!fichier INI non lu, son nom n'est pas en UTF-8 : ") + choice.IniFile;
}

QString ProposeFixedAddress(const QString& localAddress)
{
    const QStringList parts = localAddress.split(QLatin1Char('.'));
    QStringList out;
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        const int v = i < parts.size() ? parts[i].trimmed().toInt(&ok) : 0;
        out << QString::number(ok && v >= 0 && v <= 255 ? v : 255);
    }
    return out.join(QLatin1Char('.')) + QStringLiteral(".180");
}

QString MemoSavePath(const QString& desktop, int which, const QTime& now)
{
    // Number 2 at 14:05 gives log2-1405.txt in the desktop folder.
    return QDir(desktop).filePath(QStringLiteral("log%1-").arg(which) + now.toString(QStringLiteral("hhmm")) +
                                  QStringLiteral(".txt"));
}

QString DebugLogFileName(const QTime& now)
{
    return QStringLiteral("log") + now.toString(QStringLiteral("hhmmss")) + QStringLiteral(".txt");
}
