// The status board: the one place where every thread reports the health of
// what it handles (recording streams, shallow-water alarm, sensors, sonar
// data, network adapter and links), read by the status-bar timer.
//
// Each entry (CStatusItem) holds a status code with a change flag, an alarm
// level and a 3-second watchdog, each under a lock of its own; no operation
// holds two entry locks at once, and the board's depth lock is always taken
// before the depth entry's locks.
//
// Reporting setters write a fixed code and report a change once: the entry's
// change flag is consumed, the board-wide changed flag is set and, for the
// setters named Log..., a line goes to the status log. A change left pending
// by a silent write (construction, CStatusItem::SetState, EnterDebugMode,
// the mode switch, replay) is reported by the next reporting setter of that
// entry even when it writes the same value again.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "shared/EventLog.h"

// Indices of the 18 board entries.
enum StatusEntry : int {
    SE_ROLL_STAB = 0,          // 3 off, 2 on
    SE_NDF_SAVE = 1,           // 3 off, 2 saving, 1 save error
    SE_WATER_COLUMN_SAVE = 2,  // 3 off, 2 saving, 1 save error
    SE_IMAGE_SAVE = 3,         // 3 off, 2 saving, 1 save error
    SE_DEPTH = 4,              // 1 alarm, 2 clear
    SE_SVS = 5,                // 4 no data, 2 normal, 5 (replay only)
    SE_PPS = 6,                // 4 no data, 2 normal, 5 (replay only)
    SE_UTC = 7,                // 4 no data, 2 normal, 5 (replay only)
    SE_HEADING = 8,            // 4 no data, 2 normal, 5 (replay only)
    SE_ATT = 9,                // 4 no data, 2 normal, 5 (replay only), 6 status bits abnormal
    SE_GNSS = 10,              // 4 no data, 7 not located, 8 single, 9 differential, 10 float,
                               // 11 fixed, 12 unknown quality, 5 (replay only)
    SE_SONAR_DATA = 11,        // 4 no data, 2 normal, 14/15 data invalid, 16 processing timeout,
                               // 17 model error, 5 (replay only)
    SE_NET_CARD = 12,          // 18 unknown, 19 no adapter, 20 <10M, 21 10M, 22 100M, 2 1000M+,
                               // 23 adapter list unreadable
    SE_SONAR_NET = 13,         // 1 abnormal, 2 normal, 24 simulation mode
    SE_AUX_NET = 14,           // 1 abnormal, 2 normal
    SE_CMD_NET = 15,           // 1 abnormal, 2 normal, 24 simulation mode
    SE_EXT_CALL_NET = 16,      // 1 abnormal, 2 normal
    SE_SIM_CMD_NET = 17,       // 1 abnormal
    SE_COUNT = 18,
};

// Pane indicator codes returned by the pane getters.
enum StatusIcon : int {
    ICON_ALARM = 0,     // red
    ICON_OK = 1,        // green
    ICON_NO_DATA = 2,   // grey, state without judgement
    ICON_NONE = 3,      // blank, alarm switched off
    ICON_STAB_OFF = 4,  // grey, roll stabilisation off
    ICON_STAB_ON = 5,   // blue, roll stabilisation on
    ICON_SAVE_OFF = 6,  // grey, recording off
    ICON_SAVE_ON = 7,   // blue, recording on
};

class CStatusItem {
public:
    // Initial code and alarm level; the initial code is left pending as a
    // change, so the first reporting setter of the entry reports it.
    CStatusItem(int32_t state, int32_t alarmLevel);
    CStatusItem(const CStatusItem&) = delete;
    CStatusItem& operator=(const CStatusItem&) = delete;

    // Silent write: stores v and, when it differs from the remembered value,
    // marks the change pending. Neither consumes the change nor touches the board.
    void SetState(int32_t v);
    int32_t GetState() const;

    // Writes v as SetState does and consumes the pending change in the same
    // step; true when a change was pending.
    bool SetStateAndConsume(int32_t v);
    // Reads and clears the pending change.
    bool ConsumeChanged();

