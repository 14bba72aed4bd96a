/*
 * Gives the console its settings, and Qt's dialogs theirs, with only the values that passed
 * FilterSettingsText. AppSettings reads every file QSettings would consult, writes each filtered
 * text as a numbered copy under copies_, merges the copies into one QSettings and records each
 * file set aside with its reason. QtDialogSettings, for the span of one dialog, points Qt's native
 * settings folders at private filtered copies of QtProject.conf; finish, or the destructor, points
 * them back and saves what the dialog changed. The file-scoped pointer and real folders let
 * files() name the real folders meanwhile.
 */
#include "platform/app_settings.h"

#include "platform/safe_file.h"
#include "platform/settings_text.h"
#include "platform/small_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace platform
{

namespace
{

// The dialog settings that live now, if any: while they do, Qt's folders
// are theirs, and the real ones are kept here.
const QtDialogSettings* activeDialogSettings = nullptr;
QString realUserFolder;
QString realSystemFolder;

const QString kQtProjectFile = QStringLiteral("QtProject.conf");

// The folder of a scope's settings, as QSettings finds it now, from a name
// that has no file.
QString ProbedFolder(QSettings::Scope scope)
{
    // QSettings names its file <folder>/<organisation>/<application>.conf; with the probe as
    // organisation and "p" as application, two path() steps drop the file name and the probe's
    // folder, leaving the scope's folder.
    const QString probe = QSettings(QSettings::NativeFormat, scope, QStringLiteral(".orvan-settings-probe"),
                                    QStringLiteral("p"))
                              .fileName();
    return QFileInfo(QFileInfo(probe).path()).path();
}

// The real folder of a scope's settings, also while dialog settings live.
QString SettingsFolder(QSettings::Scope scope)
{
    // While dialog settings live, Qt's paths point at their copies, so probing would name those;
    // the folders saved before the switch are returned instead.
    if (activeDialogSettings)
        return scope == QSettings::UserScope ? realUserFolder : realSystemFolder;
    return ProbedFolder(scope);
}

} // namespace

// Lists the files in QSettings' order of precedence: user scope before system, and in each scope
// the application's file before the organisation's; with no application name each scope gives only
// the organisation file.
QStringList AppSettings::files()
{
    const QString org = QCoreApplication::organizationName().isEmpty()
                            ? QStringLiteral("Unknown Organization")
                            : QCoreApplication::organizationName();
    const QString app = QCoreApplication::applicationName();
    QStringList out;
    for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope}) {
        const QDir folder(SettingsFolder(scope));
        if (!app.isEmpty())
            out << folder.filePath(org + QLatin1Char('/') + app + QStringLiteral(".conf"));
        out << folder.filePath(org + QStringLiteral(".conf"));
    }
    return out;
}

// A missing file is skipped without a note; a refused or uncopyable one is set aside with its
// reason and none of its values are used.
AppSettings::AppSettings()
{
    QStringList copies;
    for (const QString& file : files()) {
        SmallFileStatus status = SmallFileStatus::Read;
        const std::optional<QByteArray> bytes = ReadSmallFile(file, kMaxFileBytes, &status);
        if (status == SmallFileStatus::Missing)
            continue;
        QString why = SmallFileRefusal(status, kMaxFileBytes);
        if (bytes) {
            // No value of ours is one that Qt would decode.
            const SettingsText taken = FilterSettingsText(*bytes, SerialisedValues::Refused);
            // Copies are named by how many were made before (0.conf, 1.conf, ...), so they keep
            // precedence order without gaps.
            const QString copy = copies_.filePath(QString::number(copies.size()) + QStringLiteral(".conf"));
            QFile out(copy);
            if (copies_.isValid() && out.open(QIODevice::WriteOnly) &&
                out.write(taken.text) == taken.text.size() && out.flush()) {
                copies << copy;
                filesRead_ << file;
                // The file is still used; the note only names the values left out of it.
                if (!taken.setAside.isEmpty())
                    setAside_.append({file, SetAsideValuesReason(taken.setAside)});
                continue;
            }
            why = QStringLiteral("copie impossible");
        }
        setAside_.append({file, why});
    }
    // With one copy QSettings reads it as it is; with none it is pointed at a file never written,
    // giving empty settings.
    if (copies.size() <= 1) {
        values_ = std::make_unique<QSettings>(copies.isEmpty() ? copies_.filePath(QStringLiteral("none.conf"))
                                                               : copies.front(),
                                              QSettings::IniFormat);
        return;
    }
    // The copies' values, the first file's winning as with QSettings().
    values_ =
        std::make_unique<QSettings>(copies_.filePath(QStringLiteral("values.conf")), QSettings::IniFormat);
    // Copies are applied lowest precedence first so a higher one overwrites: if the user file sets
    // a=1 and a system file a=2, 2 is written first and 1 remains.
    for (auto it = copies.crbegin(); it != copies.crend(); ++it) {
        const QSettings copy(*it, QSettings::IniFormat);
        for (const QString& key : copy.allKeys())
            values_->setValue(key, copy.value(key));
    }
}

AppSettings::~AppSettings() = default;

