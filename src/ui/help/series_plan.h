// "Книги серии": the other books of the series, as the book's settings offer them.
#pragma once

#include <string>
#include <string_view>

namespace lumiread {

class SettingsStore;

// Open the link straight away ("advertisement-link-force"), or show the help page "sk.htm"
// first and the link only when that fails.
struct SeriesPlan {
  std::u16string link;  // "advertisement-link"; empty: none
  bool force_link = false;
  friend bool operator==(const SeriesPlan&, const SeriesPlan&) = default;
};
SeriesPlan PlanSeries(const SettingsStore& book_info);

// What becomes of the series link: a book names any address it likes, so only a web page is
// offered, after the reader agreed, and never in a turned-off kiosk.
enum class SeriesLink {
  kAskFirst,        // an http or https address: open it once the reader agreed
  kRefusedInKiosk,  // the "turnoffmode" option: no browser opens
  kRefusedAddress,  // another scheme, a local path, no host, blanks or control characters
};
SeriesLink DecideSeriesLink(std::u16string_view link, bool turn_off_mode);

}  // namespace lumiread
