// The Flash Player's own configuration, settings and trust files, which the plug-in
// must not read or write while it plays a book.
#pragma once

#include <string_view>

namespace lumiread {

// Whether the path contains one of the blocked fragments (compared case-sensitively):
// the per-user player folders "/.macromedia/Flash_Player/" and "/.adobe/Flash_Player/",
// "mms.cfg", "/settings.sol", "/settings.sxx", "/flashplayer/sys", "/FlashAuthor.cfg",
// "/FlashPlayerTrust" and "telemetry.cfg".
bool IsBlockedPath(std::string_view path);

}  // namespace lumiread
