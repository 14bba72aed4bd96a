#pragma once

#include <QString>

// Position of the firmware update script, shared by the main window, the
// reply dispatcher and the communication module's timers.
enum TScriptState { SCR_OFF = 0, SCR_WAITING = 1, SCR_ACK = 2, SCR_INIT = 3 };
enum TScriptStep {
    SCRP_ARRET = 0,
    SCRP_BTL = 1,
    SCRP_LISTAGE = 2,
    SCRP_SYNCHRO = 3,
    SCRP_ENVOI = 4,
    SCRP_REBOOT = 5,
    SCRP_END = 6,
};

// Names used in log lines.
[[nodiscard]] QString ScriptStateName(TScriptState state);
[[nodiscard]] QString ScriptStepName(TScriptStep step);
