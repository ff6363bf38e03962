/*
 * Runs the book tool's two commands. RunMake resolves the archive key, reads and converts the
 * source folder into a BookImage, and stops if any finding is an error; otherwise it packs the
 * image and writes it atomically with ordinary file permissions. RunCheck reads either a source
 * folder or a packed book, adds what CheckBook finds, and prints every finding as text or JSON.
 * Both return the exit codes defined below.
 */
#include "book-maker/book_commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>

#include "book-maker/book_check.h"
#include "book-maker/book_image.h"
#include "platform/atomic_file.h"
#include "vfs/archive_key.h"

namespace lumiread {

namespace fs = std::filesystem;

namespace {

constexpr int kUsageError = 1;
constexpr int kNotArchive = 2;
constexpr int kBookErrors = 3;

// One line per finding: level, kind, path, then detail, for example "error missing-file
// book/a.htm: ...".
void PrintFindings(const std::vector<Finding>& findings, std::FILE* to) {
  for (const Finding& f : findings) {
    std::fprintf(to, "%s %s %s: %s\n", FindingLevelName(f.level), FindingKindName(f.kind), f.path.c_str(),
                 f.detail.c_str());
  }
}

// Every finding that is not an error counts as a warning, so 5 findings with 2 errors give "2
// errors, 3 warnings".
std::string Summary(const std::vector<Finding>& findings) {
  size_t errors = 0;
  for (const Finding& f : findings) errors += f.level == FindingLevel::kError;
  return std::to_string(errors) + " errors, " + std::to_string(findings.size() - errors) + " warnings";
}

// A line on standard error that rewrites itself when the percentage changes; nothing when standard
// error is not a terminal.
class Progress {
 public:
  explicit Progress(const char* what) : what_(what), terminal_(::isatty(STDERR_FILENO) != 0) {}
  void operator()(uint64_t done, uint64_t total) {
    // An empty total counts as finished; otherwise, for example, 3 of 7 done gives 42 percent by
    // integer division.
    const int percent = static_cast<int>(total == 0 ? 100 : done * 100 / total);
    // The line is repainted only when the percentage changes, so thousands of files do not cause
    // thousands of writes.
    if (!terminal_ || percent == last_) return;
    last_ = percent;
    std::fprintf(stderr, "\r%s: %3d%%", what_, percent);
    if (done == total) std::fputc('\n', stderr);
  }

 private:
  const char* what_;
  bool terminal_;
  int last_ = -1;
};

}  // namespace

int RunMake(const BookMakerOptions& options) {
  const std::optional<ArchiveKey> key = ResolveArchiveKey(options.key_hex);
  if (!key) {
    std::fprintf(stderr, "lumiread-book: the archive key must be 64 hexadecimal digits\n");
    return kUsageError;
  }
  BookImage image;
  std::vector<Finding> findings;
  Progress converting("converting");
  // options.out is passed as the file to leave out, so a book written inside its own source is not
  // packed into itself.
  const bool read = ReadSourceBook(options.source, &image, &findings, std::ref(converting), options.out);
  const BookNode* book = image.Find(u"book");
  // This is checked only when the source read without errors. When root/book exists below the
  // source, the finding names that root as the book's real top.
  if (read && (book == nullptr || !book->folder)) {
    std::error_code code;
    const bool nested = fs::is_directory(fs::path(options.source) / "root" / "book", code);
    findings.push_back(
        {FindingLevel::kError, FindingKind::kSource, options.source,
         nested ? "no book/ folder here: the book's root is " + (fs::path(options.source) / "root").string()
                : "no book/ folder: a book source holds book/info.txt and book/content.txt"});
  }
  PrintFindings(findings, stderr);
  // Any error, whether from reading or from the missing book/ check, stops before packing;
  // warnings alone do not.
  if (HasErrors(findings)) {
    std::fprintf(stderr, "lumiread-book: %s not made (%s)\n", options.out.c_str(), Summary(findings).c_str());
    return kBookErrors;
  }
  std::string archive, message;
  Progress packing("packing");
  // Counted here because the image is moved into PackBookImage below and cannot be read
  // afterwards.
  const size_t files = image.FileCount();
  if (!PackBookImage(std::move(image), *key, std::ref(packing), &archive, &message)) {
    std::fprintf(stderr, "lumiread-book: %s\n", message.c_str());
    return kUsageError;
  }
  // The whole book goes to a temporary file that is renamed over OUT: never a half-written book.
  if (!WriteFileAtomically(options.out, archive.data(), archive.size())) {
    std::fprintf(stderr, "lumiread-book: cannot write %s\n", options.out.c_str());
    return kUsageError;
  }
  // The temporary file was private to its writer; a book is for everyone who may read the folder.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::chmod(options.out.c_str(), 0666 & ~mask);
  std::printf("%s: %zu files, %zu bytes\n", options.out.c_str(), files, archive.size());
  return 0;
}

int RunCheck(const BookMakerOptions& options) {
  BookImage image;
  std::vector<Finding> findings;
  std::error_code code;
  // A folder is read as a source and needs no key; anything else is opened as a packed book.
  const bool is_source = fs::is_directory(options.source, code);
  if (is_source) {
    ReadSourceBook(options.source, &image, &findings);
  } else {
    const std::optional<ArchiveKey> key = ResolveArchiveKey(options.key_hex);
    if (!key) {
      std::fprintf(stderr, "lumiread-book: the archive key must be 64 hexadecimal digits\n");
      return kUsageError;
    }
    if (!ReadPackedBook(options.source, *key, &image, &findings)) {
      PrintFindings(findings, stderr);
      return kNotArchive;
    }
  }
  const std::vector<Finding> book =
      CheckBook(image, is_source ? std::string() : fs::absolute(options.source).parent_path().string());
  findings.insert(findings.end(), book.begin(), book.end());
  if (options.json) {
    nlohmann::json out = nlohmann::json::array();
    for (const Finding& f : findings) {
      out.push_back({{"level", FindingLevelName(f.level)},
                     {"kind", FindingKindName(f.kind)},
                     {"path", f.path},
                     {"detail", f.detail}});
    }
    // Indented by two; invalid UTF-8 in a path or detail is replaced rather than making dump
    // throw.
    std::cout << out.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
  } else {
    PrintFindings(findings, stdout);
    // The summary goes to standard error so standard output holds only the findings.
    std::fprintf(stderr, "%s: %s\n", options.source.c_str(), Summary(findings).c_str());
  }
  return HasErrors(findings) ? kBookErrors : 0;
}

}  // namespace lumiread
