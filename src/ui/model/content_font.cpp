/*
 * Picks the contents font: the given face unless it is empty or "system" in any case.
 */
#include "ui/model/content_font.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "text/case_fold.h"

namespace lumiread {

ContentFont DecideContentFont(int currentPixelHeight, std::u16string_view faceName, int sizeFactor) {
  ContentFont font;
  int divisor = 11;
  if (!faceName.empty() && LowerCase(faceName) != u"system") {
    font.face = std::u16string(faceName);
    divisor = 8;
  }
  int64_t height = currentPixelHeight;
  // A named face divides by 8, the system face by 11. Height 16 with factor 11 gives 16 or 22. A
  // factor of 0 or less keeps the height.
  if (sizeFactor > 0) height = height * sizeFactor / divisor;
  font.pixelHeight = static_cast<int>(std::clamp<int64_t>(height, 1, INT_MAX));
  return font;
}

}  // namespace lumiread
