// The user's settings folder of a test, in place of the user's own.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>

// The user's settings folder of a test: the console's own settings file and
// the organisation's there; the user's own folder again when it goes.
class UserSettingsFolder
{
public:
    UserSettingsFolder()
        : home_(QFileInfo(QFileInfo(QSettings(QSettings::NativeFormat, QSettings::UserScope,
                                              QStringLiteral(".probe"), QStringLiteral("p"))
                                        .fileName())
                              .path())
                    .path()),
          org_(QCoreApplication::organizationName().isEmpty() ? QStringLiteral("Unknown Organization")
                                                              : QCoreApplication::organizationName())
    {
        (void)QDir(folder_.path()).mkpath(org_);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder_.path());
    }
    ~UserSettingsFolder() { QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home_); }
    UserSettingsFolder(const UserSettingsFolder&) = delete;
    UserSettingsFolder& operator=(const UserSettingsFolder&) = delete;

    [[nodiscard]] bool isValid() const { return folder_.isValid(); }
    // <org>/<application>.conf
    [[nodiscard]] QString own() const
    {
        return folder_.filePath(org_ + QLatin1Char('/') + QCoreApplication::applicationName() +
                                QStringLiteral(".conf"));
    }
    // <org>.conf
    [[nodiscard]] QString shared() const { return folder_.filePath(org_ + QStringLiteral(".conf")); }
    // Qt's own: QtProject.conf, which its file dialogs read and write.
    [[nodiscard]] QString qtProject() const { return folder_.filePath(QStringLiteral("QtProject.conf")); }

private:
    QTemporaryDir folder_;
    QString home_;
    QString org_;
};
