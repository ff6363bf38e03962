// The name under which each assembled page is written into the run folder: "x-", eight
// lower-case letters, ".htm". The letters count up like an odometer after every assembly, so
// the browser never shows a cached earlier page.
#pragma once

#include <string>

namespace lumiread {

// "x-aaaaaaaa.htm".
std::u16string FirstPageFileName();

// The next name: the last letter that is not 'z' advances and every letter after it becomes
// 'a'; eight 'z' stay as they are. A name of another shape is returned unchanged.
std::u16string NextPageFileName(std::u16string name);

}  // namespace lumiread
