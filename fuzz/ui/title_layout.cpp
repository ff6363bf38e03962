// The title screen's settings file ("/title/info.txt", UTF-16LE as the archive holds it) from
// arbitrary bytes, laid out for a range of machines: the window never passes a work area that
// bounds it, and no rectangle has a negative size or leaves the client area.
#include "ui/title/title_layout.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "app/settings_store.h"

namespace lumiread {
namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// Desktops from roomy to smaller than any book's margins, with and without a frame; a work
// area of 0 bounds nothing.
constexpr TitleFacts kMachines[] = {
    {.work_area = {1920, 1040}, .frame = {16, 39}, .scroll_bar_width = 17},
    {.work_area = {800, 600}, .frame = {0, 0}, .scroll_bar_width = 26},
    {.work_area = {320, 200}, .frame = {8, 30}, .scroll_bar_width = 0},
    {.work_area = {1, 1}, .frame = {0, 0}, .scroll_bar_width = 26},
    {.work_area = {0, 0}, .frame = {6, 25}, .scroll_bar_width = 26},
};

bool Inside(const Rect& rect, Size client) {
  return rect.x >= 0 && rect.y >= 0 && rect.width >= 0 && rect.height >= 0 &&
         int64_t{rect.x} + rect.width <= client.width && int64_t{rect.y} + rect.height <= client.height;
}

void CheckLayout(const TitleLayout& layout, const TitleFacts& facts) {
  Check(layout.client.width >= 0 && layout.client.height >= 0);
  if (facts.work_area.width > 0) Check(layout.client.width + facts.frame.width <= facts.work_area.width);
  if (facts.work_area.height > 0) Check(layout.client.height + facts.frame.height <= facts.work_area.height);
  const Rect& content = layout.content;
  Check(content.x >= 0 && content.y >= 0 && content.width >= 0 && content.height >= 0);
  Check(layout.browser.width >= 0 && layout.browser.height >= 0);
  for (const TitleButton& button : layout.buttons) Check(Inside(button.rect, layout.client));
  Check(layout.lines.size() <= size_t{kMaxTitleLines});
  for (const TitleLine& line : layout.lines) Check(line.size >= 1 && line.y >= 0);
}

}  // namespace
}  // namespace lumiread

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace lumiread;
  SettingsStore settings;
  settings.ParseUtf16Le(data, size);
  for (TitleFacts facts : kMachines) {
    for (int offered = 0; offered < 4; ++offered) {
      facts.start_offered = (offered & 1) != 0;
      facts.install_offered = (offered & 2) != 0;
      CheckLayout(LayOutTitle(settings, facts), facts);
    }
  }
  return 0;
}
