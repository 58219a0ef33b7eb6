/*
 * Holds one status item per entry, each with separate locks for its state, its alarm level and its
 * watchdog time. Reporters set states through the board. ReportState raises the board's atomic
 * change flag and tells the caller whether a new value arrived, and ReportAndLog writes a log line
 * only on such a change. The pane getters read each item's state and alarm level under that item's
 * own locks and turn them into a display text and an icon. The depth entry is derived under its
 * own lock from a limit and a current depth, either of which can change it.
 */
#include "core/status/StatusBoard.h"

#include "platform/Clock.h"
#include "shared/StringTable.h"

// The process-wide board.
CStatusBoard g_statusBoard;

// ---- CStatusItem ----

CStatusItem::CStatusItem(int32_t state, int32_t alarmLevel)
    : m_state(state), m_remembered(state), m_alarmLevel(alarmLevel) {}

// m_remembered starts equal to the constructor's state, so setting that same value is no change. A
// change stays latched in m_changed until it is consumed, even if later calls set the same value
// again.
void CStatusItem::SetState(int32_t v) {
    std::lock_guard<std::mutex> guard(m_stateLock);
    m_state = v;
    if (v != m_remembered) {
        m_remembered = v;
        m_changed = true;
    }
}

int32_t CStatusItem::GetState() const {
    std::lock_guard<std::mutex> guard(m_stateLock);
    return m_state;
}

// Sets the state and consumes the change under one lock. It returns true for a change made here or
// for one latched earlier and not yet consumed. Example: SetState(3) from 2, then
// SetStateAndConsume(3), returns true; repeating the call returns false.
bool CStatusItem::SetStateAndConsume(int32_t v) {
    std::lock_guard<std::mutex> guard(m_stateLock);
    m_state = v;
    if (v != m_remembered) {
        m_remembered = v;
        m_changed = true;
    }
    const bool changed = m_changed;
    m_changed = false;
    return changed;
}

bool CStatusItem::ConsumeChanged() {
    std::lock_guard<std::mutex> guard(m_stateLock);
    const bool changed = m_changed;
    m_changed = false;
    return changed;
}

void CStatusItem::SetAlarmLevel(int32_t level) {
    std::lock_guard<std::mutex> guard(m_alarmLock);
    m_alarmLevel = level;
}

int32_t CStatusItem::GetAlarmLevel() const {
    std::lock_guard<std::mutex> guard(m_alarmLock);
    return m_alarmLevel;
}

void CStatusItem::ResetWatchdog() {
    // The clock is read before the lock is taken, which keeps the locked section short.
    const int64_t now = platform::CurrentClock().NowNs();
    std::lock_guard<std::mutex> guard(m_watchdogLock);
    m_startNs = now;
    m_watchdogStarted = true;
}

bool CStatusItem::IsTimedOut() {
    const int64_t now = platform::CurrentClock().NowNs();
    std::lock_guard<std::mutex> guard(m_watchdogLock);
    // An item whose watchdog was never reset counts as timed out.
    if (!m_watchdogStarted) return true;
    const double elapsed = static_cast<double>(now - m_startNs) / 1e9;
    return elapsed >= kWatchdogLimitS;
}

// ---- CStatusBoard ----

bool CStatusBoard::ReportState(StatusEntry e, int32_t code) {
    // The board flag is only ever raised here, never cleared. Consuming the entry's change means
    // each new value is reported once.
    if (!m_items[e].SetStateAndConsume(code)) return false;
    m_changed.store(true);
    return true;
}

void CStatusBoard::SetSwitchStatus(bool rollStab, bool waterColumnSave, bool imageSave, bool ndfSave) {
    if (rollStab) SetRollStabOn();
    else SetRollStabOff();
    if (waterColumnSave) SetWaterColumnSaveOn();
    else SetWaterColumnSaveOff();
    if (imageSave) SetImageSaveOn();
    else SetImageSaveOff();
    if (ndfSave) SetNdfSaveOn();
    else SetNdfSaveOff();
}

void CStatusBoard::ReportAndLog(StatusEntry e, int32_t code, std::string_view line) {
    if (ReportState(e, code)) m_statusLog.WriteLine(line);
}

// Quality 1 maps to state 8, 2 and 9 to state 9, 5 to 10, and 4 to 11. Anything else maps to 12,
// which the status word encodes as 0 and the GNSS pane shows as no data.
void CStatusBoard::SetGnssFix(int32_t quality) {
    int32_t state = 12;
    switch (quality) {
        case 1: state = 8; break;
        case 2:
        case 9: state = 9; break;
        case 5: state = 10; break;
        case 4: state = 11; break;
        default: break;
    }
    ReportState(SE_GNSS, state);
}

