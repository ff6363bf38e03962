// The window's scale as the adults' settings dialog changes it: the choice kept in the user's
// settings (window_scale.h), from the next start on.
#pragma once

#include <QObject>
#include <functional>

#include "ui/kiosk/scale_setting.h"

namespace lumiread {

class SettingsStore;

class WindowScaleSetting : public QObject, public ScaleSetting {
 public:
  // A child of the window, where the dialog finds it; user_config is saved by save_user_config.
  WindowScaleSetting(SettingsStore& user_config, std::function<void()> save_user_config, QObject* window);

  int scale_choice() const override;
  void ChooseScale(int choice) override;

 private:
  SettingsStore& user_config_;
  std::function<void()> save_user_config_;
};

}  // namespace lumiread
