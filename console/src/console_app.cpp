#include "console_app.h"

#include "firmware_area.h"
#include "reader_list_controller.h"

#include "console/startup_rules.h"
#include "dialogs/unit_startup.h"
#include "firmware/firmware_controller.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QSettings>
#include <QTranslator>

Q_LOGGING_CATEGORY(lcConsoleApp, "orvan.console.app")

void NameConsoleApplication()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Orvan"));
    QCoreApplication::setApplicationName(QStringLiteral("console"));
}

std::unique_ptr<ConsoleApp> StartConsole(Tdm01::Services services, ConsoleOptions options)
{
    dialogs::InitializeDialogUnits();
    auto app = std::make_unique<ConsoleApp>();
    app->window = std::make_unique<TfPrincipale>();
    TfPrincipale& w = *app->window;
    w.session().LaunchArguments =
        options.arguments ? *options.arguments : QCoreApplication::arguments().mid(1);
    if (const QString line = UndecodableIniWordLine(ParseLaunchWord(w.session().LaunchArguments));
        !line.isEmpty())
        w.LogDebug(line);
    w.Network = std::move(options.network);
    if (options.prompter)
        w.Prompter = options.prompter;
    w.DesktopFolder = options.desktopFolder;

    app->dm01 = std::make_unique<Tdm01>(*app->relay, std::move(services));
    app->relay->attach(&w);
    app->composition = std::make_unique<ConsoleComposition>(w, *app->dm01);
    // A settings file that is not a small regular file is set aside alone,
    // and said; the others are read.
    const std::unique_ptr<platform::AppSettings> read = app->dm01->readSettings();
    const QSettings& settings = read->values();
    app->dm01->servers().SetServerAddress(ReaderServers::ServerAddressFromSettings(settings));
    bool badKey = false;
    app->dm01->setSessionKey(SessionKey::fromSettings(settings, &badKey));
    if (badKey)
        w.LogDebug(QStringLiteral(
            "!réglage link/sessionKey invalide (32 chiffres hexadécimaux attendus), clé par défaut"));
    // Serial devices outside the naming rule (a simulated reader's pty, odd
    // adapters): present from the start, not arrivals.
    RegisterExtraSerialPorts(app->dm01->SerialPorts(), settings);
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
