// The system's ways to switch the computer off: the login manager's PowerOff over the
// system bus, and "systemctl poweroff". Tests give a private bus and a program of their
// own, so that no test ever reaches the real ones.
#pragma once

#include <QDBusConnection>
#include <QString>
#include <optional>

#include "ui/kiosk/kiosk_rules.h"

namespace lumiread {

class SystemPowerSwitch : public PowerSwitch {
 public:
  // The system bus (connected when first asked) and "systemctl".
  SystemPowerSwitch() = default;
  // The login manager on bus; program is run with the single argument "poweroff".
  SystemPowerSwitch(const QDBusConnection& bus, QString program) : bus_(bus), program_(std::move(program)) {}

  PowerOffAnswer AskLoginManager() override;
  PowerOffAnswer RunPowerOffCommand() override;

 private:
  std::optional<QDBusConnection> bus_;
  QString program_ = QStringLiteral("systemctl");
};

}  // namespace lumiread
