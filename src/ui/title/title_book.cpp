/*
 * Reads what the title screen needs from the archive: its settings, and which buttons it can
 * offer. An installer counts whether it is inside the archive or beside the program.
 */
#include "ui/title/title_book.h"

#include <filesystem>

#include "app/book_stores.h"
#include "text/text_codec.h"

namespace lumiread {
namespace {

// A folder at the path does not count.
bool HoldsFile(VfsArchive& archive, std::u16string_view path) {
  const VfsNode* node = FindNode(archive, nullptr, path);
  return node != nullptr && !node->is_folder();
}

}  // namespace

bool LoadTitleSettings(VfsArchive& archive, SettingsStore& settings) {
  const std::string path = Utf16ToUtf8(std::u16string(kTitleFolder) + u"/info.txt");
  return LoadFromArchive(settings, &archive, path) && settings.GetBool(u"show", true);
}

void FindTitleButtons(VfsArchive& archive, const std::string& program_folder, TitleFacts& facts) {
  facts.start_offered = HoldsFile(archive, u"/book/info.txt");
  // With an error code the check cannot throw; a failure reads as no installer.
  std::error_code error;
  facts.install_offered =
      HoldsFile(archive, u"/install/info.txt") ||
      std::filesystem::is_regular_file(std::filesystem::path(program_folder) / "install.exe", error);
}

}  // namespace lumiread
