// Readable failure messages for the plain geometry types.
#pragma once

#include <ostream>

#include "ui/geometry/geometry.h"

namespace lumiread {

inline void PrintTo(const Size& size, std::ostream* out) { *out << size.width << "x" << size.height; }

inline void PrintTo(const Rect& rect, std::ostream* out) {
  *out << "(" << rect.x << ", " << rect.y << ", " << rect.width << "x" << rect.height << ")";
}

}  // namespace lumiread
