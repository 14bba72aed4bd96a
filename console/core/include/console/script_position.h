#pragma once

#include "link/script_state.h"

// Where the firmware update script stands, as its owner tells it.
class ScriptPosition
{
public:
    virtual ~ScriptPosition() = default;
    [[nodiscard]] virtual TScriptState scriptState() const = 0;
    [[nodiscard]] virtual TScriptStep scriptStep() const = 0;
};
