// The branches of start-up before the book opens: the "/install" and "/admin" options. Books
// come with a Windows installer that cannot run here, so installing is explained instead;
// elevation goes through pkexec.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lumiread {

enum class StartupBranch : uint8_t {
  kPlayBook,            // neither option, or "/admin" for a user who already is an administrator
  kExplainInstall,      // "/install": say that nothing needs installing, then play the book
  kRestartElevated,     // "/admin": start the program again through pkexec; this run ends
  kExplainNoElevation,  // "/admin" without pkexec: say so, then play the book
};

struct StartupFacts {
  bool install = false;        // the "/install" option
  bool admin = false;          // the "/admin" option
  bool administrator = false;  // the user already is one
  bool pkexec_found = false;
};

// "/install" wins over "/admin": a run asked to install never elevates.
StartupBranch DecideStartupBranch(const StartupFacts& facts);

// Where the player draws. A picture or a PDF (--screenshot, --pdf) needs no screen, so without a
// display it is drawn offscreen. A window needs one: without a display, and with no platform
// named in QT_QPA_PLATFORM (a board's framebuffer, say), the run ends with a message.
enum class DisplayChoice : uint8_t {
  kAsConfigured,  // a display, or a platform named: Qt chooses as usual
  kOffscreen,     // a picture without a display
  kNoDisplay,     // a window without a display: say so and end
};

struct DisplayFacts {
  bool screenshot = false;      // --screenshot or --pdf
  bool display = false;         // DISPLAY or WAYLAND_DISPLAY is set
  bool platform_named = false;  // QT_QPA_PLATFORM is set
};

DisplayChoice DecideDisplay(const DisplayFacts& facts);

}  // namespace lumiread
