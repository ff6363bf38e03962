#include "book/start_path.h"

#include <limits.h>
#include <stdlib.h>

#include <memory>
#include <utility>

#include "book/text_ops.h"
#include "text/text_codec.h"

namespace lumiread {
namespace {

std::string RealPath(const std::string& path) {
  std::unique_ptr<char, decltype(&free)> resolved(realpath(path.c_str(), nullptr), &free);
  return resolved ? std::string(resolved.get()) : std::string();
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
  const std::string real = RealPath(result.full_path);
  // A NUL would cut the path the system sees short of the one checked here.
  if (path.find(u'\0') != std::u16string::npos || folder.empty() || real.empty()) return result;
  const bool inside =
      real == folder || (real.size() > folder.size() && real.compare(0, folder.size(), folder) == 0 &&
                         (folder.back() == '/' || real[folder.size()] == '/'));
  if (inside) result.real_path = real;
  return result;
}

}  // namespace lumiread
