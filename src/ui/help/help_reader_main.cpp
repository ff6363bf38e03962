// lumiread-help-reader: reads one help file for the player and `lumiread-book help`, in a
// process of its own, so that chmlib meeting a hostile file ends only this process.
//
//   lumiread-help-reader contents      the number of pages, the first page, the sitemap text
//   lumiread-help-reader page PATH     one object's bytes
//
// The help file comes open as descriptor 3; the reply goes to standard output (help_reply.h).
// Exit status 0 with a reply, 2 wrong usage, 3 the confinement could not be set up; a crash,
// a forbidden call or a limit ends it by a signal.
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ui/help/chm_file.h"
#include "ui/help/help_reply.h"
#include "ui/help/help_sandbox.h"

namespace lumiread {
namespace {

constexpr int kHelpFile = 3;
constexpr int kUsage = 2;
constexpr int kNoConfinement = 3;

bool WriteAll(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

int Serve(int argc, char** argv) {
  const std::string_view request = argc >= 2 ? argv[1] : "";
  const bool contents = request == "contents" && argc == 2;
  if (!contents && !(request == "page" && argc == 3)) return kUsage;
  if (!LimitHelpReader()) return kNoConfinement;
  HelpError error = HelpError::kDamaged;
  const std::unique_ptr<ChmFile> file = ChmFile::Open(kHelpFile, &error);
  if (!file) return WriteAll(EncodeHelpFailure(error)) ? 0 : 1;
  // chmlib holds the file open now: from here on nothing more can be opened.
  if (!ConfineHelpReader()) return kNoConfinement;
  if (contents) {
    HelpListing listing{file->page_count(), file->first_page(), {}};
    if (!file->sitemap().empty()) listing.sitemap_text = file->Read(file->sitemap()).value_or(std::string());
    return WriteAll(EncodeHelpListing(listing)) ? 0 : 1;
  }
  const std::optional<std::string> bytes = file->Read(argv[2], &error);
  if (!bytes) return WriteAll(EncodeHelpFailure(error)) ? 0 : 1;
  return WriteAll(std::string_view(&kHelpReplyOk, 1)) && WriteAll(*bytes) ? 0 : 1;
}

}  // namespace
}  // namespace lumiread

int main(int argc, char** argv) {
  // Without destructors and exit handlers: the leak checker of sanitizer builds would make
  // calls the filter forbids, and the process holds nothing worth closing.
  ::_exit(lumiread::Serve(argc, argv));
}
