// The calendar time of the machine's time zone, for the answers' days and times.
#pragma once

#include <ctime>

namespace lumiread {

inline std::tm LocalTime(std::time_t time) {
  std::tm tm{};
  localtime_r(&time, &tm);
  return tm;
}

}  // namespace lumiread
