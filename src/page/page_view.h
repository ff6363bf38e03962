// What page assembly asks of the page pane: the page browser and the three movie windows
// (the page movie in the middle, a button movie at each side). The window implements it;
// tests record.
#pragma once

#include <string>

namespace lumiread {

class PageView {
 public:
  virtual ~PageView() = default;
  // Whether the pane has its page browser (creating it can fail; movie pages still work).
  virtual bool HasHtmlView() const = 0;
  // Starts a movie in a window; names and flashvars are the 8-bit text movies receive. The
  // movie bytes come from the page's content loader (PageAssembler::ReadPageFile).
  virtual void LoadMainMovie(const std::string& name, const std::string& flashvars) = 0;
  virtual void LoadLeftButtonMovie(const std::string& name, const std::string& flashvars) = 0;
  virtual void LoadRightButtonMovie(const std::string& name, const std::string& flashvars) = 0;
  // The page movie's width : height.
  virtual void SetAspectRatio(int prop_x, int prop_y) = 0;
  // Whether the button movies take their place beside the page movie; the pane lays itself out
  // again only when this changes.
  virtual void SetButtonLayout(bool buttons) = 0;
  // Shows the movie windows and hides the browser, or the other way round.
  virtual void ShowMovie() = 0;
  virtual void ShowHtml() = 0;
  virtual void StopMainMovie() = 0;
  // Sends the page browser to a file of the run folder; false when the navigation could not be
  // started.
  virtual bool NavigateHtml(const std::string& path) = 0;
};

}  // namespace lumiread
