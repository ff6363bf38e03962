/*
 * Scales the tree's pixel height by the factor. With no face, 16 × 10 / 11 gives 14; with a face,
 * 16 × 10 / 8 gives 20.
 */
#include "ui/views/content_font.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "text/case_fold.h"

namespace lumiread {

ContentFont DecideContentFont(int current_pixel_height, std::u16string_view face_name, int size_factor) {
  ContentFont font;
  int divisor = 11;
  if (!face_name.empty() && LowerCase(face_name) != u"system") {
    font.face = std::u16string(face_name);
    divisor = 8;
  }
  // 64-bit arithmetic keeps height × factor from overflowing before the clamp.
  int64_t height = current_pixel_height;
  if (size_factor > 0) height = height * size_factor / divisor;
  font.pixel_height = static_cast<int>(std::clamp<int64_t>(height, 1, INT_MAX));
  return font;
}

}  // namespace lumiread
