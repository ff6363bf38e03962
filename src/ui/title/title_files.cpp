/*
 * Serves the title movie's file requests from its content folder, and each read is charged to the
 * shared budget.
 */
#include "ui/title/title_files.h"

#include "page/page_file_reader.h"
#include "text/text_codec.h"

namespace lumiread {

PageFile ReadTitleFile(VfsArchive& archive, std::u16string_view folder, std::string_view name,
                       const std::shared_ptr<PageFileBudget>& budget) {
  const std::u16string wide = Cp1251ToUtf16(name);
  if (!IsPageRelativeName(wide)) return {};
  std::u16string path(folder);
  // A folder with or without a trailing slash joins with exactly one.
  if (!path.ends_with(u'/')) path += u'/';
  VfsNode* node = FindNode(archive, nullptr, path + wide);
  if (node == nullptr || node->is_folder()) return {};
  return ReadChargedFile(archive, *node, budget);
}

}  // namespace lumiread
