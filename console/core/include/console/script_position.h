#pragma once

#include "link/script_state.h"

// Where the firmware update script stands, as its owner tells it.
class ScriptPosition
{
public:
    virtual ~ScriptPosition() = default;
    [[nodiscard]] virtual TScriptState scriptState() const = 0;
    [[nodiscard]] virtual TScriptStep scriptStep() const = 0;
    // An update is confirmed and about to start, or its script runs: the
    // link, the port, the address and the chosen reader stay as they are.
    [[nodiscard]] virtual bool updateRunning() const { return scriptState() != SCR_OFF; }
};