    void SetAlarmLevel(int32_t level);
    int32_t GetAlarmLevel() const;

    // Restarts the watchdog from now (the process clock, platform/Clock.h).
    void ResetWatchdog();
    // True when at least kWatchdogLimitS has passed since the last restart,
    // or when the watchdog was never restarted.
    bool IsTimedOut();

    static constexpr double kWatchdogLimitS = 3.0;

private:
    mutable std::mutex m_stateLock;
    int32_t m_state;
    int32_t m_remembered;
    bool m_changed = true;

    mutable std::mutex m_alarmLock;
    int32_t m_alarmLevel;

    std::mutex m_watchdogLock;
    bool m_watchdogStarted = false;
    int64_t m_startNs = 0;
};

class CStatusBoard {
public:
    CStatusBoard() = default;
    CStatusBoard(const CStatusBoard&) = delete;
    CStatusBoard& operator=(const CStatusBoard&) = delete;

    CStatusItem& Item(StatusEntry e) { return m_items[e]; }
    const CStatusItem& Item(StatusEntry e) const { return m_items[e]; }

    // Write-and-report of any entry: writes code, consumes the change and sets
    // the board's changed flag when it was pending. Returns whether it was.
    // The named setters below are this with their fixed entry and code.
    bool ReportState(StatusEntry e, int32_t code);

    void SetRollStabOff() { ReportState(SE_ROLL_STAB, 3); }
    void SetRollStabOn() { ReportState(SE_ROLL_STAB, 2); }
    void SetNdfSaveOn() { ReportState(SE_NDF_SAVE, 2); }
    void SetNdfSaveOff() { ReportState(SE_NDF_SAVE, 3); }
    void SetNdfSaveError() { ReportState(SE_NDF_SAVE, 1); }
    void SetWaterColumnSaveOn() { ReportState(SE_WATER_COLUMN_SAVE, 2); }
    void SetWaterColumnSaveOff() { ReportState(SE_WATER_COLUMN_SAVE, 3); }
    void SetImageSaveOn() { ReportState(SE_IMAGE_SAVE, 2); }
    void SetImageSaveOff() { ReportState(SE_IMAGE_SAVE, 3); }
    // The four switch entries on or off at once: roll stabilisation and the
    // water-column, image and ndf recording.
    void SetSwitchStatus(bool rollStab, bool waterColumnSave, bool imageSave, bool ndfSave);
    void SetDepthAlarm() { ReportState(SE_DEPTH, 1); }
    void SetSvsNormal() { ReportState(SE_SVS, 2); }
    void SetSvsNoData() { ReportState(SE_SVS, 4); }
    void SetPpsNormal() { ReportState(SE_PPS, 2); }
    void SetPpsNoData() { ReportState(SE_PPS, 4); }
    void SetUtcNormal() { ReportState(SE_UTC, 2); }
    void SetUtcNoData() { ReportState(SE_UTC, 4); }
    void SetHeadingNoData() { ReportState(SE_HEADING, 4); }
    void SetAttNoData() { ReportState(SE_ATT, 4); }
    void SetGnssNoData() { ReportState(SE_GNSS, 4); }
    void SetGnssNotLocated() { ReportState(SE_GNSS, 7); }
    void SetSonarNoData() { ReportState(SE_SONAR_DATA, 4); }

    void LogSonarNetNormal() { ReportAndLog(SE_SONAR_NET, 2, "Sonar Data Net Normal"); }
    void LogSonarNetAbnormal() { ReportAndLog(SE_SONAR_NET, 1, "Sonar Data Net Abnormal"); }
    void LogAuxNetNormal() { ReportAndLog(SE_AUX_NET, 2, "Aux Data Net Normal"); }
    void LogAuxNetAbnormal() { ReportAndLog(SE_AUX_NET, 1, "Aux Data Net Abnormal"); }
    void LogCmdNetNormal() { ReportAndLog(SE_CMD_NET, 2, "Cmd Data Net Normal"); }
    void LogCmdNetAbnormal() { ReportAndLog(SE_CMD_NET, 1, "Cmd Data Net Abnormal"); }
    void LogExtCallNetNormal() { ReportAndLog(SE_EXT_CALL_NET, 2, "Rec External Call Net Normal"); }
    void LogExtCallNetAbnormal() { ReportAndLog(SE_EXT_CALL_NET, 1, "Rec External Call Net Abnormal"); }
    void LogSimCmdNetAbnormal() { ReportAndLog(SE_SIM_CMD_NET, 1, "SimulationCmd Data Net Abnormal"); }

