#include "console_app.h"

#include <QSettings>

std::unique_ptr<ConsoleApp> StartConsole(Tdm01::Services services)
{
    auto app = std::make_unique<ConsoleApp>();
    app->window = std::make_unique<TfPrincipale>();
    app->dm01 = std::make_unique<Tdm01>(*app->window, std::move(services));
    app->window->setModule(app->dm01.get());
    const QSettings settings;
    app->dm01->SetServerAddress(Tdm01::ServerAddressFromSettings(settings));
    bool badKey = false;
    app->dm01->Key = SessionKey::fromSettings(settings, &badKey);
    if (badKey)
        app->window->LogDebug(QStringLiteral("!réglage link/sessionKey invalide (32 chiffres hexadécimaux attendus), clé par défaut"));
    app->dm01->ClearRxBuffer();
    app->window->show();
    return app;
}
