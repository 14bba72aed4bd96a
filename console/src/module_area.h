#pragma once

// What the window holds for its module area: the tunnel sender, the area's
// controller and the services they ask through.

#include "module_tunnel.h"

#include "module/module_controller.h"
#include "platform/prompter.h"

#include <memory>

struct ModuleArea {
    std::unique_ptr<platform::Prompter> prompter;
    std::unique_ptr<ModuleTunnel> tunnel;
    std::unique_ptr<module::ModuleController> controller;
};
