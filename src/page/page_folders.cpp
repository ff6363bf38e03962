/*
 * Turns the contents' folder fields into archive paths below "/book/data/" and orders the page
 * HTML names.
 */
#include "page/page_folders.h"

#include "book/content_tree.h"

namespace lumiread {

std::vector<std::u16string> SplitPageFolders(std::u16string_view folder_text) {
  std::vector<std::u16string> folders;
  while (!folder_text.empty()) {
    const size_t bar = folder_text.find(u'|');
    std::u16string_view piece = folder_text.substr(0, bar);
    folder_text = bar == std::u16string_view::npos ? std::u16string_view() : folder_text.substr(bar + 1);
    // "p01/|p02/" gives p01 and p02; in "||x|" the empty pieces and the one-character "x" are all
    // dropped.
    if (piece.size() > 1) folders.emplace_back(piece.substr(0, piece.size() - 1));
  }
  return folders;
}

std::u16string CommonFolder(const CommonEntry* common) {
  if (common == nullptr || common->path.empty()) return {};
  // A template path "tpl/" gives "tpl".
  return common->path.substr(0, common->path.size() - 1);
}

std::u16string PageFolderPath(std::u16string_view folder, std::u16string_view name) {
  std::u16string path(kPageDataFolder);
  ((path += folder) += u'/') += name;
  return path;
}

std::vector<std::u16string> TemplateLookupFolders(const std::vector<std::u16string>& page_folders,
                                                  std::u16string_view common) {
  std::vector<std::u16string> folders;
  for (const std::u16string& folder : page_folders) folders.push_back(PageFolderPath(folder));
  // An empty common folder searches "/book/data/" itself rather than "/book/data//".
  folders.push_back(common.empty() ? std::u16string(kPageDataFolder) : PageFolderPath(common));
  return folders;
}

std::array<std::u16string_view, 2> PageHtmlNames(bool large_field) {
  if (large_field) return {u"data2.htm", u"data.htm"};
  return {u"data.htm", u"data2.htm"};
}

}  // namespace lumiread
