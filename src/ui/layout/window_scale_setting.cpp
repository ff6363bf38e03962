#include "ui/layout/window_scale_setting.h"

#include <utility>

#include "ui/layout/window_scale.h"

namespace lumiread {

WindowScaleSetting::WindowScaleSetting(SettingsStore& user_config, std::function<void()> save_user_config,
                                       QObject* window)
    : QObject(window), user_config_(user_config), save_user_config_(std::move(save_user_config)) {}

int WindowScaleSetting::scale_choice() const { return StoredScaleChoice(user_config_); }

void WindowScaleSetting::ChooseScale(int choice) {
  StoreScaleChoice(user_config_, choice);
  save_user_config_();
}

}  // namespace lumiread
