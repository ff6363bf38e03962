/*
 * Reads a book's series link settings and judges a link. turn_off_mode refuses it outright. A link
 * that is not a plain http or https address starting with a host, or that holds spaces or control
 * characters, is refused. Any other link gives kAskFirst.
 */
#include "ui/help/series_plan.h"

#include "app/settings_store.h"

namespace lumiread {

SeriesPlan PlanSeries(const SettingsStore& book_info) {
  // The force flag is false when the book does not set it.
  return {book_info.GetString(u"advertisement-link"), book_info.GetBool(u"advertisement-link-force", false)};
}

namespace {

// Whether text starts with prefix, letters of either case.
bool StartsWithFolded(std::u16string_view text, std::u16string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char16_t c = text[i];
    // Only ASCII capitals in text are folded; prefix has to be lower case already.
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

SeriesLink DecideSeriesLink(std::u16string_view link, bool turn_off_mode) {
  if (turn_off_mode) return SeriesLink::kRefusedInKiosk;
  std::u16string_view rest;
  for (const std::u16string_view scheme :
       {std::u16string_view(u"http://"), std::u16string_view(u"https://")}) {
    if (StartsWithFolded(link, scheme)) rest = link.substr(scheme.size());
  }
  // The host starts at once: "http:///etc/passwd" or "http://" alone name no web page.
  if (rest.empty() || rest.front() == u'/' || rest.front() == u'?' || rest.front() == u'#') {
    return SeriesLink::kRefusedAddress;
  }
  for (const char16_t c : link) {
    if (c <= u' ' || c == 0x7f) return SeriesLink::kRefusedAddress;
  }
  return SeriesLink::kAskFirst;
}

}  // namespace lumiread
