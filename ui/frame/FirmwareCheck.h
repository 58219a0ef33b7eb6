// The check of the sonar's firmware version after each device-information
// reply: a missing or too old version puts the warning up and stops or blocks
// work; a later passing check withdraws the warning and allows work again
// (interactive mode) or sends the parameters again (hidden mode).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace ui {

// The oldest firmware the program works with.
inline constexpr const char* kRequiredFirmwareVersion = "V1.2.14.9";

// "V" and four dot-separated decimal numbers packed as
// first<<24 + second<<16 + third<<8 + fourth in 32-bit unsigned arithmetic
// (a number above 255 carries into the next byte); the fourth number is the
// text after the last dot; a field without leading digits counts 0.
uint32_t VersionValue(std::string_view version);
// True when version a is the same as or newer than b.
bool IsVersionAtLeast(std::string_view a, std::string_view b);

// Kinds of the warning.
inline constexpr int kWarnVersionMissing = 1;
inline constexpr int kWarnVersionTooOld = 2;

// The check's state, shared with the warning box and the simulated receive
// threads (which discard what they receive while the warning is shown).
struct FirmwareCheckState {
    std::atomic<int> warnKind{0};
    std::atomic<uint8_t> warnShown{0};   // a warning is up from an earlier check
    std::atomic<uint8_t> warnClosed{0};  // the user closed the box
    std::atomic<uint8_t> ok{1};          // start and stop of work are allowed
    bool stopPending = false;            // hidden mode: the stop batch went out, parameters to resend
};

extern FirmwareCheckState g_firmwareCheck;

// What the check does to the rest of the program.
struct FirmwareCheckActions {
    std::function<void(int kind)> showWarningBox;  // shows the box for the kind unless showing
    std::function<void()> closeWarningBox;         // closes the box that is up
    std::function<void()> stopWork;                // the application's stop of work
    std::function<void()> sendStopBatch;
    std::function<void()> sendSonarParamBatch;
};

struct FirmwareCheckContext {
    bool normalMode = true;
    bool working = false;
    int32_t dataSource = 0;
};

class CFirmwareCheck {
public:
    CFirmwareCheck(FirmwareCheckState& state, FirmwareCheckActions actions);

    // One check of the version text (empty: no version received yet).
    void Check(const std::string& version, const FirmwareCheckContext& context);

private:
    void ShowWarning(const FirmwareCheckContext& context);
    void Withdraw(const FirmwareCheckContext& context);
    static void Run(const std::function<void()>& f) {
        if (f) f();
    }

    FirmwareCheckState& m_state;
    FirmwareCheckActions m_actions;
};

}  // namespace ui
