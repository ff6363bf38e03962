/*
 * Keeps the contents pane's mode as a bit of an allowed set, with widths recomputed from the frame
 * size and a free width set by dragging. Configure sets the allowed modes first. OnFrameSize and
 * OnUserWidth then update the widths, and Column gives what the splitter shows. A drag sets
 * dragged_, and the mode commands clear it.
 */
#include "ui/layout/content_width_model.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "app/settings_store.h"

namespace lumiread {
namespace {

// Book values multiply window sizes: compute wide and clamp into int.
int ClampToInt(int64_t value) { return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX)); }

}  // namespace

void ContentWidthModel::Configure(int prop_x, int prop_y, int wide_percent, bool no_hide) {
  allowed_ = kContentHidden;
  prop_x_ = std::max(prop_x, 0);
  prop_y_ = std::max(prop_y, 0);
  wide_percent_ = std::max(wide_percent, 0);
  if (prop_y_ != 0) allowed_ |= kContentNormal;
  if (wide_percent_ != 0) allowed_ |= kContentWide;
  // Free is allowed only when the book gives neither proportion: prop_y 0 and wide 0 allow hidden
  // and free, and no_hide then leaves free alone.
  if (allowed_ == kContentHidden) allowed_ |= kContentFree;
  if (no_hide) allowed_ &= ~kContentHidden;
}

int ContentWidthModel::WidthOf(int mode) const {
  switch (mode) {
    case kContentNormal:
      return normal_width_;
    case kContentWide:
      return wide_width_;
    case kContentFree:
      return free_width_;
    default:
      return 0;
  }
}

int ContentWidthModel::NextMode(int m) const {
  // Two rounds of the cycle 1, 2, 4, 8; a value without a mode bit never matches.
  int candidate = m;
  for (int step = 0; step < 8; ++step) {
    // With hidden and normal allowed, starting from normal it tries wide, then free, then hidden.
    candidate = candidate >= kContentFree ? kContentHidden : candidate * 2;
    if ((candidate & allowed_) != 0) return candidate;
  }
  return kContentHidden;
}

void ContentWidthModel::SetMode(int m) { mode_ = (m & allowed_) != 0 ? m : NextMode(m); }

void ContentWidthModel::ToggleMode(int m) {
  if (mode_ == m) {
    mode_ = allowed_ & (kContentNormal | kContentFree);
    if (mode_ == (kContentNormal | kContentFree)) mode_ = kContentNormal;
  } else {
    mode_ = m;
  }
  dragged_ = false;
}

void ContentWidthModel::CycleMode() {
  mode_ = NextMode(mode_);
  dragged_ = false;
}

void ContentWidthModel::ApplyPageRequest(int mode) {
  SetMode(mode);
  dragged_ = false;
}

bool ContentWidthModel::OnFrameSize(int cx, int cy) {
  if (prop_y_ != 0) {
    // Normal is the window width minus the page's share: 1200×900 with prop 1:3 gives 1200 − 300 =
    // 900, never below 360.
    normal_width_ = std::max(ClampToInt(cx - int64_t{prop_x_} * cy / prop_y_), kMinWidth);
  }
  if (wide_percent_ != 0) {
    // 60 percent of a 1200-pixel window gives 720, also at least kMinWidth.
    wide_width_ = std::max(ClampToInt(int64_t{wide_percent_} * cx / 100), kMinWidth);
  }
  return !dragged_ && mode_ != kContentHidden;
}

bool ContentWidthModel::OnUserWidth(int w) {
  dragged_ = true;
  // When the splitter reports the mode's own width, that is not a drag, so nothing changes.
  if (w == WidthOf(mode_)) {
    dragged_ = false;
    return false;
  }
  // A drag to below 45 pixels hides the pane.
  if (w < kMinWidth / 8) {
    mode_ = kContentHidden;
    dragged_ = false;
    return true;
  }
  if (w < kMinWidth) {
    if (mode_ == kContentHidden) {
      // Dragging a hidden pane open by less than the minimum restores the last free width; a
      // visible pane is held at the minimum.
      w = free_width_;
    } else {
      free_width_ = kMinWidth;
      w = kMinWidth;
    }
  }
  free_width_ = w;
  // A width closer to the wide than to the normal width counts as wide: normal 360 and wide 720
  // put the line at 540.
  const bool wide = w >= (int64_t{normal_width_} + wide_width_) / 2;
  SetMode(wide && (allowed_ & kContentWide) != 0 ? kContentWide : kContentNormal);
  return true;
}

ContentColumn ContentWidthModel::Column(bool book_content) const {
  // A minimum wider than any screen makes the splitter drop the column altogether.
  if (!book_content) return {0, 30000};
  return {std::max(EffectiveWidth(), 0), 0};
}

int ContentWidthModel::ModeIndex(int mode) {
  switch (mode) {
    case kContentHidden:
      return 0;
    case kContentNormal:
      return 1;
    case kContentWide:
      return 2;
    case kContentFree:
      return 3;
    default:
      return -1;
  }
}

ContentWidthModel ContentWidthModelFromBook(const SettingsStore& book_info) {
  ContentWidthModel model;
  model.Configure(book_info.GetInt(u"page-prop-x", 0), book_info.GetInt(u"page-prop-y", 0),
                  book_info.GetInt(u"wide-content", 0), book_info.GetBool(u"no-hide-content", false));
  return model;
}

void ReadContentMarks(const ContentWidthModel& content_width, MenuMarks& marks,
                      std::optional<bool> pane_shown) {
  // The window's own knowledge of the pane wins over the model's mode.
  const bool shown = pane_shown.value_or(content_width.mode() != kContentHidden);
  marks.content_hidden = !shown;
  marks.content_wide = shown && content_width.mode() == kContentWide;
  marks.next_content_index = ContentWidthModel::ModeIndex(content_width.NextMode(content_width.mode()));
  marks.hidden_allowed = (content_width.allowed() & kContentHidden) != 0;
}

}  // namespace lumiread
