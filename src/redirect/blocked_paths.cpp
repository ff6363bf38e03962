/*
 * Tells blocked Flash Player files by a plain substring search over the whole path, so a fragment
 * matches anywhere, even inside a longer folder or file name.
 */
#include "redirect/blocked_paths.h"

namespace lumiread {

bool IsBlockedPath(std::string_view path) {
  static constexpr std::string_view kFragments[] = {
      "/.macromedia/Flash_Player/",
      "/.adobe/Flash_Player/",
      "mms.cfg",
      "/settings.sol",
      "/settings.sxx",
      "/flashplayer/sys",
      "/FlashAuthor.cfg",
      "/FlashPlayerTrust",
      "telemetry.cfg",
  };
  for (std::string_view fragment : kFragments)
    if (path.find(fragment) != std::string_view::npos) return true;
  return false;
}

}  // namespace lumiread
