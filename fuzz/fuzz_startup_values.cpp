// What the console reads before its window works: the command-line word and
// the settings file's values (session key, server address and connection
// limit, extra serial ports). Input: the arguments, one a line, then a NUL,
// then the settings file.
#include "console/startup_rules.h"
#include "link/scrambling.h"
#include "link/tdm01.h"
#include "platform/serial_catalogue.h"
#include "platform/settings_text.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace
{

void check(bool ok)
{
    if (!ok)
        std::abort();
}

void ensureStartupApp()
{
    static int argc = 1;
    static char name[] = "fuzz_startup_values";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
}

QString settingsFile()
{
    static QTemporaryDir dir;
    return dir.filePath(QStringLiteral("orvan.ini"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ensureStartupApp();
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype nul = bytes.indexOf('\0');
    const QByteArray argsPart = nul < 0 ? bytes : bytes.left(nul);
    const QByteArray settingsPart = nul < 0 ? QByteArray() : bytes.mid(nul + 1);

    // The command-line word.
    const QStringList args =
        argsPart.isEmpty() ? QStringList() : QString::fromLocal8Bit(argsPart).split(QLatin1Char('\n'));
    const LaunchChoice choice = ParseLaunchWord(args);
    check(choice.LaunchMode >= 0 && choice.LaunchMode <= 3);
    if (args.size() != 1)
        check(choice.LaunchMode == 0 && choice.IniFile.isEmpty());
    check(choice.LaunchMode == 0 || choice.IniFile.isEmpty());
    for (const QString& a : args)
        check(ProposeFixedAddress(a).endsWith(QLatin1String(".180")));

    // The settings file.
    {
        QFile f(settingsFile());
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        // As the console reads its settings: no value Qt would decode.
        f.write(platform::FilterSettingsText(settingsPart, platform::SerialisedValues::Refused).text);
    }
    const QSettings settings(settingsFile(), QSettings::IniFormat);
    bool bad = false;
    const SessionKey key = SessionKey::fromSettings(settings, &bad);
    (void)key;
    const QHostAddress server = ReaderServers::ServerAddressFromSettings(settings);
    check(!server.isNull());
    check(ReaderServers::ServerConnectionLimitFromSettings(settings) > 0);

    QStringList paths = platform::SerialCatalogue::extraPathsFromSettings(settings);
    // Ports "present" are the listed paths themselves: nothing is opened.
    platform::SerialCatalogue catalogue(nullptr, [&paths] { return paths; });
    catalogue.addExtraPaths(paths);
    for (const QString& path : paths) {
        const int n = catalogue.numberOf(path);
        check(n == 0 || n == platform::SerialCatalogue::ruleNumber(path) || n > 300);
    }
    return 0;
}
