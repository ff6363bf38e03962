/*
 * Turns one reading of "w" into a width: client width less the value less the 4-pixel border, e.g.
 * 400 − 379 − 4 = 17.
 */
#include "ui/views/scroll_bar_width.h"

#include <cstdint>

#include "text/decimal_text.h"

namespace lumiread {
namespace {

// ReadDecimal reads text without digits as 0, which would pass for a measurement.
bool StartsWithNumber(std::u16string_view text) {
  size_t i = text.find_first_not_of(u" \t\n\v\f\r");
  if (i == std::u16string_view::npos) return false;
  if (text[i] == u'+' || text[i] == u'-') ++i;
  return i < text.size() && text[i] >= u'0' && text[i] <= u'9';
}

}  // namespace

bool ScrollBarMeasurement::OnReading(std::u16string_view value, int client_width) {
  // Once done, later readings change nothing.
  if (done_) return true;
  if (StartsWithNumber(value)) {
    const int64_t width = int64_t{client_width} - ReadDecimal(value) - 4;
    // A result outside 0 to client_width counts as a failed attempt.
    if (width >= 0 && width <= client_width) {
      width_ = static_cast<int>(width);
      done_ = true;
      return true;
    }
  }
  // After kAttempts failures the measurement ends with kFallbackWidth.
  if (++attempts_ >= kAttempts) done_ = true;
  return done_;
}

}  // namespace lumiread
