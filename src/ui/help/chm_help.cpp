/*
 * Opens a book's help file by path, by descriptor or from bytes copied into an in-memory file. It
 * checks the file's structure here, and leaves every chmlib read to a separate reader process.
 * OpenDescriptor asks that reader once for the listing, then parses the sitemap text into contents
 * in this process. Read asks again for each page. The book functions find the help file under
 * /help/ in the book by its "help-file" setting.
 */
#include "ui/help/chm_help.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "app/settings_store.h"
#include "book/book_source.h"
#include "text/text_codec.h"
#include "ui/help/chm_check.h"
#include "ui/help/help_reader_process.h"
#include "ui/help/help_reply.h"

namespace lumiread {
namespace {

// The longest object path chmlib resolves.
constexpr size_t kMaxObjectPath = 512;

// The reader's reply to a request; nullopt with the reason when there is none, or it says why not.
std::optional<std::string> Ask(int fd, const std::vector<std::string>& request, HelpError* error) {
  // The raw output carries a status byte first, and DecodeHelpReply turns a failure status into
  // *error. The byte is then erased, so only the payload is returned.
  std::optional<std::string> reply = RunHelpReader(HelpReaderPath(), request, fd, error);
  if (!reply) return std::nullopt;
  if (!DecodeHelpReply(*reply, error)) return std::nullopt;
  reply->erase(0, 1);
  return reply;
}

}  // namespace

std::unique_ptr<ChmHelp> ChmHelp::Open(const std::string& path, HelpError* error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // Only ENOMEM counts as memory; any other open failure is reported as not found.
    SetError(error, errno == ENOMEM ? HelpError::kOutOfMemory : HelpError::kNotFound);
    return nullptr;
  }
  return OpenDescriptor(fd, error);
}

std::unique_ptr<ChmHelp> ChmHelp::OpenBytes(std::string_view bytes, HelpError* error) {
  // The reader gets a descriptor, not a path, so the bytes go to a memfd and need no file on disk.
  const int fd = ::memfd_create("help.chm", MFD_CLOEXEC);
  if (fd < 0) {
    SetError(error, HelpError::kOutOfMemory);
    return nullptr;
  }
  for (std::string_view left = bytes; !left.empty();) {
    const ssize_t n = ::write(fd, left.data(), left.size());
    // Partial writes loop. A zero or failed write closes the memfd, since nothing owns it yet.
    if (n <= 0) {
      ::close(fd);
      SetError(error, HelpError::kOutOfMemory);
      return nullptr;
    }
    left.remove_prefix(static_cast<size_t>(n));
  }
  return OpenDescriptor(fd, error);
}

std::unique_ptr<ChmHelp> ChmHelp::OpenDescriptor(int fd, HelpError* error) {
  // Once the object exists its destructor closes fd, so every later failure return releases the
  // descriptor. Only a failed allocation closes it here by hand.
  std::unique_ptr<ChmHelp> help(new (std::nothrow) ChmHelp(fd));
  if (!help) {
    ::close(fd);
    SetError(error, HelpError::kOutOfMemory);
    return nullptr;
  }
  // The common hostile shapes are refused before any process starts.
  if (!ChmStructureIsSound(fd)) {
    SetError(error, HelpError::kDamaged);
    return nullptr;
  }
  // One reader process answers the listing request: page count, first page and sitemap text.
  const std::optional<std::string> payload = Ask(fd, {"contents"}, error);
  if (!payload) return nullptr;
  std::optional<HelpListing> listing = DecodeHelpListing(*payload);
  if (!listing) {
    SetError(error, HelpError::kDamaged);
    return nullptr;
  }
  help->contents_ = ParseSitemap(listing->sitemap_text);
  help->page_count_ = listing->page_count;
  help->first_page_ = std::move(listing->first_page);
  return help;
}

ChmHelp::~ChmHelp() { ::close(fd_); }

std::optional<std::string> ChmHelp::Read(std::string_view path, HelpError* error) const {
  std::string object(path);
  if (object.empty() || object.front() != '/') object.insert(object.begin(), '/');
  // A name chmlib could not hold, or one a command line cannot carry, names no object.
  if (object.size() > kMaxObjectPath || object.find('\0') != std::string::npos) {
    SetError(error, HelpError::kNotFound);
    return std::nullopt;
  }
  std::optional<std::string> bytes = Ask(fd_, {"page", object}, error);
  // The reader reports kTooLarge itself for larger objects, so a reply longer than kMaxHelpObject
  // is treated as damage.
  if (bytes && bytes->size() > kMaxHelpObject) {
    SetError(error, HelpError::kDamaged);
    return std::nullopt;
  }
  return bytes;
}

std::string ChmHelp::DefaultPage() const {
  for (const HelpTopic& topic : contents_) {
    // Topics without a page, such as bare headings with an empty local, are skipped.
    if (!topic.local.empty()) return HelpObjectPath(topic.local);
  }
  return first_page_;
}

std::string BookHelpFileName(BookSource& book) {
  // A book with no "help-file" setting uses "ru.chm".
  return HelpFileName(book.BookInfo().GetString(u"help-file", u"ru.chm"));
}

namespace {

FileBuffer ReadBookHelpFile(BookSource& book) {
  const std::string name = BookHelpFileName(book);
  // An empty name yields an empty FileBuffer, which tests false, so BookHasHelpFile is false and
  // OpenBookHelp reports kNotFound.
  return name.empty() ? FileBuffer() : book.ReadFile(u"/help/" + Utf8ToUtf16(name));
}

}  // namespace

// The whole file is read only to learn whether it exists.
bool BookHasHelpFile(BookSource& book) { return static_cast<bool>(ReadBookHelpFile(book)); }

std::unique_ptr<ChmHelp> OpenBookHelp(BookSource& book, HelpError* error) {
  const FileBuffer bytes = ReadBookHelpFile(book);
  if (!bytes) {
    SetError(error, HelpError::kNotFound);
    return nullptr;
  }
  // OpenBytes copies these bytes into its memfd, so bytes need not outlive the call.
  return ChmHelp::OpenBytes(bytes.view(), error);
}

}  // namespace lumiread
