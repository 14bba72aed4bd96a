// The main window's forms as one: the frame (menus, actions, page controls),
// the reader panel and one form per page, each filling its place in the frame.
// Every widget name exists in exactly one form, so `ui->name` reaches any of them.
#pragma once

#include "ui_ble_page.h"
#include "ui_cards_page.h"
#include "ui_chronos_page.h"
#include "ui_config2_page.h"
#include "ui_config_network_page.h"
#include "ui_debug_page.h"
#include "ui_display_page.h"
#include "ui_ip_server_page.h"
#include "ui_main_window.h"
#include "ui_options_page.h"
#include "ui_passage_page.h"
#include "ui_readers_panel.h"
#include "ui_tests_page.h"
#include "ui_udp_client_page.h"

#include <QMainWindow>

namespace Ui
{

class TfPrincipale : public MainWindowFrame,
                     public ReadersPanel,
                     public ConfigNetworkPage,
                     public CardsPage,
                     public Config2Page,
                     public UdpClientPage,
                     public DisplayPage,
                     public TestsPage,
                     public IpServerPage,
                     public ChronosPage,
                     public BlePage,
                     public PassagePage,
                     public OptionsPage,
                     public DebugPage
{
public:
    // The frame first, then each form into its place, in the frame's order, so
    // widgets are made, and chained for Tab, in the same order as one form.
    void setupUi(QMainWindow* window)
    {
        MainWindowFrame::setupUi(window);
        ReadersPanel::setupUi(pReaders);
        ConfigNetworkPage::setupUi(tsConfig);
        CardsPage::setupUi(tsCarte);
        Config2Page::setupUi(tsConfig2);
        UdpClientPage::setupUi(tsUdpClient);
        DisplayPage::setupUi(tsAfficheur);
        TestsPage::setupUi(tsTests);
        IpServerPage::setupUi(tsIPServer);
        ChronosPage::setupUi(tsChronos);
        BlePage::setupUi(tsBLE);
        PassagePage::setupUi(tsPassage);
        OptionsPage::setupUi(tsOptions);
        DebugPage::setupUi(tsDebug);
        keepTabOrder();
    }

private:
    // Tab follows the order widgets are made in. As one form that was: the
    // reader panel, the first page control, its pages up to "Divers", the
    // second page control, its pages, then the check groups' boxes, made when
    // their items were set after every widget. Split, the page controls come
    // with the frame and the boxes with their page: put both back.
    void keepTabOrder()
    {
        QWidget::setTabOrder(MainMemo, JvPageControl1);
        QWidget::setTabOrder(bRAZMF, JvPageControl2);
        QWidget* last = MemoDebug;
        for (QWidget* group : {static_cast<QWidget*>(cbxgCCConfig), static_cast<QWidget*>(cbxgCCartes)})
            for (QWidget* box : group->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (box->focusPolicy() == Qt::NoFocus)
                    continue;
                QWidget::setTabOrder(last, box);
                last = box;
            }
    }

public:
    [[nodiscard]] MainWindowFrame& frame() { return *this; }
    [[nodiscard]] ReadersPanel& readers() { return *this; }
    [[nodiscard]] ConfigNetworkPage& configNetwork() { return *this; }
    [[nodiscard]] CardsPage& cards() { return *this; }
    [[nodiscard]] Config2Page& config2() { return *this; }
    [[nodiscard]] UdpClientPage& udpClient() { return *this; }
    [[nodiscard]] DisplayPage& display() { return *this; }
    [[nodiscard]] TestsPage& tests() { return *this; }
    [[nodiscard]] IpServerPage& ipServer() { return *this; }
    [[nodiscard]] ChronosPage& chronos() { return *this; }
    [[nodiscard]] BlePage& ble() { return *this; }
    [[nodiscard]] PassagePage& passage() { return *this; }
    [[nodiscard]] OptionsPage& options() { return *this; }
    [[nodiscard]] DebugPage& debug() { return *this; }
};

} // namespace Ui
