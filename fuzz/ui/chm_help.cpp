// A help file as a book could carry it, read as the help reader program reads it: the checks
// of its structure, then chmlib (the directory, the LZX-compressed section, the sitemap and
// the pages it names); the sitemap text on its own; and the input taken as the reader's reply,
// which the player decodes.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "ui/help/chm_file.h"
#include "ui/help/help_reply.h"
#include "ui/help/help_sitemap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace lumiread;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const HelpTopic& topic : ParseSitemap(bytes)) {
    if (topic.depth < 0 || topic.depth > kMaxHelpDepth) __builtin_trap();
  }
  HelpObjectPath(bytes);
  if (const auto payload = DecodeHelpReply(bytes)) DecodeHelpListing(*payload);

  // chmlib reads a named file: the input goes to an in-memory one.
  const int fd = ::memfd_create("help.chm", MFD_CLOEXEC);
  if (fd < 0) return 0;
  if (::write(fd, data, size) == static_cast<ssize_t>(size)) {
    if (const auto help = ChmFile::Open(fd)) {
      if (!help->first_page().empty()) help->Read(help->first_page());
      if (!help->sitemap().empty()) {
        if (const auto text = help->Read(help->sitemap())) {
          for (const HelpTopic& topic : ParseSitemap(*text)) help->Read(HelpObjectPath(topic.local));
        }
      }
    }
  }
  ::close(fd);
  return 0;
}
