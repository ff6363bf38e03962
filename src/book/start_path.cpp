#include "book/start_path.h"

#include <limits.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>

#include "book/text_ops.h"
#include "text/case_fold.h"
#include "text/text_codec.h"

namespace lumiread {
namespace {

namespace fs = std::filesystem;

std::string RealPath(const std::string& path) {
  std::unique_ptr<char, decltype(&free)> resolved(realpath(path.c_str(), nullptr), &free);
  return resolved ? std::string(resolved.get()) : std::string();
}

bool IsSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

// The entry of folder called name, letter case ignored: the name itself when it exists, else
// the first entry in name order that equals it once both are lowered; empty when there is none.
std::string FindEntryIgnoringCase(const std::string& folder, const std::string& name) {
  std::error_code error;
  if (fs::symlink_status(folder + "/" + name, error).type() != fs::file_type::not_found && !error)
    return name;
  const std::u16string wanted = LowerCase(Utf8ToUtf16(name));
  std::string found;
  fs::directory_iterator entry(folder, error);
  for (; !error && entry != fs::directory_iterator(); entry.increment(error)) {
    const std::string candidate = entry->path().filename().string();
    if ((found.empty() || candidate < found) && LowerCase(Utf8ToUtf16(candidate)) == wanted)
      found = candidate;
  }
  return found;
}

// The path below folder as a book written on Windows means it: '\\' separates like '/', and each
// name matches an entry whatever its letter case. "." and ".." are kept as they are, for the
// containment check to judge.
std::string FindIgnoringCase(const std::string& folder, std::u16string_view path) {
  std::string resolved = folder;
  size_t start = 0;
  while (start < path.size()) {
    size_t end = start;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    const std::string name = Utf16ToUtf8(path.substr(start, end - start));
    start = end + 1;
    if (name.empty()) continue;
    const std::string match = name == "." || name == ".." ? name : FindEntryIgnoringCase(resolved, name);
    resolved += "/" + (match.empty() ? name : match);
  }
  return resolved;
}

}  // namespace

StartPath ResolveStartPath(const std::string& program_folder, std::u16string_view url) {
  constexpr size_t kPathStart = 8;  // after "start://"
  std::u16string path(url.size() > kPathStart ? url.substr(kPathStart) : std::u16string_view());
  path = ReplaceAll(std::move(path), u"%20", u" ");
  while (path.find(u"//") != std::u16string::npos) path = ReplaceAll(std::move(path), u"//", u"/");

  StartPath result;
  result.full_path = program_folder + "/" + Utf16ToUtf8(path);
  const std::string folder = RealPath(program_folder);
  const std::string real = RealPath(FindIgnoringCase(program_folder, path));
  // A NUL would cut the path the system sees short of the one checked here.
  if (path.find(u'\0') != std::u16string::npos || folder.empty() || real.empty()) return result;
  const bool inside =
      real == folder || (real.size() > folder.size() && real.compare(0, folder.size(), folder) == 0 &&
                         (folder.back() == '/' || real[folder.size()] == '/'));
  if (inside) result.real_path = real;
  return result;
}

}  // namespace lumiread
