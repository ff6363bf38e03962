#include "ui/help/series_plan.h"

#include <gtest/gtest.h>

#include "app/settings_store.h"

namespace lumiread {
namespace {

TEST(SeriesPlanTest, LinkAndWhetherItGoesFirst) {
  SettingsStore book_info;
  EXPECT_EQ(PlanSeries(book_info), (SeriesPlan{u"", false}));
  book_info.Parse(u"advertisement-link=http://example.org/\r\nadvertisement-link-force=true\r\n");
  EXPECT_EQ(PlanSeries(book_info), (SeriesPlan{u"http://example.org/", true}));
}

}  // namespace
}  // namespace lumiread
