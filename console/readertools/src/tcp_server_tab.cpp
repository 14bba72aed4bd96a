#include "readertools/tcp_server_tab.h"

#include "pages/config_writes.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

namespace readertools
{

TcpServerTab::TcpServerTab(const Controls& controls, ServerPort& server, QObject* parent)
    : QObject(parent), c_(controls), server_(server)
{
    connect(c_.cbTCPSrv, &QCheckBox::clicked, this, &TcpServerTab::cbTCPSrvClick);
    connect(c_.cbUDPSrv, &QCheckBox::clicked, this, &TcpServerTab::cbUDPSrvClick);
    connect(c_.btnTCPBip, &QPushButton::clicked, this, &TcpServerTab::btnTCPBipClick);
    connect(c_.btnTCPGache, &QPushButton::clicked, this, &TcpServerTab::btnTCPGacheClick);
    connect(c_.btnTCPInfoCarte, &QPushButton::clicked, this, &TcpServerTab::btnTCPInfoCarteClick);
}

void TcpServerTab::cbTCPSrvClick()
{
    const bool on = c_.cbTCPSrv->isChecked();
    // A server that cannot listen leaves the box unchecked.
    if (!server_.setTcpServerActive(on) && on)
        c_.cbTCPSrv->setChecked(false);
    if (c_.cbLogDev2)
        c_.cbLogDev2->setChecked(c_.cbTCPSrv->isChecked());
}

void TcpServerTab::cbUDPSrvClick()
{
    const bool on = c_.cbUDPSrv->isChecked();
    if (!server_.setUdpServerActive(on) && on)
        c_.cbUDPSrv->setChecked(false);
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
    auto option = pages::StrikeOption::None;
    for (int i = 0; i < c_.rgGache.size(); ++i) {
        if (c_.rgGache[i] && c_.rgGache[i]->isChecked())
            option = static_cast<pages::StrikeOption>(i);
    }
    const bool minutes = c_.rgGacheMulMinutes && c_.rgGacheMulMinutes->isChecked();
    if (const auto command = pages::DoorStrikeCommand(option, c_.JvSpinGache->value(), minutes))
        (void)server_.sendToLastReader(*command);
}

void TcpServerTab::btnTCPInfoCarteClick()
{
    if (readerConnected())
        (void)server_.sendToLastReader(pages::CardPresentCommand());
}

} // namespace readertools
