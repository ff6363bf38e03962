/*
 * Serves the files a movie asks for. A name is first checked to stay inside the page folders, then
 * looked up folder by folder in state.page_folder_list. Every read is charged against the shared
 * byte budget before the archive is touched. With "remap-data", a missing "data.txt" is served as
 * converted "data.inc".
 */
#include "page/page_file_reader.h"

#include "page/page_folders.h"
#include "text/text_codec.h"

namespace lumiread {
namespace {

bool IsSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// The first page folder that holds the name; refused when the budget would be passed (the
// later folders are not tried then, so a refusal never serves another folder's file).
PageFile FindInFolders(VfsArchive& archive, const PageState& state, std::u16string_view name, bool* refused) {
  for (const std::u16string& folder : state.page_folder_list) {
    VfsNode* node = FindNode(archive, nullptr, PageFolderPath(folder, name));
    if (node == nullptr || node->is_folder()) continue;
    PageError error = PageError::kNone;
    PageFile file = ReadChargedFile(archive, *node, state.file_budget, &error);
    *refused = error == PageError::kTooLarge;
    // A read that fails for another reason, such as a damaged entry, moves on to the next folder.
    if (file || *refused) return file;
  }
  return {};
}

// Sizes the text with a first call given no buffer, then reserves that length plus overhead before
// allocating and gives it back if allocation fails; the source file's charge is still held
// meanwhile.
PageFile ToMovieText(const PageFile& source, const std::shared_ptr<PageFileBudget>& budget) {
  const size_t length = Cp1251ToMovieUtf8(source.view(), nullptr, 0);
  const size_t charge = length + kPageFileOverheadBytes;
  if (!budget->Take(charge)) return {};
  FileBuffer converted = FileBuffer::Allocate(length);
  if (!converted) {
    budget->Give(charge);
    return {};
  }
  Cp1251ToMovieUtf8(source.view(), reinterpret_cast<char*>(converted.data()), length + 1);
  return PageFile(std::move(converted), budget, charge);
}

}  // namespace

bool IsPageRelativeName(std::u16string_view name) {
  if (name.empty() || IsSeparator(name.front())) return false;
  if (name.size() >= 2 && IsAsciiLetter(name[0]) && name[1] == u':') return false;
  if (name.find(u'\0') != std::u16string_view::npos) return false;
  size_t start = 0;
  // Checks every part between separators, an empty last one included: "img/../x" is refused at
  // "..", while "a\b.png" and "a//b" pass.
  while (start <= name.size()) {
    size_t end = start;
    while (end < name.size() && !IsSeparator(name[end])) ++end;
    const std::u16string_view part = name.substr(start, end - start);
    if (part == u"." || part == u"..") return false;
    start = end + 1;
  }
  return true;
}

PageFile ReadChargedFile(VfsArchive& archive, VfsNode& node, const std::shared_ptr<PageFileBudget>& budget,
                         PageError* error) {
  // Charged before reading, so a file past the budget is never read or decoded.
  const size_t charge = size_t{node.plain_size} + kPageFileOverheadBytes;
  if (!budget->Take(charge)) {
    if (error != nullptr) *error = PageError::kTooLarge;
    return {};
  }
  VfsError read_error = VfsError::kNone;
  FileBuffer content = ReadNode(archive, node, &read_error);
  if (!content) {
    budget->Give(charge);
    if (error != nullptr)
      *error = read_error == VfsError::kNoMemory ? PageError::kNoMemory : PageError::kDamaged;
    return {};
  }
  return PageFile(std::move(content), budget, charge);
}

PageFile ReadPageFile(VfsArchive& archive, const PageState& state, std::string_view name, size_t* size) {
  const std::u16string wide = Cp1251ToUtf16(name);
  if (!IsPageRelativeName(wide)) return {};
  bool refused = false;
  PageFile file = FindInFolders(archive, state, wide, &refused);
  // Only when nothing was refused: a "data.txt" that exists but is too large is not replaced by
  // "data.inc".
  if (!file && !refused && name == "data.txt" && state.page_settings.GetBool(u"remap-data", false)) {
    const PageFile source = FindInFolders(archive, state, u"data.inc", &refused);
    if (source) file = ToMovieText(source, state.file_budget);
  }
  if (file && size != nullptr) *size = file.size();
  return file;
}

}  // namespace lumiread
