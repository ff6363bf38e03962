/*
 * Maps each HelpError to the short English text used in log lines; a value outside the enum yields
 * "unknown error".
 */
#include "ui/help/help_error.h"

namespace lumiread {

const char* DescribeHelpError(HelpError error) {
  switch (error) {
    case HelpError::kNotFound:
      return "not found";
    case HelpError::kDamaged:
      return "damaged";
    case HelpError::kTooLarge:
      return "too large";
    case HelpError::kOutOfMemory:
      return "out of memory";
    case HelpError::kNoReader:
      return "the help reader program is missing";
  }
  return "unknown error";
}

}  // namespace lumiread
