// The window's scale as the adults' settings dialog changes it: the choice kept in the user's
// settings (window_scale.h), from the next start on.
#pragma once

#include <functional>

class QComboBox;

namespace lumiread {

class SettingsStore;

// Shows the stored choice in the dialog's scale box (items holding kScaleChoices), enables it,
// and keeps each choice made there in user_config, saved by save_user_config.
void BindScaleChoice(QComboBox& box, SettingsStore& user_config, std::function<void()> save_user_config);

}  // namespace lumiread
