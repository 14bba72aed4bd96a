#pragma once

// What the console knows of its readers and of the work in progress, apart
// from any window: the reader list and the reader in use, the reply queue
// and the version text, the start-up values, the operation depth and where
// the firmware update script stands.

#include "console/command_fields.h"
#include "console/reply_dispatcher.h"
#include "console/script_position.h"
#include "readers/lecteur.h"
#include "readers/readers.h"
#include "timing/timing_table.h"

#include <QString>
#include <QStringList>

#include <array>

class ConsoleSession : public DispatchState
{
public:
    // ---- Readers ----
    // The reader list: entry i belongs to item i of rgReader.
    ::Readers Readers;
    // The reader in use (link -2: none).
    TLecteur CurrentReader;
    // Running maximum of the round trips (AutoAdjust).
    AutoAdjust Adjust;
    QStringList SerialPorts; // "COMn" names
    // Round trips of the commands, by instruction.
    TimingTable Timing;

    // ---- Start-up ----
    QStringList LaunchArguments; // parameters after the program name
    bool StartupDone = false;
    int LaunchMode = 0; // 0 none, 1 CLIENT, 2 TECH, 3 DUNVEL
    QString CentreCode;
    int CentreIndex = 0;
    // Values of the preset sections ZizoV6E, GrosQ6T, MiniQ6S, MiniQ6T.
    static constexpr const char* kPresetSections[4] = {"ZizoV6E", "GrosQ6T", "MiniQ6S", "MiniQ6T"};
    std::array<QStringList, 4> IniPresets;

    // ---- Log and tests ----
    QString TempFolder;
    QString LogFileName;
    int TestRwState = 0; // bTestRW tag: 1 while a read/write test runs

    // ---- Multi-command operations ----
    // A version read, configuration write or renumbering in progress:
    // discoveries, the rescan timer and reader changes wait until they are
    // over, so that their commands reach the same reader.
    void beginOperation() { ++operationDepth_; }
    void endOperation() { --operationDepth_; }
    [[nodiscard]] bool operationRunning() const { return operationDepth_ > 0; }

    // ---- Firmware update script ----
    // position: null while no script owner exists.
    void setScriptPosition(const ScriptPosition* position) { script_ = position; }
    // Where the firmware update script is (off when none runs).
    [[nodiscard]] TScriptState ScriptState() const { return script_ ? script_->scriptState() : SCR_OFF; }
    [[nodiscard]] TScriptStep ScriptStep() const { return script_ ? script_->scriptStep() : SCRP_ARRET; }
    // From the confirmation to the script's end (the script not yet started included).
    [[nodiscard]] bool UpdateRunning() const { return script_ && script_->updateRunning(); }

private:
    int operationDepth_ = 0;
    const ScriptPosition* script_ = nullptr;
};
