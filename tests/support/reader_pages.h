#pragma once

// The reader list's and the discovery's page forms, taken from the console's
// forms as the readers area takes them.

#include "page_forms.h"
#include "reader_discovery.h"
#include "reader_list_controller.h"

inline ReaderListController::Pages ReaderListPages(Ui::TfPrincipale& ui)
{
    return {ui.readers(), ui.frame(), ui.configNetwork(), ui.config2(), ui.debug()};
}

inline ReaderDiscovery::Pages DiscoveryPages(Ui::TfPrincipale& ui)
{
    return {ui.readers(), ui.frame(), ui.configNetwork(), ui.udpClient(), ui.debug()};
}
