// The main frame's commands: one table with every command's id, its tip (the
// toolbar label and tooltip) and its shortcut, and one rule that computes
// every command's enabled and checked state from the program's flags.
#pragma once

#include <cstdint>
#include <span>

namespace ui {

// The flags the command states follow, copied once per update.
struct CommandFlags {
    bool normalMode = true;      // interactive mode (not the hidden "pc" mode)
    bool working = false;        // work runs
    bool projectReady = false;   // a project (data folder and parameters) is set up
    bool replayBarIdle = true;   // no replay bar yet, or its play state is idle
    bool firmwareOk = true;      // the last firmware check passed
    bool measuring = false;      // distance measurement is on
    bool curveShown = false;     // the amplitude-curve column is shown
    int32_t dataSource = 0;      // 0 device connections, 1 replay, 2 simulation
};

struct CommandState {
    bool enabled = false;
    bool checked = false;
    bool operator==(const CommandState&) const = default;
};

// The state of one of the frame's commands; a command the table does not
// know is disabled.
CommandState FrameCommandState(int id, const CommandFlags& flags);

// Where a command's button or item sits.
enum class CommandPlace {
    Toolbar,   // a toolbar button
    HelpMenu,  // an item of the help-options menu (menu 390)
    ViewMenu,  // an item of the view-windows menu (menu 411)
};

struct FrameCommand {
    int id;
    CommandPlace place;
    const char* tip;  // Chinese text; translated for the English interface
    int key;          // Qt::Key of the accelerator, 0 without one
    bool checkable;
};

// Every command of the frame's toolbar and its two menus, toolbar buttons in
// their order on the bar, then the menu items in their order.
std::span<const FrameCommand> FrameCommandTable();
const FrameCommand* FindFrameCommand(int id);

// The translation context of the table's texts.
inline constexpr const char* kFrameTextContext = "CMainFrame";

}  // namespace ui
