// The notification a button sends its parent on a right click: the button,
// its control id and this code.
#pragma once

inline constexpr int kRightClickCode = 123456;
