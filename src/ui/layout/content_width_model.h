// The width of the contents pane beside the page: its modes (hidden, normal, wide, free),
// the widths they stand for at the current window size, and the user's dragging of the
// splitter. The main window feeds it sizes and splitter positions and applies the width
// it gives back.
#pragma once

#include <optional>
#include <string>

#include "ui/commands/menu_model.h"

namespace lumiread {

class SettingsStore;

// Mode bits; a set of allowed modes is their union.
enum ContentMode : int {
  kContentHidden = 1,
  kContentNormal = 2,
  kContentWide = 4,
  kContentFree = 8,
};

// What the splitter's first column is set to.
struct ContentColumn {
  int width = 0;
  int minimum = 0;
  friend bool operator==(const ContentColumn&, const ContentColumn&) = default;
};

class ContentWidthModel {
 public:
  // The book's proportions: a non-zero prop_y allows the normal mode, a non-zero
  // wide_percent the wide mode; with neither the free mode is allowed; no_hide forbids
  // hiding. Negative values count as not set, so that a book cannot make the pane wider
  // than the window. The mode starts hidden.
  void Configure(int prop_x, int prop_y, int wide_percent, bool no_hide);

  // The width of a mode: hidden (or no mode bit) 0, else the mode's width.
  int WidthOf(int mode) const;
  // The free width while the splitter was dragged, else the width of the mode.
  int EffectiveWidth() const { return dragged_ ? free_width_ : WidthOf(mode_); }

  // The first allowed mode after m in the cycle hidden, normal, wide, free; hidden when
  // none is allowed.
  int NextMode(int m) const;
  // m when it is allowed, else the next allowed mode after it.
  void SetMode(int m);
  // Back to normal or free when m is the current mode (normal when both are allowed, no
  // mode and width 0 when neither is), else to m; the dragged width ends.
  void ToggleMode(int m);
  // The next allowed mode; the dragged width ends.
  void CycleMode();

  // A page that finished loading asks to hide (kContentHidden) or to show (kContentNormal)
  // the pane; a page asking both asks in that order. Each request ends the dragged width,
  // or it would not be seen; the width is applied again after it.
  void ApplyPageRequest(int mode);

  // The window's client area changed: recompute the normal and the wide width. True when
  // the pane must be laid out again (not while dragged or hidden).
  bool OnFrameSize(int cx, int cy);
  // The user dragged the splitter; w is the first column's actual width. True when the
  // model changed and the width must be applied again.
  bool OnUserWidth(int w);

  // The first column with the book's "content" key: the effective width, or none at all.
  ContentColumn Column(bool book_content) const;

  // 0 hidden, 1 normal, 2 wide, 3 free for a single mode bit; the menu label follows the
  // index of NextMode(mode()).
  static int ModeIndex(int mode);
  // Check marks of the hide and the widen items.
  bool HiddenChecked() const { return mode_ == kContentHidden; }
  bool WideChecked() const { return mode_ == kContentWide; }

  int allowed() const { return allowed_; }
  int mode() const { return mode_; }
  bool dragged() const { return dragged_; }
  int free_width() const { return free_width_; }
  int normal_width() const { return normal_width_; }
  int wide_width() const { return wide_width_; }

  static constexpr int kMinWidth = 360;

 private:
  int allowed_ = kContentHidden;
  int mode_ = kContentHidden;
  bool dragged_ = false;
  int free_width_ = 360;
  int normal_width_ = 360;
  int wide_width_ = 720;
  int wide_percent_ = 60;
  int prop_x_ = 0;
  int prop_y_ = 0;
};

// Configure from BookInfo: "page-prop-x", "page-prop-y", "wide-content" (all 0) and
// "no-hide-content" (false).
ContentWidthModel ContentWidthModelFromBook(const SettingsStore& book_info);

// The contents pane's part of the menu's marks: hidden or wide, the mode after it, whether
// hiding is allowed. pane_shown, where the window knows it, is whether the pane is shown: the
// marks follow the pane, whatever kept it from the mode's width (the book, the splitter).
void ReadContentMarks(const ContentWidthModel& content_width, MenuMarks& marks,
                      std::optional<bool> pane_shown = std::nullopt);

}  // namespace lumiread
