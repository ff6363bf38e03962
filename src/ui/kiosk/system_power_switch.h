// The system's ways to switch the computer off: the login manager's PowerOff over the
// system bus, and "systemctl poweroff". Tests put a switch of their own in its place.
#pragma once

#include "ui/model/kiosk.h"

namespace lumiread {

class SystemPowerSwitch : public PowerSwitch {
 public:
  PowerOffAnswer AskLoginManager() override;
  PowerOffAnswer RunPowerOffCommand() override;
};

}  // namespace lumiread
