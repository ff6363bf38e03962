/*
 * Looks for the page HTML by fixed names first, then by the template's "fn(" rule.
 */
#include "page/page_html_lookup.h"

#include <string>

#include "book/page_template.h"
#include "page/limited_book_reader.h"
#include "page/page_folders.h"

namespace lumiread {

FileBuffer FindPageHtml(LimitedBookReader& reader, const TemplateFiles& files, std::u16string_view primary,
                        std::u16string_view common, bool large_field) {
  auto read = [&](std::u16string_view folder, std::u16string_view name) {
    // An empty folder is skipped, so no read of "/book/data/" + "/" + name happens for a page
    // without folders or template.
    return folder.empty() ? FileBuffer() : reader.ReadFile(PageFolderPath(folder, name));
  };
  for (std::u16string_view name : PageHtmlNames(large_field)) {
    if (FileBuffer html = read(primary, name)) return html;
    if (FileBuffer html = read(common, name)) return html;
  }
  // Reached only when neither fixed name exists in either folder; the rule names an exposed
  // "*.htm" record, tried in the same two folders.
  const std::u16string name = ResolveRuleValue(u"fn(*.htm)", files);
  if (name.empty()) return {};
  if (FileBuffer html = read(primary, name)) return html;
  return read(common, name);
}

}  // namespace lumiread
