#pragma once

#include <QChar>
#include <QString>

// Directory in which a settings file or log file is looked up.
enum TCTLPathPrefix : quint8 { ppWindows, ppSystem, ppProgram, ppFixed };

// Small text and path helpers shared by the settings store and the
// application object.
namespace ctl
{

// True when the text is empty or holds only blanks (0x20); other white space
// counts as text.
[[nodiscard]] bool IsBlank(const QString& text);

// Registry key paths keep the backslash as their separator.
// The text with "\" appended unless it is not blank and already ends with "\".
[[nodiscard]] QString AddTrailingBackslash(const QString& text);
// The text without its last character when it is not blank and ends with "\".
[[nodiscard]] QString RemoveTrailingBackslash(const QString& text);

// The same rules for file-system directories, whose separator is "/".
[[nodiscard]] QString AddTrailingSlash(const QString& text);
[[nodiscard]] QString RemoveTrailingSlash(const QString& text);

// Full path of the running program (works before any application object exists).
[[nodiscard]] QString ExecutablePath();
// Directory of the running program, with its trailing "/".
[[nodiscard]] QString ApplicationDirectory();
// Stand-ins for the Windows and system directories: the per-user
// configuration folder and the system configuration folder.
[[nodiscard]] QString WindowsDirectory();
[[nodiscard]] QString SystemDirectory();
// ppWindows, ppSystem, ppProgram: the matching directory with or without its
// trailing "/"; ppFixed: an empty text.
[[nodiscard]] QString PathPrefixDirectory(TCTLPathPrefix prefix, bool withDelimiter);

// The logon user name, or "(inconnu)" when it cannot be had.
[[nodiscard]] QString LogonUserName();

// count copies of c; an empty text for a negative count.
[[nodiscard]] QString RepeatChar(int count, QChar c);
// The text without leading and trailing white space and control characters.
[[nodiscard]] QString TrimText(const QString& text);

// File-name part of a path: everything after the last "/", "\" or ":" (a
// name typed the Windows way may carry a folder and a drive).
[[nodiscard]] QString ExtractFileName(const QString& path);
// Extension of the last path element, with its point ("" when it has none).
[[nodiscard]] QString ExtractFileExt(const QString& path);
// The path with its extension replaced by ext (ext includes the point).
[[nodiscard]] QString ChangeFileExt(const QString& path, const QString& ext);

// The path as it is on disk: when no file has this exact name, the first
// entry of its directory (by name order) whose name matches without regard to
// letter case. Returns the path unchanged when nothing matches.
[[nodiscard]] QString ResolveFileNameCase(const QString& path);

} // namespace ctl
