/*
 * Shows the stored scale choice in the dialog's box, if the box holds that value, and writes and
 * saves each choice picked there.
 */
#include "ui/layout/window_scale_setting.h"

#include <QComboBox>
#include <utility>

#include "ui/layout/window_scale.h"

namespace lumiread {

void BindScaleChoice(QComboBox& box, SettingsStore& user_config, std::function<void()> save_user_config) {
  if (const int shown = box.findData(StoredScaleChoice(user_config)); shown >= 0) box.setCurrentIndex(shown);
  box.setEnabled(true);
  // activated fires only on the user's picks, not on the setCurrentIndex above, so binding does
  // not store anything.
  QObject::connect(&box, &QComboBox::activated, &box,
                   [&box, &user_config, save = std::move(save_user_config)](int index) {
                     StoreScaleChoice(user_config, box.itemData(index).toInt());
                     save();
                   });
}

}  // namespace lumiread
