/*
 * Answers the console actions by forwarding each one to the window port, the runner, the module or
 * an area pointer in areas. Area pointers start null and are filled from outside. Each forward
 * checks its pointer and, when it is null, does nothing or returns an empty, zero or default
 * value. Session values are held as references, so each ask reads them as they are at that moment.
 * refusedDuringUpdate and runPlayList both check the session's update state before acting.
 */
#include "console_mediator.h"

#include "module_tunnel.h"
#include "reader_discovery.h"
#include "reader_list_controller.h"

#include "firmware/firmware_script.h"
#include "link/tdm01.h"
#include "module/udp_client_controller.h"
#include "platform/network_info.h"
#include "readers/readers.h"
#include "readertools/card_test_group.h"
#include "runner/command_runner.h"
#include "runner/window_port.h"
#include "session/console_session.h"
#include "versionconfig/version_config_controller.h"

#include "firmware/play_list_controller.h"
#include "readertools/screen_tab.h"

namespace
{

// Desktop alerts asked by areas show at the bottom right of the screen.
constexpr int kAlertBottomRight = 1;

// Chip maps to LecteurPuce and Tsp maps to LecteurTsp. Screen, and any value outside the enum,
// falls through the switch to LecteurEcran.
pages::Preset PagesPreset(actions::ReaderPreset preset)
{
    switch (preset) {
    case actions::ReaderPreset::Chip:
        return pages::Preset::LecteurPuce;
    case actions::ReaderPreset::Tsp:
        return pages::Preset::LecteurTsp;
    case actions::ReaderPreset::Screen:
        break;
    }
    return pages::Preset::LecteurEcran;
}

} // namespace

ConsoleMediator::ConsoleMediator(WindowPort& console, CommandRunner& runner, Tdm01& module,
                                 const Session& session)
    : console_(console), runner_(runner), dm_(module), session_(session)
{
}

void ConsoleMediator::log(const QString& text, bool raw)
{
    console_.logDebug(text, raw);
}

void ConsoleMediator::status(const QString& text)
{
    console_.showStatus(text);
}

void ConsoleMediator::alert(const QString& header, const QString& text, quint32 colour, int seconds)
{
    console_.showDesktopAlert(header, text, colour, seconds, kAlertBottomRight);
}

void ConsoleMediator::delay(int ms)
{
    console_.delay(ms);
}

bool ConsoleMediator::busy() const
{
    return runner_.busy();
}

// True only while an update runs; it then logs the refusal for what and shows the update text in
// the status line. Callers drop their action on true.
bool ConsoleMediator::refusedDuringUpdate(const QString& what)
{
    if (!session_.state.UpdateRunning())
        return false;
    console_.logDebug(firmware::UpdateRefusalLine(what), false);
    console_.showStatus(firmware::UpdateRunningText());
    return true;
}

int ConsoleMediator::readerNumber() const
{
    return console_.readerNumber();
}

int ConsoleMediator::versionNumber() const
{
    // Zero when no version-config controller is set.
    return areas.versionConfig ? static_cast<int>(areas.versionConfig->VersionNumber) : 0;
}

bool ConsoleMediator::readerSelected() const
{
    // A selected index of -1 means no reader is selected.
    return session_.readers.selectedIndex() >= 0;
}

void ConsoleMediator::replaceReaderAddress(const QString& from, const QString& to)
{
    session_.readers.replaceAddress(from, to);
    if (areas.readerList)
        areas.readerList->showReaderItems();
}

void ConsoleMediator::confirmListing()
{
    if (areas.discovery)
        areas.discovery->Listage1Click();
}

// The E0 command goes to the current reader even when no version-config controller is set. The
// result is true only if a reply came back and was ok.
bool ConsoleMediator::synchroniseWithVersion()
{
    if (areas.versionConfig)
        areas.versionConfig->checkVersionAuto();
    const std::optional<pages::CommandResult> r =
        runner_.SendCommand(QString::number(console_.readerNumber()), QStringLiteral("E0"),
                            QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), true);
    return r && r->ok;
}

void ConsoleMediator::rebootReader()
{
    if (areas.versionConfig)
        areas.versionConfig->RebootClick();
}

void ConsoleMediator::analyseInfoPage(quint8 page, const QByteArray& data)
{
    // The reply data is stored in the session before analysis, so it is kept even when there is no
    // controller.
    session_.lastData = data;
    if (areas.versionConfig)
        areas.versionConfig->AnalyseInfoPage(page, true, data);
}

QStringList ConsoleMediator::broadcastAddresses()
{
    return areas.discovery ? areas.discovery->ListBroadcastAddresses() : QStringList();
}

int ConsoleMediator::scanUdpBroadcast(const QString& broadcast, QStringList& found)
{
    return areas.discovery ? areas.discovery->ScanUdpBroadcast(broadcast, found) : 0;
}

