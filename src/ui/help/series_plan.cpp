#include "ui/help/series_plan.h"

#include "app/settings_store.h"

namespace lumiread {

SeriesPlan PlanSeries(const SettingsStore& book_info) {
  return {book_info.GetString(u"advertisement-link"), book_info.GetBool(u"advertisement-link-force", false)};
}

}  // namespace lumiread
