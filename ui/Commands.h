// Command ids of the main program's menus, toolbar and accelerators.
#pragma once

namespace ui {

inline constexpr int ID_APP_ABOUT = 0xE140;
inline constexpr int ID_WORK_MODE = 32773;          // real time / replay switch
inline constexpr int ID_DEVICE_SETTING = 32777;
inline constexpr int ID_STAYS_ENABLED = 32778;      // handled by nothing, kept enabled
inline constexpr int ID_START_WORK = 32779;
inline constexpr int ID_STOP_WORK = 32780;
inline constexpr int ID_QUICK_SCREENSHOT = 32782;
inline constexpr int ID_DISTANCE_MEASURE = 32783;
inline constexpr int ID_DISPLAY_SETTING = 32784;
inline constexpr int ID_QUICK_MARK = 32809;
inline constexpr int ID_OUTPUT_SETTING = 32812;
inline constexpr int ID_HELP_OPTIONS = 32852;       // toolbar menu button of the help menu
inline constexpr int ID_FIRMWARE_UPDATE = 32855;
inline constexpr int ID_ABOUT = 32858;              // "关于"
inline constexpr int ID_STORAGE_OPTIONS = 32859;
inline constexpr int ID_ALARM_SETTING = 32861;
inline constexpr int ID_VIEW_WINDOWS = 32864;       // toolbar menu button of the view menu
inline constexpr int ID_SIDESCAN_IMAGE = 32866;
inline constexpr int ID_DEVICE_INFO = 32868;
inline constexpr int ID_DIFF_SETTING = 32869;
inline constexpr int ID_AUX_INFO = 32879;
inline constexpr int ID_LANG_CHINESE = 32883;       // "中文"
inline constexpr int ID_LANG_ENGLISH = 32885;       // "English"
inline constexpr int ID_AMPLITUDE_CURVE = 32889;

}  // namespace ui
