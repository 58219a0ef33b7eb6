/*
 * Turns a firmware version text into a packed number and compares it with the required version;
 * CFirmwareCheck then puts up or withdraws the warning. Check picks the case, and ShowWarning and
 * Withdraw change the shared FirmwareCheckState and call the injected actions. Run skips any
 * action that is empty. The state's warnShown flag links consecutive checks: a passing check
 * withdraws only after a failing one has set it.
 */
#include "ui/frame/FirmwareCheck.h"

#include <utility>

namespace ui {

FirmwareCheckState g_firmwareCheck;

namespace {

// The value of the leading decimal digits of a field, 0 without any.
uint32_t LeadingNumber(std::string_view field) {
    uint32_t value = 0;
    for (const char c : field) {
        if (c < '0' || c > '9') break;
        value = value * 10u + static_cast<uint32_t>(c - '0');
    }
    return value;
}

// The n-th dot-separated field (0-based); empty when there are fewer.
std::string_view Field(std::string_view text, int n) {
    for (int i = 0; i < n; ++i) {
        const size_t dot = text.find('.');
        if (dot == std::string_view::npos) return {};
        text.remove_prefix(dot + 1);
    }
    return text.substr(0, text.find('.'));
}

}  // namespace

uint32_t VersionValue(std::string_view version) {
    const std::string_view first = Field(version, 0);
    // substr(1) drops the first character whatever it is, so "V7" and "x7" both give 7, while "7"
    // alone gives 0.
    const uint32_t major = first.empty() ? 0 : LeadingNumber(first.substr(1));
    const size_t lastDot = version.rfind('.');
    // Without any dot the fourth part is 0; with fewer than four fields the last field counts
    // twice, so "V1.2" packs as 1<<24 + 2<<16 + 2.
    const uint32_t fourth = lastDot == std::string_view::npos ? 0 : LeadingNumber(version.substr(lastDot + 1));
    return (major << 24) + (LeadingNumber(Field(version, 1)) << 16) + (LeadingNumber(Field(version, 2)) << 8) +
           fourth;
}

bool IsVersionAtLeast(std::string_view a, std::string_view b) { return VersionValue(a) >= VersionValue(b); }

CFirmwareCheck::CFirmwareCheck(FirmwareCheckState& state, FirmwareCheckActions actions)
    : m_state(state), m_actions(std::move(actions)) {}

// A passing check does nothing unless an earlier check left the warning shown; a failing check
// runs ShowWarning and its actions again on every call.
void CFirmwareCheck::Check(const std::string& version, const FirmwareCheckContext& context) {
    if (version.empty()) {
        m_state.warnKind = kWarnVersionMissing;
        ShowWarning(context);
    } else if (!IsVersionAtLeast(version, kRequiredFirmwareVersion)) {
        m_state.warnKind = kWarnVersionTooOld;
        ShowWarning(context);
    } else if (m_state.warnShown) {
        Withdraw(context);
    }
}

void CFirmwareCheck::ShowWarning(const FirmwareCheckContext& context) {
    if (m_actions.showWarningBox) m_actions.showWarningBox(m_state.warnKind);
    m_state.warnShown = 1;
    m_state.warnClosed = 0;
    // Only the device source (0) clears ok; in normal mode with replay or simulation running, the
    // box appears and work goes on.
    const bool device = context.dataSource == 0;
    if (context.working) {
        if (context.normalMode) {
            if (device) {
                Run(m_actions.stopWork);
                m_state.ok = 0;
            }
        } else {
            // In the hidden mode the stop batch goes out whatever the data source, and stopPending
            // tells Withdraw to send the parameters again.
            m_state.stopPending = true;
            Run(m_actions.sendStopBatch);
        }
    } else if (device) {
        m_state.ok = 0;
    }
}

void CFirmwareCheck::Withdraw(const FirmwareCheckContext& context) {
    // Closing is skipped once warnClosed is set; ShowWarning clears it for each new warning.
    if (!m_state.warnClosed) Run(m_actions.closeWarningBox);
    m_state.warnShown = 0;
    if (context.normalMode) {
        // ok returns to 1 only in normal mode with the device source; the hidden mode leaves ok as
        // ShowWarning set it.
        if (context.dataSource == 0) m_state.ok = 1;
    } else if (m_state.stopPending) {
        Run(m_actions.sendSonarParamBatch);
        m_state.stopPending = false;
    }
}

}  // namespace ui
