#include "console_app.h"

#include "firmware_area.h"
#include "reader_list_controller.h"

#include "dialogs/unit_startup.h"
#include "firmware/firmware_controller.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QSettings>
#include <QTemporaryDir>
#include <QTranslator>

Q_LOGGING_CATEGORY(lcConsoleApp, "orvan.console.app")

namespace
{

// Settings files above this size are not read: ours hold a few lines, and
// QSettings reads a file whole before it looks at it.
constexpr qint64 kMaxSettingsFileBytes = qint64(1) << 20;

// A settings file the start does not read, and why.
struct OddSettingsFile {
    QString file;
    QString why;
};

// The settings files QSettings() reads, in both scopes. A pipe or a device
// there would block the start in open(), a huge file would hold it while it is
// read whole: such a scope is read from an empty folder of its own instead.
// Returns the files set aside.
QList<OddSettingsFile> SetAsideOddSettingsFiles()
{
    static QTemporaryDir empty;
    const QString org = QCoreApplication::organizationName().isEmpty()
                            ? QStringLiteral("Unknown Organization")
                            : QCoreApplication::organizationName();
    const QString app = QCoreApplication::applicationName();
    QList<OddSettingsFile> odd;
    for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope}) {
        // The scope's folder, as QSettings finds it, from a name that has no file.
        const QString probe = QSettings(QSettings::NativeFormat, scope,
                                        QStringLiteral(".orvan-settings-probe"), QStringLiteral("p"))
                                  .fileName();
        const QDir folder = QFileInfo(QFileInfo(probe).path()).dir();
        QStringList files;
        if (!app.isEmpty())
            files << folder.filePath(org + QLatin1Char('/') + app + QStringLiteral(".conf"));
        files << folder.filePath(org + QStringLiteral(".conf"));
        bool setAside = false;
        for (const QString& f : files) {
            const QFileInfo info(f);
            if (!info.exists())
                continue;
            if (!info.isFile())
                odd.append({f, QStringLiteral("pas un fichier ordinaire")});
            else if (info.size() > kMaxSettingsFileBytes)
                odd.append(
                    {f,
                     QStringLiteral("fichier trop grand (plus de %1 Mio)").arg(kMaxSettingsFileBytes >> 20)});
            else
                continue;
            setAside = true;
        }
        if (setAside && empty.isValid())
            QSettings::setPath(QSettings::NativeFormat, scope, empty.path());
    }
    return odd;
}

} // namespace

void NameConsoleApplication()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Orvan"));
    QCoreApplication::setApplicationName(QStringLiteral("console"));
}

std::unique_ptr<ConsoleApp> StartConsole(Tdm01::Services services, ConsoleOptions options)
{
    const QList<OddSettingsFile> oddSettings = SetAsideOddSettingsFiles();
    dialogs::InitializeDialogUnits();
    auto app = std::make_unique<ConsoleApp>();
    app->window = std::make_unique<TfPrincipale>();
    TfPrincipale& w = *app->window;
    w.session().LaunchArguments =
        options.arguments ? *options.arguments : QCoreApplication::arguments().mid(1);
    w.Network = std::move(options.network);
    if (options.prompter)
        w.Prompter = options.prompter;
    w.DesktopFolder = options.desktopFolder;

    app->dm01 = std::make_unique<Tdm01>(*app->relay, std::move(services));
    app->relay->attach(&w);
    app->composition = std::make_unique<ConsoleComposition>(w, *app->dm01);
    const QSettings settings;
    app->dm01->servers().SetServerAddress(ReaderServers::ServerAddressFromSettings(settings));
    bool badKey = false;
    app->dm01->setSessionKey(SessionKey::fromSettings(settings, &badKey));
    for (const OddSettingsFile& odd : oddSettings) {
        w.LogDebug(QStringLiteral("!réglages ignorés, %1 : %2").arg(odd.why, odd.file));
        w.ShowStatus(QStringLiteral("Réglages ignorés, %1 : %2").arg(odd.why, odd.file));
    }
    if (badKey)
        w.LogDebug(QStringLiteral(
            "!réglage link/sessionKey invalide (32 chiffres hexadécimaux attendus), clé par défaut"));
    // Serial devices outside the naming rule (a simulated reader's pty, odd
    // adapters): present from the start, not arrivals.
    RegisterExtraSerialPorts(app->dm01->SerialPorts());
    w.FormCreate();
    w.show();
    return app;
}

ConsoleApp::~ConsoleApp()
{
    if (window && window->session().ScriptState() != SCR_OFF) {
        // Torn down from inside the running update's own wait: the window and
        // the module are still in use below on the stack. The update is
        // cancelled (it says when the reader stays in its boot loader), and
        // they go once its script has returned.
        auto rest = std::make_unique<ConsoleApp>();
        rest->relay = std::move(relay);
        rest->dm01 = std::move(dm01);
        rest->window = std::move(window);
        rest->composition = std::move(composition);
        firmware::FirmwareController& update = rest->composition->firmware().controller();
        auto reaper = std::make_unique<QObject>();
        QObject::connect(reaper.get(), &QObject::destroyed, [owned = rest.release()] { delete owned; });
        QObject::connect(&update, &firmware::FirmwareController::scriptFinished, reaper.get(),
                         &QObject::deleteLater);
        (void)reaper.release(); // goes by its deleteLater
        update.stopScript();
        return;
    }
    if (window) {
        window->FormClose();
        relay->attach(nullptr);
        composition.reset();
        window.reset();
    }
    dm01.reset();
}

bool InstallFrenchTranslations(QApplication& app)
{
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_fr"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        qCWarning(lcConsoleApp) << "qtbase_fr not found in"
                                << QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

void MapWindowFonts()
{
    // One table: each font the windows name, and the installed families that
    // stand for it, in order of preference.
    static const struct {
        const char* name;
        const char* families[2];
    } kFonts[] = {
        {"Arial", {"Liberation Sans", "DejaVu Sans"}},
        {"Tahoma", {"DejaVu Sans", "Liberation Sans"}},
    };
    for (const auto& f : kFonts)
        QFont::insertSubstitutions(QString::fromLatin1(f.name),
                                   {QString::fromLatin1(f.families[0]), QString::fromLatin1(f.families[1])});
}