// Each note is a pair of texts, one with a leading '!' or '-' and one without; nothing is said
// unless some file was set aside, and then a last note names the files read or says none was.
QList<AppSettings::Note> AppSettings::notes() const
{
    QList<Note> out;
    if (setAside_.isEmpty())
        return out;
    for (const SetAside& s : setAside_)
        out.append({QStringLiteral("!réglages ignorés, %1 : %2").arg(s.why, s.file),
                    QStringLiteral("Réglages ignorés, %1 : %2").arg(s.why, s.file)});
    if (filesRead_.isEmpty())
        out.append({QStringLiteral("-réglages par défaut, aucun fichier lu"),
                    QStringLiteral("Réglages par défaut, aucun fichier lu")});
    else
        out.append({QStringLiteral("-réglages lus dans : ") + filesRead_.join(QStringLiteral(", ")),
                    QStringLiteral("Réglages lus dans : ") + filesRead_.join(QStringLiteral(", "))});
    return out;
}

// Only one instance redirects Qt at a time; one made while another is live stays inactive. A
// missing QtProject.conf still marks the user scope taken with an empty given text, so a file the
// dialog creates is saved on finish.
QtDialogSettings::QtDialogSettings()
{
    if (activeDialogSettings)
        return;
    active_ = true;
    userFolder_ = ProbedFolder(QSettings::UserScope);
    systemFolder_ = ProbedFolder(QSettings::SystemScope);
    const QDir copies(private_.path());
    for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope}) {
        const bool user = scope == QSettings::UserScope;
        const QString file = QDir(user ? userFolder_ : systemFolder_).filePath(kQtProjectFile);
        const QString folder = copies.filePath(user ? QStringLiteral("user") : QStringLiteral("system"));
        (void)copies.mkpath(folder);
        SmallFileStatus status = SmallFileStatus::Read;
        const std::optional<QByteArray> bytes = ReadSmallFile(file, AppSettings::kMaxFileBytes, &status);
        // What Qt is given: the file's values within what Qt decodes safely.
        SettingsText taken;
        if (bytes) {
            taken = FilterSettingsText(*bytes, SerialisedValues::Bounded);
            QFile copy(QDir(folder).filePath(kQtProjectFile));
            if (!copy.open(QIODevice::WriteOnly) || copy.write(taken.text) != taken.text.size() ||
                !copy.flush()) {
                setAside_.append({file, QStringLiteral("copie impossible")});
                continue;
            }
            if (!taken.setAside.isEmpty())
                setAside_.append({file, SetAsideValuesReason(taken.setAside)});
        } else if (status != SmallFileStatus::Missing) {
            setAside_.append({file, SmallFileRefusal(status, AppSettings::kMaxFileBytes)});
            continue;
        }
        if (user) {
            userTaken_ = true;
            userGiven_ = taken.text;
        }
    }
    // Qt finds the copies there; a file set aside leaves nothing in its place.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       copies.filePath(QStringLiteral("user")));
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope,
                       copies.filePath(QStringLiteral("system")));
    // Saved alongside the pointer, so SettingsFolder answers with the real folders for as long as
    // Qt's point at the copies.
    realUserFolder = userFolder_;
    realSystemFolder = systemFolder_;
    activeDialogSettings = this;
}

QtDialogSettings::~QtDialogSettings()
{
    (void)finish();
}

// active_ is cleared first, so the destructor's call after an explicit one returns nothing; paths
// are restored before the save, so it goes to the real user folder.
QList<AppSettings::Note> QtDialogSettings::finish()
{
    if (!active_)
        return {};
    active_ = false;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, userFolder_);
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, systemFolder_);
    activeDialogSettings = nullptr;
    if (!userTaken_)
        return {};
    const std::optional<QByteArray> written = ReadSmallFile(
        QDir(private_.path()).filePath(QStringLiteral("user/") + kQtProjectFile), AppSettings::kMaxFileBytes);
    // Nothing is saved when the copy cannot be read or still holds exactly the text given, so a
    // dialog that changed nothing leaves the user's file untouched.
    if (!written || *written == userGiven_)
        return {};
    const QString file = QDir(userFolder_).filePath(kQtProjectFile);
    const FileWrite saved = SaveFileSafely(file, *written);
    if (saved)
        return {};
    const QString text = SaveFailedText(file, saved);
    return {{QLatin1Char('!') + text, text}};
}

QList<AppSettings::Note> QtDialogSettings::notes() const
{
    QList<AppSettings::Note> out;
    for (const AppSettings::SetAside& s : setAside_)
        out.append({QStringLiteral("!réglages des dialogues ignorés, %1 : %2").arg(s.why, s.file),
                    QStringLiteral("Réglages des dialogues ignorés, %1 : %2").arg(s.why, s.file)});
    return out;
}

// The same list as last time is not reported again, e.g. an unreadable QtProject.conf noted at one
// file dialog stays unsaid at the next ones until the list changes.
bool AppSettingsNotes::saidAlready(const QList<AppSettings::SetAside>& setAside)
{
    if (setAside == said_)
        return true;
    said_ = setAside;
    return false;
}

QList<AppSettings::Note> AppSettingsNotes::fresh(const AppSettings& read)
{
    return saidAlready(read.setAside()) ? QList<AppSettings::Note>() : read.notes();
}

QList<AppSettings::Note> AppSettingsNotes::fresh(const QtDialogSettings& read)
{
    return saidAlready(read.setAside()) ? QList<AppSettings::Note>() : read.notes();
}

} // namespace platform
