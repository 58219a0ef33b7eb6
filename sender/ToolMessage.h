// The data-sending tool's message boxes. Every text also goes to the standard
// error stream; without a display (offscreen platform) nobody could answer a
// box, so it is only written there.
#pragma once

#include <string>

class QWidget;

namespace pingcaster {

void ShowToolMessage(QWidget* parent, const std::string& text);

}  // namespace pingcaster
