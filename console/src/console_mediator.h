#pragma once

// The one answer to what areas ask of the rest of the console: each ask goes
// to the area that owns it. It holds the areas it routes to (set as they are
// built; an ask whose area is not there does nothing) and the console's log
// and status line; it is not the window.

#include "actions/console_actions.h"

#include <memory>

class CommandRunner;
class ModuleTunnel;
class ReaderDiscovery;
class ReaderListController;
class Readers;
class ConsoleSession;
class Tdm01;
class VersionConfigController;
class WindowPort;

namespace platform
{
class NetworkInfo;
}

namespace module
{
class UdpClientController;
}

namespace readertools
{
class CardTestGroup;
class ScreenTab;
} // namespace readertools

namespace firmware
{
class PlayListController;
}

class ConsoleMediator final : public actions::ConsoleActions
{
public:
    // The areas asks are routed to.
    struct Areas {
        ReaderDiscovery* discovery = nullptr;
        ReaderListController* readerList = nullptr;
        VersionConfigController* versionConfig = nullptr;
        readertools::CardTestGroup* cardTests = nullptr;
        module::UdpClientController* udpClient = nullptr;
        firmware::PlayListController* playList = nullptr;
        readertools::ScreenTab* screen = nullptr;
        ModuleTunnel* tunnel = nullptr;
    };
    // The session's state and settings, as they are when asked.
    struct Session {
        ::Readers& readers;
        QByteArray& lastData; // the data of the reply in hand
        const std::shared_ptr<platform::NetworkInfo>& network;
        const QString& desktopFolder;
        const int& launchMode; // 0 none
        const QString& centreCode;
        const int& centreIndex;
        const ConsoleSession& state; // where the firmware update stands
    };

    ConsoleMediator(WindowPort& console, CommandRunner& runner, Tdm01& module, const Session& session);

    Areas areas;

    void log(const QString& text, bool raw) override;
    void status(const QString& text) override;
    void alert(const QString& header, const QString& text, quint32 colour, int seconds) override;
    void delay(int ms) override;
    [[nodiscard]] bool busy() const override;
    [[nodiscard]] bool refusedDuringUpdate(const QString& what) override;
    [[nodiscard]] int readerNumber() const override;
    [[nodiscard]] int versionNumber() const override;
    [[nodiscard]] bool readerSelected() const override;
    void replaceReaderAddress(const QString& from, const QString& to) override;
    void confirmListing() override;
    bool synchroniseWithVersion() override;
    void rebootReader() override;
    void analyseInfoPage(quint8 page, const QByteArray& data) override;
    [[nodiscard]] QStringList broadcastAddresses() override;
    int scanUdpBroadcast(const QString& broadcast, QStringList& found) override;
    [[nodiscard]] QString ownAddress() const override;
    void detectReaders() override;
    bool openReaderLink() override;
    void synchroniseReader() override;
    void applyPreset(actions::ReaderPreset preset) override;
    bool writeConfiguration() override;
    void resetCentres() override;
    void readWriteTest() override;
    actions::IpScan scanIp() override;
    [[nodiscard]] QString desktopPath() const override;
    [[nodiscard]] std::optional<actions::LaunchPreset> launchPreset() const override;
    [[nodiscard]] SessionKey sessionKey() const override;
    [[nodiscard]] pages::ReaderVersion readerVersion() const override;
    void showCardMessage(const QString& text, int backgroundItem) override;
    void runPlayList() override;
    void showFreshFirmwareConfig(bool mini) override;
    void resetConfigView() override;
    void frameTextToFields(const QString& text) override;
    void showReaderItems() override;
    void updateControlStates() override;
    void showSplash(const QString& text) override;
    void closeSplash() override;
    pages::CommandResult sendUdpFrameText(const QString& text) override;

private:
    WindowPort& console_;
    CommandRunner& runner_;
    Tdm01& dm_;
    Session session_;
};
