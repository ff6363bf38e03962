// Names movies ask the page's content loader for, the folder text of a contents line, and the
// run-folder references of pages: all come from the book. An accepted name never climbs out of,
// or starts above, a page folder; a run-folder file found, in any spelling, lies in the run folder.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "page/page_file_reader.h"
#include "page/page_folders.h"
#include "redirect/run_file_lookup.h"
#include "text/text_codec.h"

namespace {

bool IsSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

// A run folder beside a file that must stay out of reach, made once and removed at exit:
// "pic.png", "рис.jpg", "sub/inner.css" inside, a link leading out, "secret.txt" outside.
struct RunFolderFixture {
  RunFolderFixture() {
    namespace fs = std::filesystem;
    fs::create_directories(home / "run" / "sub");
    std::ofstream(home / "secret.txt") << "secret";
    std::ofstream(home / "run" / "pic.png") << "picture";
    std::ofstream(home / "run" / "рис.jpg") << "picture";
    std::ofstream(home / "run" / "sub" / "inner.css") << "css";
    std::error_code error;
    fs::create_symlink(home / "secret.txt", home / "run" / "link.txt", error);
    run = fs::canonical(home / "run").string() + "/";
  }
  ~RunFolderFixture() {
    std::error_code error;
    std::filesystem::remove_all(home, error);
  }
  std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("lumiread-page-names-" + std::to_string(::getpid()));
  std::string run;
};

const std::string& RunFolder() {
  static const RunFolderFixture fixture;
  return fixture.run;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::u16string name = lumiread::Cp1251ToUtf16(bytes);
  if (lumiread::IsPageRelativeName(name)) {
    if (IsSeparator(name.front())) std::abort();
    for (size_t start = 0; start <= name.size();) {
      size_t end = start;
      while (end < name.size() && !IsSeparator(name[end])) ++end;
      const std::u16string_view part = std::u16string_view(name).substr(start, end - start);
      if (part == u".." || part == u".") std::abort();
      start = end + 1;
    }
  }
  for (const std::u16string& folder : lumiread::SplitPageFolders(name)) {
    if (folder.empty() || folder.find(u'|') != std::u16string::npos) std::abort();
  }
  std::string path;
  if (lumiread::FindRunFile(RunFolder(), bytes, &path) == lumiread::RunFileLookup::kFound &&
      !std::filesystem::weakly_canonical(path).string().starts_with(RunFolder())) {
    std::abort();
  }
  return 0;
}
