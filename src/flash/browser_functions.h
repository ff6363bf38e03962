// The browser function table handed to the plug-in library: what the host offers as a browser.
#pragma once

#include <string_view>

#include "flash/npapi_types.h"

namespace lumiread {

// The host presents itself as a desktop Firefox on Linux.
inline constexpr std::string_view kUserAgent =
    "Mozilla/5.0 (X11; U; Linux x86_64; en-US; rv:1.9.2.13) Gecko/20101206 Ubuntu/10.10 (maverick) "
    "Firefox/3.6.13";

// The table's size field holds 4 and its version 20 (0.20), as the plug-in library expects of this
// host; slots 1 to 40 hold functions, slots 41 to 58 none.
void FillBrowserFunctions(NPNetscapeFuncs& table);

}  // namespace lumiread
