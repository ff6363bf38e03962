// The window's scale as the adults' settings dialog shows and changes it. The window that has
// one implements it in a child QObject of its own, which the dialog finds among its parent
// window's children (the dialog knows nothing of the window's layout).
#pragma once

namespace lumiread {

class ScaleSetting {
 public:
  virtual ~ScaleSetting() = default;
  // kAutomaticScale or a percentage of kScaleChoices (kiosk_rules.h).
  virtual int scale_choice() const = 0;
  // Keeps the choice for the user on this machine; the window is drawn at it from the next start.
  virtual void ChooseScale(int choice) = 0;
};

}  // namespace lumiread
