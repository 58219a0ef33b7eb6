// Numbers typed into the edit fields of the settings dialogs: the whole text
// (white space around it allowed) must be the number, read and shown with '.'
// whatever the process locale.
#pragma once

#include <optional>

#include <QString>

namespace ui {

std::optional<int> ParseWholeNumber(const QString& text);
std::optional<float> ParseDecimalNumber(const QString& text);
// "%g" of the value in the C locale.
QString FormatDecimalNumber(float value);

}  // namespace ui
