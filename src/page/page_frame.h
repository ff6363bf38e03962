// What page assembly asks of the main frame beyond navigation: the start-delay timer and the
// contents pane. The frame implements it; tests record.
#pragma once

namespace lumiread {

class PageFrame {
 public:
  virtual ~PageFrame() = default;
  // Starts the one-shot timer whose expiry applies the window mode and shows the main window.
  virtual void StartDelayTimer(int milliseconds) = 0;
  virtual void HideContentPane() = 0;
  virtual void ShowContentPane() = 0;
};

}  // namespace lumiread
