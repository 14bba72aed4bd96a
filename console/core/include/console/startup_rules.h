#pragma once

// Start-up decisions that need no window: the command-line word, the
// proposed fixed address, memo save names.

#include <QString>
#include <QStringList>
#include <QTime>

struct LaunchChoice {
    int LaunchMode = 0; // 0 none, 1 CLIENT, 2 TECH, 3 DUNVEL
    QString CentreCode;
    int CentreIndex = 0;
    QString MemoLine; // line for the main memo, empty when none
    QString IniFile;  // INI file named by the word, empty when none
};

// args: the parameters after the program name. Only exactly one is looked at;
// it is upper-cased and searched for "CLIENT", "TECH", "DUNVEL" in that order;
// any other word names an INI file, kept as typed.
[[nodiscard]] LaunchChoice ParseLaunchWord(const QStringList& args);

// The log line for an INI word whose bytes were not valid UTF-8 (the system's
// encoding): they came in replaced, so the file it names cannot be reached
// and is not read. Empty for any other choice.
[[nodiscard]] QString UndecodableIniWordLine(const LaunchChoice& choice);

// The first three octets of the local address followed by ".180"; an octet
// that cannot be read is 255.
[[nodiscard]] QString ProposeFixedAddress(const QString& localAddress);

// "<desktop>/log1-hhmm.txt" (main memo, which = 1) or log2- (debug memo).
[[nodiscard]] QString MemoSavePath(const QString& desktop, int which, const QTime& now);

// "log" + hhmmss + ".txt"
[[nodiscard]] QString DebugLogFileName(const QTime& now);
