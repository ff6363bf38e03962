/*
 * Reproduces the player's title-screen layout for the mounted book without opening a window.
 * RunTitle parses the work area, reads the title settings from the archive, finds the title
 * buttons beside the book's folder, lays out the screen and prints the result. LayoutJson builds
 * one JSON object, and both output forms read it. PrintText therefore depends on exactly the keys
 * LayoutJson writes.
 */
#include "lumiread-book/title_command.h"

#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>

#include "app/command_line.h"
#include "text/text_codec.h"
#include "ui/geometry/geometry.h"
#include "ui/title/title_book.h"
#include "ui/title/title_layout.h"
#include "vfs/book_archive.h"

namespace lumiread {
namespace {

using nlohmann::json;

// "WIDTHxHEIGHT" with both parts from 1 to kMaxTitleExtent.
std::optional<Size> ParseWorkArea(const std::string& text) {
  // Splits at the first 'x': "1920x1080" gives "1920" and "1080". A second 'x' stays in the height
  // piece, where the digit check rejects it.
  const size_t x = text.find('x');
  if (x == std::string::npos) return std::nullopt;
  Size size;
  int* parts[] = {&size.width, &size.height};
  const std::string pieces[] = {text.substr(0, x), text.substr(x + 1)};
  for (int i = 0; i < 2; ++i) {
    // Allowing at most six digits keeps std::stoi from overflowing, and rejecting non-digits also
    // rejects signs. "0x5" passes the digit check but fails the range check below.
    if (pieces[i].empty() || pieces[i].size() > 6 ||
        pieces[i].find_first_not_of("0123456789") != std::string::npos) {
      return std::nullopt;
    }
    *parts[i] = std::stoi(pieces[i]);
    if (*parts[i] < 1 || *parts[i] > kMaxTitleExtent) return std::nullopt;
  }
  return size;
}

// Turns x, y, width, height into left, top, right, bottom: {10, 20, 100, 50} gives [10, 20, 110,
// 70]. Button rects instead keep their width and height.
json Edges(const Rect& r) { return {r.x, r.y, r.x + r.width, r.y + r.height}; }

const char* ButtonName(TitleButtonKind kind) { return kind == TitleButtonKind::kStart ? "start" : "install"; }

// show is passed in because it comes from LoadTitleSettings, not from the layout. "browser" is
// null unless the mode is HTML.
json LayoutJson(const TitleLayout& layout, bool show) {
  json buttons = json::array();
  for (const TitleButton& b : layout.buttons) {
    buttons.push_back(
        {{"name", ButtonName(b.kind)}, {"rect", {b.rect.x, b.rect.y, b.rect.width, b.rect.height}}});
  }
  json lines = json::array();
  for (const TitleLine& l : layout.lines) {
    lines.push_back({{"text", Utf16ToUtf8(l.text)},
                     {"size", l.size},
                     {"bold", l.bold},
                     {"italic", l.italic},
                     {"font", Utf16ToUtf8(l.font)},
                     {"y", l.y},
                     {"color", {l.colour.red, l.colour.green, l.colour.blue}}});
  }
  const bool html = layout.mode == TitleMode::kHtml;
  return {{"show", show},
          {"mode", html ? "html" : "movie"},
          {"caption", Utf16ToUtf8(layout.caption)},
          {"size", {layout.client.width, layout.client.height}},
          {"content", Edges(layout.content)},
          {"browser", html ? Edges(layout.browser) : json(nullptr)},
          {"buttons", buttons},
          {"lines", lines}};
}

// One line per value; arrays as blank-separated numbers.
void PrintText(const json& out) {
  // Strings print unquoted, other scalars as JSON text, and arrays as their items joined by single
  // spaces. [10,20,110,70] becomes "10 20 110 70", and a null browser becomes "null".
  auto flat = [](const json& value) {
    if (!value.is_array()) return value.is_string() ? value.get<std::string>() : value.dump();
    std::string text;
    for (const json& item : value) text += (text.empty() ? "" : " ") + item.dump();
    return text;
  };
  // Keys are printed in this fixed order rather than in the JSON object's own key order.
  for (const char* key : {"show", "mode", "caption", "size", "content", "browser"}) {
    std::cout << key << "\t" << flat(out[key]) << "\n";
  }
  for (const json& button : out["buttons"]) {
    std::cout << "button\t" << button["name"].get<std::string>() << "\t" << flat(button["rect"]) << "\n";
  }
  for (const json& line : out["lines"]) {
    // Bold and italic become "B" and "I", or nothing, so every line row keeps the same number of
    // tab-separated fields.
    std::cout << "line\t" << line["y"] << "\t" << line["size"] << "\t" << (line["bold"] ? "B" : "")
              << (line["italic"] ? "I" : "") << "\t" << line["font"].get<std::string>() << "\t"
              << flat(line["color"]) << "\t" << line["text"].get<std::string>() << "\n";
  }
}

}  // namespace

int RunTitle(const std::string& book_path, const std::string& work_area_text, bool json_out) {
  const std::optional<Size> work_area = ParseWorkArea(work_area_text);
  if (!work_area) {
    std::cerr << "lumiread-book: --work-area " << work_area_text
              << ": expected WIDTHxHEIGHT, such as 1920x1080\n";
    return 1;
  }
  // RunTitle neither mounts nor releases the archive; it expects one already mounted.
  VfsArchive& archive = *GetBookArchive();
  SettingsStore settings;
  // show is LoadTitleSettings' return value; settings is filled from the archive for LayOutTitle.
  const bool show = LoadTitleSettings(archive, settings);
  // The buttons are looked up with these facts before LayOutTitle, which reads the same facts.
  TitleFacts facts{.work_area = *work_area, .frame = {0, 0}, .scroll_bar_width = 26};
  FindTitleButtons(archive, FolderOfPath(book_path), facts);
  const json out = LayoutJson(LayOutTitle(settings, facts), show);
  if (json_out) {
    std::cout << out.dump(2) << "\n";
  } else {
    PrintText(out);
  }
  return 0;
}

}  // namespace lumiread
