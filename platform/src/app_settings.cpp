#include "platform/app_settings.h"

#include "platform/small_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace platform
{

QStringList AppSettings::files()
{
    const QString org = QCoreApplication::organizationName().isEmpty()
                            ? QStringLiteral("Unknown Organization")
                            : QCoreApplication::organizationName();
    const QString app = QCoreApplication::applicationName();
    QStringList out;
    for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope}) {
        // The scope's folder, as QSettings finds it, from a name that has no file.
        const QString probe = QSettings(QSettings::NativeFormat, scope,
                                        QStringLiteral(".orvan-settings-probe"), QStringLiteral("p"))
                                  .fileName();
        const QDir folder = QFileInfo(QFileInfo(probe).path()).dir();
        if (!app.isEmpty())
            out << folder.filePath(org + QLatin1Char('/') + app + QStringLiteral(".conf"));
        out << folder.filePath(org + QStringLiteral(".conf"));
    }
    return out;
}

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
            const QString copy = copies_.filePath(QString::number(copies.size()) + QStringLiteral(".conf"));
            QFile out(copy);
            if (copies_.isValid() && out.open(QIODevice::WriteOnly) && out.write(*bytes) == bytes->size() &&
                out.flush()) {
                copies << copy;
                filesRead_ << file;
                continue;
            }
            why = QStringLiteral("copie impossible");
        }
        setAside_.append({file, why});
    }
    if (copies.size() <= 1) {
        values_ = std::make_unique<QSettings>(copies.isEmpty() ? copies_.filePath(QStringLiteral("none.conf"))
                                                               : copies.front(),
                                              QSettings::IniFormat);
        return;
    }
    // The copies' values, the first file's winning as with QSettings().
    values_ =
        std::make_unique<QSettings>(copies_.filePath(QStringLiteral("values.conf")), QSettings::IniFormat);
    for (auto it = copies.crbegin(); it != copies.crend(); ++it) {
        const QSettings copy(*it, QSettings::IniFormat);
        for (const QString& key : copy.allKeys())
            values_->setValue(key, copy.value(key));
    }
}

AppSettings::~AppSettings() = default;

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

QList<AppSettings::Note> AppSettingsNotes::fresh(const AppSettings& read)
{
    if (read.setAside() == said_)
        return {};
    said_ = read.setAside();
    return read.notes();
}

} // namespace platform
