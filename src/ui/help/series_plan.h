// "Книги серии": the other books of the series, as the book's settings offer them.
#pragma once

#include <string>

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

}  // namespace lumiread