void CStatusBoard::EvaluateDepthLocked() {
    // The caller holds m_depthLock. State 1 means the limit is at least the current depth,
    // equality included; state 2 means the current depth exceeds the limit.
    m_items[SE_DEPTH].SetState(m_depthLimit >= m_currentDepth ? 1 : 2);
}

void CStatusBoard::SetDepthLimit(float limit) {
    std::lock_guard<std::mutex> guard(m_depthLock);
    m_depthLimit = limit;
    EvaluateDepthLocked();
}

void CStatusBoard::SetCurrentDepth(float depthM) {
    std::lock_guard<std::mutex> guard(m_depthLock);
    m_currentDepth = depthM;
    EvaluateDepthLocked();
}

void CStatusBoard::EnterDebugMode() {
    m_items[SE_SONAR_NET].SetState(24);
    m_items[SE_CMD_NET].SetState(24);
    // Only the command link's change is checked, so the line is logged once per transition into
    // debug mode and not on repeated calls.
    if (m_items[SE_CMD_NET].ConsumeChanged()) m_statusLog.WriteLine("DebugMode Enabled");
}

void CStatusBoard::LeaveDebugMode() {
    m_items[SE_SONAR_NET].SetState(1);
    m_items[SE_CMD_NET].SetState(1);
    if (m_items[SE_CMD_NET].ConsumeChanged()) m_statusLog.WriteLine("DebugMode Disabled");
}

void CStatusBoard::LogRun(const std::string& path) {
    // The path is set before the log is opened, and the first line marks the start of the run.
    m_statusLog.SetPath(path);
    m_statusLog.Open();
    m_statusLog.WriteLine("RUN!");
}

void CStatusBoard::LogClose() {
    m_statusLog.WriteLine("CLOSE!");
    m_statusLog.Close();
}

// ---- pane getters ----

namespace {

std::string Text(uint32_t id) { return std::string(LoadStringText(id)); }

// States 2 and 3 show on and off. Every other state shows the alarm icon.
StatusIcon SaveIcon(int32_t state) {
    switch (state) {
        case 2: return ICON_SAVE_ON;
        case 3: return ICON_SAVE_OFF;
        default: return ICON_ALARM;
    }
}

// Entries 4-10 show nothing while their alarm is switched off.
constexpr int32_t kAlarmOff = 2;

}  // namespace

StatusIcon CStatusBoard::GetNdfSaveText(std::string& text) const {
    text = "ndf";
    return SaveIcon(m_items[SE_NDF_SAVE].GetState());
}

StatusIcon CStatusBoard::GetWaterColumnSaveText(std::string& text) const {
    text = Text(179);
    return SaveIcon(m_items[SE_WATER_COLUMN_SAVE].GetState());
}

StatusIcon CStatusBoard::GetImageSaveText(std::string& text) const {
    text = "Image";
    return SaveIcon(m_items[SE_IMAGE_SAVE].GetState());
}

StatusIcon CStatusBoard::GetDepthText(std::string& text) const {
    const int32_t state = m_items[SE_DEPTH].GetState();
    // When the alarm level is off, the pane is blanked whatever the state. Otherwise state 2 gives
    // ICON_OK and any other state gives ICON_ALARM.
    if (m_items[SE_DEPTH].GetAlarmLevel() == kAlarmOff) {
        text.clear();
        return ICON_NONE;
    }
    text = Text(141);
    return state == 2 ? ICON_OK : ICON_ALARM;
}

// State 2 is OK and state 4 is an alarm. Any other state, such as 5, shows no data.
StatusIcon CStatusBoard::SensorPane(StatusEntry e, uint32_t textId, std::string& text) const {
    const int32_t state = m_items[e].GetState();
    if (m_items[e].GetAlarmLevel() == kAlarmOff) {
        text.clear();
        return ICON_NONE;
    }
    text = Text(textId);
    switch (state) {
        case 2: return ICON_OK;
        case 4: return ICON_ALARM;
        default: return ICON_NO_DATA;
    }
}

StatusIcon CStatusBoard::GetSvsText(std::string& text) const { return SensorPane(SE_SVS, 150, text); }
StatusIcon CStatusBoard::GetPpsText(std::string& text) const { return SensorPane(SE_PPS, 133, text); }
StatusIcon CStatusBoard::GetUtcText(std::string& text) const { return SensorPane(SE_UTC, 134, text); }
StatusIcon CStatusBoard::GetHeadingText(std::string& text) const { return SensorPane(SE_HEADING, 135, text); }

