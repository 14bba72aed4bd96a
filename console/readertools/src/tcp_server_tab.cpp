/*
 * Handles the IP server page. Two check boxes switch the TCP and UDP servers of ServerPort on and
 * off. Three test buttons send a beep, a door strike or a card query to the last reader connected
 * to the TCP server. Each test is sent only while that server is active and has at least one
 * connection. The test buttons are wrapped by actions::UserCommand, and the results of
 * sendToLastReader are not checked.
 */
#include "readertools/tcp_server_tab.h"

#include "pages/config_writes.h"

#include "ui_debug_page.h"
#include "ui_ip_server_page.h"
#include "ui_options_page.h"

#include <iterator>

namespace readertools
{

TcpServerTab::TcpServerTab(const Pages& pages, ServerPort& server, QObject* parent)
    : QObject(parent), pages_(pages), server_(server)
{
    connect(pages_.ipServer.cbTCPSrv, &QCheckBox::clicked, this, &TcpServerTab::cbTCPSrvClick);
    connect(pages_.ipServer.cbUDPSrv, &QCheckBox::clicked, this, &TcpServerTab::cbUDPSrvClick);
    // The test commands are refused while a firmware update runs.
    const auto command = [this](QPushButton* button, const char* what, void (TcpServerTab::*handler)()) {
        connect(button, &QPushButton::clicked, this, actions::UserCommand(this, what, this, handler));
    };
    command(pages_.ipServer.btnTCPBip, "Bips serveur", &TcpServerTab::btnTCPBipClick);
    command(pages_.ipServer.btnTCPGache, "Gache serveur", &TcpServerTab::btnTCPGacheClick);
    command(pages_.ipServer.btnTCPInfoCarte, "Carte serveur", &TcpServerTab::btnTCPInfoCarteClick);
}

// With no actions_ set, this returns false.
bool TcpServerTab::refusedDuringUpdate(const QString& what)
{
    return actions_ && actions_->refusedDuringUpdate(what);
}

void TcpServerTab::cbTCPSrvClick()
{
    const bool on = pages_.ipServer.cbTCPSrv->isChecked();
    // A server that cannot listen leaves the box unchecked.
    if (!server_.setTcpServerActive(on) && on)
        pages_.ipServer.cbTCPSrv->setChecked(false);
    // The log device box follows the TCP box after any revert, so it matches the server's final
    // state.
    pages_.debug.cbLogDev2->setChecked(pages_.ipServer.cbTCPSrv->isChecked());
}

void TcpServerTab::cbUDPSrvClick()
{
    const bool on = pages_.ipServer.cbUDPSrv->isChecked();
    // The UDP box is reverted the same way, but no log box follows it.
    if (!server_.setUdpServerActive(on) && on)
        pages_.ipServer.cbUDPSrv->setChecked(false);
}

bool TcpServerTab::readerConnected() const
{
    return server_.tcpServerActive() && server_.tcpConnectionCount() > 0;
}

void TcpServerTab::btnTCPBipClick()
{
    if (readerConnected())
        (void)server_.sendToLastReader(pages::BeepCommand(2));
}

void TcpServerTab::btnTCPGacheClick()
{
    if (!readerConnected())
        return;
    Ui::OptionsPage& options = pages_.options;
    // The six radio buttons map in order to StrikeOption values 0 to 5. The last checked button
    // wins, and with none checked the option stays None.
    const QRadioButton* const strike[] = {options.rgGache_0, options.rgGache_1, options.rgGache_2,
                                          options.rgGache_3, options.rgGache_4, options.rgGache_5};
    auto option = pages::StrikeOption::None;
    for (int i = 0; i < static_cast<int>(std::size(strike)); ++i) {
        if (strike[i]->isChecked())
            option = static_cast<pages::StrikeOption>(i);
    }
    // A checked rgGacheMul_1 makes the JvSpinGache value count minutes.
    const bool minutes = options.rgGacheMul_1->isChecked();
    // DoorStrikeCommand can give no value, and then nothing is sent.
    if (const auto command = pages::DoorStrikeCommand(option, options.JvSpinGache->value(), minutes))
        (void)server_.sendToLastReader(*command);
}

void TcpServerTab::btnTCPInfoCarteClick()
{
    if (readerConnected())
        (void)server_.sendToLastReader(pages::CardPresentCommand());
}

} // namespace readertools
