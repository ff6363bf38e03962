/*
 * Reads one archive file for page assembly. The file is refused by its recorded size before
 * ReadNode decodes it, and fail records only the first failure in error_ while always returning an
 * invalid buffer.
 */
#include "page/limited_book_reader.h"

#include "book/page_template.h"

namespace lumiread {

FileBuffer LimitedBookReader::ReadFile(const std::u16string& archive_path) {
  auto fail = [this](PageError reason) {
    if (error_ == PageError::kNone) error_ = reason;
    return FileBuffer();
  };
  VfsNode* node = FindNode(archive_, nullptr, std::u16string_view(archive_path));
  if (node == nullptr || node->is_folder()) return {};
  if (node->plain_size > kTemplateSizeLimit) return fail(PageError::kTooLarge);
  VfsError error = VfsError::kNone;
  FileBuffer file = ReadNode(archive_, *node, &error);
  if (file) return file;
  return fail(error == VfsError::kNoMemory ? PageError::kNoMemory : PageError::kDamaged);
}

}  // namespace lumiread
