/*
 * Checks reading a book's series plan from its info settings and deciding whether a series link
 * may be offered: only http or https addresses with a host and no spaces or line breaks are asked
 * about, anything else is refused, and in a kiosk every link is refused.
 */
#include "ui/help/series_plan.h"

#include <gtest/gtest.h>

#include "app/settings_store.h"

namespace lumiread {
namespace {

TEST(SeriesPlanTest, LinkAndWhetherItGoesFirst) {
  SettingsStore book_info;
  // Empty info gives an empty link that does not go first.
  EXPECT_EQ(PlanSeries(book_info), (SeriesPlan{u"", false}));
  book_info.Parse(u"advertisement-link=http://example.org/\r\nadvertisement-link-force=true\r\n");
  EXPECT_EQ(PlanSeries(book_info), (SeriesPlan{u"http://example.org/", true}));
}

TEST(SeriesPlanTest, OnlyWebPagesAreOfferedAndNeverInAKiosk) {
  struct Case {
    std::u16string_view link;
    SeriesLink outcome;
  } cases[] = {
      {u"http://example.org/books", SeriesLink::kAskFirst},
      {u"HTTPS://example.org/серия?x=1", SeriesLink::kAskFirst},
      {u"file:///etc/passwd", SeriesLink::kRefusedAddress},
      {u"/home/reader/.bashrc", SeriesLink::kRefusedAddress},
      {u"javascript:alert(1)", SeriesLink::kRefusedAddress},
      {u"mailto:a@example.org", SeriesLink::kRefusedAddress},
      {u"http:///etc/passwd", SeriesLink::kRefusedAddress},
      {u"http://", SeriesLink::kRefusedAddress},
      {u"http://example.org/a b", SeriesLink::kRefusedAddress},
      {u"http://example.org/\n--new-window", SeriesLink::kRefusedAddress},
      {u"httpx://example.org", SeriesLink::kRefusedAddress},
      {u"", SeriesLink::kRefusedAddress},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecideSeriesLink(c.link, false), c.outcome) << std::string(c.link.begin(), c.link.end());
    // The kiosk flag refuses even the web addresses the first check accepts.
    EXPECT_EQ(DecideSeriesLink(c.link, true), SeriesLink::kRefusedInKiosk);
  }
}

}  // namespace
}  // namespace lumiread