    // Position-fix quality to the GNSS entry (1: 8, 2 and 9: 9, 5: 10, 4: 11,
    // other: 12), reported without a log line.
    void SetGnssFix(int32_t quality);

    // Shallow-water alarm: under the depth lock store the limit or the latest
    // nadir depth and set the depth entry silently: limit >= depth gives 1
    // (alarm), else 2.
    void SetDepthLimit(float limit);
    void SetCurrentDepth(float depthM);

    // Sonar and command links to 24 (simulation) or back to 1; only the
    // command link's change is consumed and logged; the board flag stays.
    void EnterDebugMode();
    void LeaveDebugMode();

    // Auxiliary link to 2 / 1, silently.
    void MarkAuxNetUp() { m_items[SE_AUX_NET].SetState(2); }
    void MarkAuxNetDown() { m_items[SE_AUX_NET].SetState(1); }

    // Status log: set its path, open it and write "RUN!" / write "CLOSE!" and close.
    void LogRun(const std::string& path);
    void LogClose();
    // For the other writers of status-log lines (mode switch, adapter check).
    CEventLog& StatusLog() { return m_statusLog; }

    // Reads and clears the board-wide changed flag in one step (status timer).
    bool TakeChanged() { return m_changed.exchange(false); }

    // Pane getters: fill text (string-table texts in the current language) and
    // return the indicator. None changes anything.
    StatusIcon GetNdfSaveText(std::string& text) const;
    StatusIcon GetWaterColumnSaveText(std::string& text) const;
    StatusIcon GetImageSaveText(std::string& text) const;
    StatusIcon GetDepthText(std::string& text) const;
    StatusIcon GetSvsText(std::string& text) const;
    StatusIcon GetPpsText(std::string& text) const;
    StatusIcon GetUtcText(std::string& text) const;
    StatusIcon GetHeadingText(std::string& text) const;
    StatusIcon GetAttText(std::string& text) const;
    StatusIcon GetGnssText(std::string& text) const;
    StatusIcon GetSonarDataText(std::string& text) const;
    StatusIcon GetTopsideNetText(std::string& text) const;
    StatusIcon GetSubseaNetText(std::string& text) const;

private:
    void ReportAndLog(StatusEntry e, int32_t code, std::string_view line);
    void EvaluateDepthLocked();
    StatusIcon SensorPane(StatusEntry e, uint32_t textId, std::string& text) const;

    // Start-up codes and alarm levels, indexed by StatusEntry.
    CStatusItem m_items[SE_COUNT] = {
        {3, 0},   // SE_ROLL_STAB
        {3, 0},   // SE_NDF_SAVE
        {3, 0},   // SE_WATER_COLUMN_SAVE
        {3, 0},   // SE_IMAGE_SAVE
        {1, 0},   // SE_DEPTH
        {4, 0},   // SE_SVS
        {4, 0},   // SE_PPS
        {4, 0},   // SE_UTC
        {4, 0},   // SE_HEADING
        {4, 0},   // SE_ATT
        {4, 4},   // SE_GNSS
        {4, 0},   // SE_SONAR_DATA
        {18, 0},  // SE_NET_CARD
        {1, 0},   // SE_SONAR_NET
        {1, 0},   // SE_AUX_NET
        {1, 0},   // SE_CMD_NET
        {1, 0},   // SE_EXT_CALL_NET
        {1, 0},   // SE_SIM_CMD_NET
    };
    std::atomic<bool> m_changed{false};
    CEventLog m_statusLog;
    std::mutex m_depthLock;
    float m_depthLimit = 0.0f;
    float m_currentDepth = 0.0f;
};

extern CStatusBoard g_statusBoard;