QString ConsoleMediator::ownAddress() const
{
    const platform::NetworkInfo* network = session_.network.get();
    // Takes the first IPv4 address of the own host name. It is empty when there is no network
    // object or the name resolves to nothing, since value(0) then gives a default string.
    return network ? network->resolveIPv4(network->hostName()).value(0) : QString();
}

void ConsoleMediator::detectReaders()
{
    if (areas.discovery)
        areas.discovery->requestDetection();
}

bool ConsoleMediator::openReaderLink()
{
    // False when there is no reader list.
    return areas.readerList && areas.readerList->OpenReaderLink(true);
}

void ConsoleMediator::synchroniseReader()
{
    if (areas.versionConfig)
        (void)areas.versionConfig->requestSynchronisation();
}

void ConsoleMediator::applyPreset(actions::ReaderPreset preset)
{
    if (areas.versionConfig)
        (void)areas.versionConfig->requestPreset(PagesPreset(preset));
}

bool ConsoleMediator::writeConfiguration()
{
    return areas.versionConfig && areas.versionConfig->requestConfigurationWrite();
}

void ConsoleMediator::resetCentres()
{
    if (areas.versionConfig)
        (void)areas.versionConfig->requestCentresReset();
}

void ConsoleMediator::readWriteTest()
{
    if (areas.cardTests)
        areas.cardTests->requestTest();
}

actions::IpScan ConsoleMediator::scanIp()
{
    return areas.udpClient ? areas.udpClient->requestIpScan() : actions::IpScan{};
}

QString ConsoleMediator::desktopPath() const
{
    return session_.desktopFolder;
}

std::optional<actions::LaunchPreset> ConsoleMediator::launchPreset() const
{
    // Any launch mode below 1, zero included, means no preset.
    if (session_.launchMode < 1)
        return std::nullopt;
    return actions::LaunchPreset{session_.centreCode, session_.centreIndex};
}

SessionKey ConsoleMediator::sessionKey() const
{
    return dm_.sessionKey();
}

pages::ReaderVersion ConsoleMediator::readerVersion() const
{
    return areas.versionConfig ? areas.versionConfig->CurrentVersion() : pages::ReaderVersion{};
}

void ConsoleMediator::showCardMessage(const QString& text, int backgroundItem)
{
    if (areas.screen)
        areas.screen->showCardMessage(text, backgroundItem);
}

void ConsoleMediator::runPlayList()
{
    // Started by a card event while an update runs: the update has the
    // reader, the list is not run (its options and listing mode stay).
    if (session_.state.UpdateRunning()) {
        console_.logDebug(QStringLiteral("-playlist non lancée: ") + firmware::UpdateRunningText(), false);
        return;
    }
    if (areas.playList)
        areas.playList->btnCmdPlayListClick();
}

void ConsoleMediator::showFreshFirmwareConfig(bool mini)
{
    if (!areas.versionConfig)
        return;
    VersionConfigController& config = *areas.versionConfig;
    // The coupler and LCD boxes are always checked. The full (non-mini) view also writes strikes 0
    // and 3. The manual-button box is checked only below version 535: 534 checks it, while 535
    // leaves it as displayed.
    pages::ConfigView v = config.ConfigDisplay();
    v.cfgChecked[pages::cfg::Coupleur] = true;
    if (!mini) {
        if (config.VersionNumber < 535)
            v.cfgChecked[pages::cfg::BtnManuel] = true;
        v.writeStrikes = true;
        v.strike1 = 0;
        v.strike2 = 3;
    }
    v.cfgChecked[pages::cfg::Lcd] = true;
    config.ShowConfigDisplay(v);
}

void ConsoleMediator::resetConfigView()
{
    if (areas.versionConfig)
        areas.versionConfig->ResetConfigView();
}

void ConsoleMediator::frameTextToFields(const QString& text)
{
    if (areas.udpClient)
        areas.udpClient->frameTextToFields(text);
}

void ConsoleMediator::showReaderItems()
{
    if (areas.readerList)
        areas.readerList->showReaderItems();
}

void ConsoleMediator::updateControlStates()
{
    if (areas.readerList)
        areas.readerList->UpdateControlStates();
}

void ConsoleMediator::showSplash(const QString& text)
{
    if (areas.discovery)
        areas.discovery->showSplash(text);
}

void ConsoleMediator::closeSplash()
{
    if (areas.discovery)
        areas.discovery->closeSplash();
}

pages::CommandResult ConsoleMediator::sendUdpFrameText(const QString& text)
{
    if (areas.tunnel)
        return areas.tunnel->SendFrameText(text);
    // Without a tunnel, the result says the write failed and every other field keeps its default.
    pages::CommandResult notWritten;
    notWritten.writeFailed = true;
    return notWritten;
}
