// The title screen without a toolkit: everything the dialog shows, worked out from the keys of
// the book's "/title/info.txt" and a few facts of the machine (the work area, the window
// frame, the browser's scroll-bar width, which buttons the book offers).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings_store.h"
#include "ui/geometry/geometry.h"

namespace lumiread {

// The archive folder of the title screen; its settings are kTitleFolder + "/info.txt".
inline constexpr std::u16string_view kTitleFolder = u"/title";

// Sizes and positions from the book count from 0 up to this; the work area bounds the window.
inline constexpr int kMaxTitleExtent = 1 << 16;
// The text lines painted, at most: more cannot fit on any screen.
inline constexpr int kMaxTitleLines = 256;

enum class TitleMode : uint8_t {
  kHtml,   // "html" of the content folder in a display-only browser
  kMovie,  // the movie "swf" of the content folder; a left click on it starts the book
};

struct TitleColour {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  friend bool operator==(const TitleColour&, const TitleColour&) = default;
};

// One painted text line: a single line centred across the client width and vertically
// centred on y (client coordinates).
struct TitleLine {
  std::u16string text;
  int size = 32;  // font height in pixels
  bool bold = false;
  bool italic = false;
  std::u16string font;  // face; empty: the toolkit's default
  int y = 0;
  TitleColour colour;
  friend bool operator==(const TitleLine&, const TitleLine&) = default;
};

enum class TitleButtonKind : uint8_t {
  kStart,    // "Запуск": the book starts
  kInstall,  // "Установка"
};

struct TitleButton {
  TitleButtonKind kind = TitleButtonKind::kStart;
  Rect rect;  // client coordinates
  friend bool operator==(const TitleButton&, const TitleButton&) = default;
};

// The buttons' font: face, height in pixels, bold (weight 800) and italic.
inline constexpr std::u16string_view kTitleButtonFont = u"Times New Roman";
inline constexpr int kTitleButtonFontSize = 24;

// What the dialog needs to know beyond the book's keys.
struct TitleFacts {
  Size work_area;                // the desktop's work area: the window never grows past it
  Size frame;                    // window size minus client size (title bar and borders)
  int scroll_bar_width = 26;     // the browser's vertical scroll bar
  bool start_offered = false;    // the archive holds "/book/info.txt"
  bool install_offered = false;  // the book has an installer (see title_book.h)
};

struct TitleLayout {
  bool show = true;  // "show"
  TitleMode mode = TitleMode::kHtml;
  std::u16string caption;
  std::u16string content_folder;  // archive folder of the page or movie: "/title/" + "path"
  std::u16string html;            // "html": the page's name in the content folder
  std::u16string swf;             // "swf": the movie's name in the content folder
  Size client;
  Rect content;  // client coordinates: the content area (the form)
  // HTML mode, in content coordinates: larger than the content area so that the browser's
  // border and scroll bars lie outside what is seen ("extra", "scroll").
  Rect browser;
  std::vector<TitleButton> buttons;
  std::vector<TitleLine> lines;
};

// The colour of a "color" + N value: its hexadecimal digits, other characters skipped, read
// as one number 0xRRGGBB (the last six digits count); no digits give black.
TitleColour ParseTitleColour(std::u16string_view text);

// The layout for the settings of "/title/info.txt" (an empty store gives the defaults).
//
// The window is "width" + 2 × "border" wide and "height" + "top" + "bottom" + 2 × "border"
// high plus the frame. When that passes the work area, "width" and "height" give up the
// excess, never the margins; when the margins alone pass it, the content gets no room and
// the window is the work area. Negative values from the book count as 0, huge ones as
// kMaxTitleExtent; a work area of 0 bounds nothing.
//
// The content area lies at ("border", "border" + "top"), "width" × "height". The browser
// starts at (-2, -2) and reaches "border" + "width", "border" + "top" + "height" (right,
// bottom), each 320 further with "extra" (default true); without it, "width" + 2 and
// "height" + 2, and without "scroll" also the scroll bar wider.
//
// With "bt", the offered buttons, "btx" × "bty" (default 260 × 40, at most the client size),
// "border" above the bottom edge: one button centred, two with "Запуск" at the right
// ("border" + "btx" / 12 from the edge) and "Установка" at the left. A button the margins
// would push out of the client is moved back to its nearest edge.
//
// Lines N = 1, 2, … while "text" + N is not empty: "size" + N (32; 1 up to the client
// height), "flag" + N (I or i italic, B or b bold), "font" + N, "color" + N, and y =
// "y" + N + "border".
TitleLayout LayOutTitle(const SettingsStore& settings, const TitleFacts& facts);

}  // namespace lumiread
