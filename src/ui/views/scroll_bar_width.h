// The width of the browser's vertical scroll bar, measured once per run with a hidden
// probe page: the page reports in its element "w" the width left for its content, and the
// bar takes the rest of the probe view's client width (less the view's 4-pixel border).
#pragma once

#include <string_view>

#include "ui/geometry/geometry.h"

namespace lumiread {

class ScrollBarMeasurement {
 public:
  static constexpr Size kProbeSize{400, 200};
  static constexpr int kFirstReadingMs = 1000;  // read at document complete, at the latest now
  static constexpr int kRetryMs = 200;
  static constexpr int kAttempts = 5;
  static constexpr int kFallbackWidth = 26;

  // One reading of "w" (empty when the page has no such value yet) with the probe view's
  // client width. True when the measurement is over: width() is then the result, the
  // measured width or, after kAttempts readings that gave none, kFallbackWidth. A value
  // that is not a number, or one that would give a width outside the client area, counts
  // as no reading.
  bool OnReading(std::u16string_view value, int client_width);

  bool done() const { return done_; }
  int width() const { return width_; }

 private:
  int attempts_ = 0;
  bool done_ = false;
  int width_ = kFallbackWidth;
};

}  // namespace lumiread