StatusIcon CStatusBoard::GetAttText(std::string& text) const {
    const int32_t state = m_items[SE_ATT].GetState();
    if (m_items[SE_ATT].GetAlarmLevel() == kAlarmOff) {
        text.clear();
        return ICON_NONE;
    }
    // State 6 selects its own text and is an alarm, like state 4.
    text = Text(state == 6 ? 143 : 142);
    switch (state) {
        case 2: return ICON_OK;
        case 4:
        case 6: return ICON_ALARM;
        default: return ICON_NO_DATA;
    }
}

StatusIcon CStatusBoard::GetGnssText(std::string& text) const {
    const int32_t state = m_items[SE_GNSS].GetState();
    const int32_t level = m_items[SE_GNSS].GetAlarmLevel();
    if (level == kAlarmOff) {
        text.clear();
        return ICON_NONE;
    }
    uint32_t id = 144;
    switch (state) {
        case 7: id = 145; break;
        case 8: id = 146; break;
        case 9: id = 147; break;
        case 10: id = 148; break;
        case 11: id = 149; break;
        default: break;
    }
    text = Text(id);
    // The level is the lowest acceptable fix: 7 not located, 9 differential, 11 fixed.
    switch (state) {
        case 2: return ICON_OK;
        case 4: return ICON_ALARM;
        case 7:
        case 8:
            if (level == 7) return ICON_OK;
            return (level == 9 || level == 11) ? ICON_ALARM : ICON_OK;
        case 9:
        case 10: return level == 11 ? ICON_ALARM : ICON_OK;
        case 11: return ICON_OK;
        default: return ICON_NO_DATA;
    }
}

StatusIcon CStatusBoard::GetSonarDataText(std::string& text) const {
    // This pane has no alarm-level check, so it always shows a text.
    const int32_t state = m_items[SE_SONAR_DATA].GetState();
    uint32_t id = 152;
    switch (state) {
        case 14: id = 153; break;
        case 15: id = 154; break;
        case 16: id = 180; break;
        case 17: id = 181; break;
        default: break;
    }
    text = Text(id);
    switch (state) {
        case 2: return ICON_OK;
        case 4:
        case 14:
        case 15:
        case 16:
        case 17: return ICON_ALARM;
        default: return ICON_NO_DATA;
    }
}

namespace {
// Adapter codes for which no link can be judged: no adapter, below 10 Mbit/s,
// adapter list unreadable, unknown.
bool AdapterUnusable(int32_t a) { return a == 18 || a == 19 || a == 20 || a == 23; }
constexpr int32_t kSimulation = 24;
}  // namespace

StatusIcon CStatusBoard::GetTopsideNetText(std::string& text) const {
    const int32_t sonarNet = m_items[SE_SONAR_NET].GetState();
    const bool auxUp = m_items[SE_AUX_NET].GetState() == 2;
    // The checks run in order: simulation first, then an unusable adapter, then adapter codes 21
    // and 22, which get their own texts only while the auxiliary link is up (state 2). Otherwise
    // 21 and 22 still give an alarm, and any other adapter is OK exactly when the auxiliary link
    // is up.
    if (sonarNet == kSimulation) {
        text = "模拟网络";
        return auxUp ? ICON_OK : ICON_ALARM;
    }
    const int32_t adapter = m_items[SE_NET_CARD].GetState();
    if (AdapterUnusable(adapter)) {
        text = Text(151);
        return ICON_ALARM;
    }
    if (adapter == 21 && auxUp) {
        text = Text(136);
        return ICON_ALARM;
    }
    if (adapter == 22 && auxUp) {
        text = Text(137);
        return ICON_ALARM;
    }
    text = Text(151);
    if (adapter == 21 || adapter == 22) return ICON_ALARM;
    return auxUp ? ICON_OK : ICON_ALARM;
}

StatusIcon CStatusBoard::GetSubseaNetText(std::string& text) const {
    const int32_t cmdNet = m_items[SE_CMD_NET].GetState();
    if (cmdNet == kSimulation) {
        text = "模拟模式";
        return ICON_NO_DATA;
    }
    const int32_t adapter = m_items[SE_NET_CARD].GetState();
    // The head counts as up only when both the sonar link and the command link are in state 2.
    // Adapter codes 21 and 22 without it fall through to the general text and an alarm.
    const bool headUp = m_items[SE_SONAR_NET].GetState() == 2 && cmdNet == 2;
    if (AdapterUnusable(adapter)) {
        text = Text(138);
        return ICON_ALARM;
    }
    if (adapter == 21 && headUp) {
        text = Text(139);
        return ICON_ALARM;
    }
    if (adapter == 22 && headUp) {
        text = Text(140);
        return ICON_ALARM;
    }
    text = Text(138);
    return headUp ? ICON_OK : ICON_ALARM;
}
