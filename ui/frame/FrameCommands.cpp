/*
 * Holds the frame's command table and the rule that maps program flags to each command's enabled
 * and checked state. The table is a static array ordered as the toolbar and then the menu items.
 * FrameCommandTable hands it out as a span, and FindFrameCommand searches it by id.
 * FrameCommandState reads only the flags it is given, so callers refresh them before asking.
 */
#include "ui/frame/FrameCommands.h"

#include <Qt>

#include "ui/Commands.h"

namespace ui {

namespace {

using P = CommandPlace;

// The fourteen toolbar buttons (button resource 315) and the items of the
// two toolbar menus.
constexpr FrameCommand kCommands[] = {
    {ID_WORK_MODE, P::Toolbar, "工作模式", 0, false},
    {ID_DEVICE_SETTING, P::Toolbar, "设备设置", Qt::Key_F4, false},
    {ID_ALARM_SETTING, P::Toolbar, "报警设置", Qt::Key_F5, false},
    {ID_STORAGE_OPTIONS, P::Toolbar, "存储选项", Qt::Key_F6, false},
    {ID_START_WORK, P::Toolbar, "开始工作", Qt::Key_F1, false},
    {ID_STOP_WORK, P::Toolbar, "停止工作", Qt::Key_F2, false},
    {ID_QUICK_SCREENSHOT, P::Toolbar, "快速截屏", Qt::Key_F12, false},
    {ID_DISTANCE_MEASURE, P::Toolbar, "距离测算", 0, true},
    {ID_QUICK_MARK, P::Toolbar, "快速定标", Qt::Key_F10, false},
    {ID_DISPLAY_SETTING, P::Toolbar, "显示设置", 0, false},
    {ID_DIFF_SETTING, P::Toolbar, "差分设置", 0, false},
    {ID_OUTPUT_SETTING, P::Toolbar, "输出设置", 0, false},
    {ID_VIEW_WINDOWS, P::Toolbar, "视图窗口", 0, false},
    {ID_HELP_OPTIONS, P::Toolbar, "帮助选项", 0, false},
    {ID_ABOUT, P::HelpMenu, "关于", 0, false},
    {ID_FIRMWARE_UPDATE, P::HelpMenu, "固件升级", 0, false},
    {ID_LANG_CHINESE, P::HelpMenu, "中文", 0, false},
    {ID_LANG_ENGLISH, P::HelpMenu, "English", 0, false},
    {ID_SIDESCAN_IMAGE, P::ViewMenu, "侧扫图像", 0, false},
    {ID_DEVICE_INFO, P::ViewMenu, "设备信息", 0, false},
    {ID_AUX_INFO, P::ViewMenu, "辅助数据信息", 0, false},
    {ID_AMPLITUDE_CURVE, P::ViewMenu, "信号幅度曲线", 0, true},
};

}  // namespace

std::span<const FrameCommand> FrameCommandTable() { return kCommands; }

// A linear search over the 22 entries; the pointer refers into the static table, so it stays valid
// for the program's life, and an unknown id gives nullptr.
const FrameCommand* FindFrameCommand(int id) {
    for (const FrameCommand& c : kCommands)
        if (c.id == id) return &c;
    return nullptr;
}

CommandState FrameCommandState(int id, const CommandFlags& f) {
    const bool device = f.dataSource == 0;
    // The common base of the mode, device and start commands: interactive mode, not working, and a
    // project set up.
    const bool idleProject = f.normalMode && !f.working && f.projectReady;
    switch (id) {
        // Example: with simulation as the source (2) the mode switch stays disabled even when
        // idle, and a replay bar that is not idle disables it too.
        case ID_WORK_MODE: return {idleProject && f.replayBarIdle && f.dataSource != 2};
        case ID_DEVICE_SETTING: return {idleProject && device};
        case ID_START_WORK: return {idleProject && device && f.firmwareOk};
        // Stop needs the same device source and firmware state as start, so a failed firmware
        // check blocks both.
        case ID_STOP_WORK: return {f.normalMode && f.working && device && f.firmwareOk};
        case ID_QUICK_SCREENSHOT:
        case ID_DISPLAY_SETTING:
        case ID_HELP_OPTIONS:
        case ID_VIEW_WINDOWS: return {f.normalMode};
        // The second value is the checked state, so the button shows pressed while measurement is
        // on.
        case ID_DISTANCE_MEASURE: return {f.normalMode, f.measuring};
        case ID_QUICK_MARK: return {f.normalMode && f.working};
        case ID_OUTPUT_SETTING: return {f.normalMode && !f.working};
        case ID_STORAGE_OPTIONS:
        // Storage and alarm settings are unavailable under replay (1) but open with device or
        // simulation data.
        case ID_ALARM_SETTING: return {f.normalMode && f.projectReady && f.dataSource != 1};
        case ID_FIRMWARE_UPDATE:
        case ID_DEVICE_INFO:
        case ID_AUX_INFO: return {true};
        case ID_AMPLITUDE_CURVE: return {true, f.curveShown};
        case ID_SIDESCAN_IMAGE:
        case ID_DIFF_SETTING:
        // Side-scan image and difference settings fall through to the default, so both stay
        // disabled like any unknown id.
        default: return {};
    }
}

}  // namespace ui
