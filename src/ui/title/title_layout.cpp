/*
 * Works out the whole title screen from the settings and the machine's facts without any widget.
 * Values are read clamped, and the window is fitted to the work area by shrinking only the
 * content. The browser is enlarged so its frame and scroll bars fall outside the view, and buttons
 * and text lines are placed against the fitted client.
 */
#include "ui/title/title_layout.h"

#include <algorithm>
#include <cstdint>

namespace lumiread {
namespace {

// How far the browser reaches past the content area with "extra", so that its scroll bars and
// border never show.
constexpr int kExtraBrowserMargin = 320;
// The browser's own border, kept outside the content area.
constexpr int kBrowserBorder = 2;

int Key(const SettingsStore& settings, std::u16string_view key, int fallback) {
  // Clamping here keeps every sum of a few such values far inside int.
  return std::clamp(settings.GetInt(key, fallback), 0, kMaxTitleExtent);
}

std::u16string Numbered(std::u16string_view key, int n) {
  std::u16string out(key);
  for (char c : std::to_string(n)) out.push_back(static_cast<char16_t>(c));
  return out;
}

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Gives a content extent the excess of the window over the work area; the margins stay.
// Returns the window extent.
int Fit(int margins, int frame, int available, int* content) {
  // Example: content 800, margins 40, frame 0, work area 600: the window of 840 is 240 too wide,
  // so content becomes 560 and 600 is returned. With margins 700 the content drops to 0 and the
  // window is still 600.
  const int64_t window = int64_t{*content} + margins + frame;
  if (available <= 0 || window <= available) return static_cast<int>(window);
  *content = static_cast<int>(std::max<int64_t>(0, *content - (window - available)));
  return available;
}

// A button the margins would push out of a small client is moved back to its nearest edge (it
// is never larger than the client), so that it can still be seen and pressed.
Rect KeepInside(Rect rect, Size client) {
  // std::clamp needs the upper bound not below 0, which holds because PlaceButtons caps each
  // button at the client size.
  rect.x = std::clamp(rect.x, 0, client.width - rect.width);
  rect.y = std::clamp(rect.y, 0, client.height - rect.height);
  return rect;
}

std::vector<TitleButton> PlaceButtons(const SettingsStore& settings, const TitleFacts& facts, Size client,
                                      int border) {
  std::vector<TitleButton> buttons;
  if (!settings.GetBool(u"bt", false)) return buttons;
  const int width = std::min(Key(settings, u"btx", 260), client.width);
  const int height = std::min(Key(settings, u"bty", 40), client.height);
  const int y = client.height - height - border;
  if (facts.start_offered && facts.install_offered) {
    // Example: client 800 wide, button 260, border 10: 260 / 12 is 21, so "Запуск" sits at x 800 -
    // 21 - 260 - 10 = 509 and "Установка" at 10 + 21 = 31.
    buttons.push_back({TitleButtonKind::kStart,
                       KeepInside({client.width - width / 12 - width - border, y, width, height}, client)});
    buttons.push_back(
        {TitleButtonKind::kInstall, KeepInside({border + width / 12, y, width, height}, client)});
  } else if (facts.start_offered || facts.install_offered) {
    const TitleButtonKind kind = facts.start_offered ? TitleButtonKind::kStart : TitleButtonKind::kInstall;
    buttons.push_back({kind, KeepInside({(client.width - width) / 2, y, width, height}, client)});
  }
  return buttons;
}

std::vector<TitleLine> ReadLines(const SettingsStore& settings, int client_height, int border) {
  std::vector<TitleLine> lines;
  for (int n = 1; n <= kMaxTitleLines; ++n) {
    TitleLine line;
    line.text = settings.GetString(Numbered(u"text", n));
    // Numbering stops at the first empty text, so lines after a gap are never read.
    if (line.text.empty()) break;
    const std::u16string flags = settings.GetString(Numbered(u"flag", n));
    line.italic = flags.find_first_of(u"Ii") != std::u16string::npos;
    line.bold = flags.find_first_of(u"Bb") != std::u16string::npos;
    // max(1, …) keeps the bounds ordered when the client height is 0.
    line.size = std::clamp(settings.GetInt(Numbered(u"size", n), 32), 1, std::max(1, client_height));
    line.font = settings.GetString(Numbered(u"font", n));
    line.y = Key(settings, Numbered(u"y", n), 0) + border;
    line.colour = ParseTitleColour(settings.GetString(Numbered(u"color", n)));
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace

TitleColour ParseTitleColour(std::u16string_view text) {
  uint32_t value = 0;
  for (char16_t c : text) {
    const int digit = HexDigit(c);
    // Each digit shifts in and the mask keeps 24 bits, so the last six digits count: "#1234567"
    // gives red 0x23, green 0x45, blue 0x67.
    if (digit >= 0) value = ((value << 4) | static_cast<uint32_t>(digit)) & 0xFFFFFF;
  }
  return {static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
}

TitleLayout LayOutTitle(const SettingsStore& settings, const TitleFacts& facts) {
  TitleLayout layout;
  layout.show = settings.GetBool(u"show", true);
  layout.swf = settings.GetString(u"swf");
  layout.html = settings.GetString(u"html");
  // A non-empty "swf" wins even when "html" is also set.
  layout.mode = layout.swf.empty() ? TitleMode::kHtml : TitleMode::kMovie;
  layout.caption = settings.GetString(u"caption", u"Lumi Read");
  // An empty "path" gives "/title/", which ReadTitleFile joins without a doubled slash.
  layout.content_folder = std::u16string(kTitleFolder) + u"/" + settings.GetString(u"path");

  int width = Key(settings, u"width", 640);
  int height = Key(settings, u"height", 400);
  const int top = Key(settings, u"top", 0);
  const int bottom = Key(settings, u"bottom", 0);
  const int border = Key(settings, u"border", 0);
  const Size frame{std::max(0, facts.frame.width), std::max(0, facts.frame.height)};
  const int window_width = Fit(2 * border, frame.width, facts.work_area.width, &width);
  const int window_height = Fit(top + bottom + 2 * border, frame.height, facts.work_area.height, &height);
  layout.client = {std::max(0, window_width - frame.width), std::max(0, window_height - frame.height)};
  layout.content = {border, border + top, width, height};

  if (layout.mode == TitleMode::kHtml) {
    int right = border + width;
    int bottom_edge = border + top + height;
    if (settings.GetBool(u"extra", true)) {
      right += kExtraBrowserMargin;
      bottom_edge += kExtraBrowserMargin;
    } else {
      // These are content coordinates, so border and top do not count. Width 640 gives right 642
      // and a browser 644 wide starting at -2, with its 2-pixel frame just outside the content;
      // without "scroll" the bar's width is added too.
      right = width + kBrowserBorder;
      bottom_edge = height + kBrowserBorder;
      if (!settings.GetBool(u"scroll", false)) right += std::max(0, facts.scroll_bar_width);
    }
    layout.browser = {-kBrowserBorder, -kBrowserBorder, right + kBrowserBorder, bottom_edge + kBrowserBorder};
  }
  layout.buttons = PlaceButtons(settings, facts, layout.client, border);
  layout.lines = ReadLines(settings, layout.client.height, border);
  return layout;
}

}  // namespace lumiread
