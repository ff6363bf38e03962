// A help file as a book could carry it: the CHM container read through chmlib (directory,
// compressed sections, the table of contents) and the sitemap text on its own.
#include "ui/help/chm_help.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace lumiread;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const HelpTopic& topic : ParseSitemap(bytes)) {
    if (topic.depth < 0 || topic.depth > kMaxHelpDepth) __builtin_trap();
  }
  HelpObjectPath(bytes);

  // chmlib reads a named file: the input goes to an in-memory one.
  const int fd = ::memfd_create("help.chm", 0);
  if (fd < 0) return 0;
  if (::write(fd, data, size) == static_cast<ssize_t>(size)) {
    if (const auto help = ChmHelp::Open("/proc/self/fd/" + std::to_string(fd))) {
      const std::string page = help->DefaultPage();
      if (!page.empty()) help->Read(page);
      for (const HelpTopic& topic : help->contents()) help->Read(HelpObjectPath(topic.local));
    }
  }
  ::close(fd);
  return 0;
}
