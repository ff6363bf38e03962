/*
 * Reports a mounted book's CHM help file. RunHelp mounts the book with MountBook, ShowHelp opens
 * the help through an ArchiveBookSource, and the archive is released afterwards. ShowHelp prints
 * one page's raw bytes, a JSON summary with the contents tree, or the same summary as
 * tab-separated lines. ExitStatus turns a help error into an exit status that matches the archive
 * tools' codes.
 */
#include "lumiread-book/help_command.h"

#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>

#include "app/book_stores.h"
#include "book/archive_book_source.h"
#include "lumiread-book/book_mount.h"
#include "text/text_codec.h"
#include "ui/help/chm_help.h"
#include "vfs/book_archive.h"
#include "vfs/vfs_error.h"

namespace lumiread {
namespace {

// Not found, damaged and out of memory reuse the VfsError codes, too large gives 8 and no reader
// gives 10; any other value counts as damaged.
int ExitStatus(HelpError error) {
  switch (error) {
    case HelpError::kNotFound:
      return static_cast<int>(VfsError::kNotFound);
    case HelpError::kDamaged:
      return static_cast<int>(VfsError::kDamaged);
    case HelpError::kOutOfMemory:
      return static_cast<int>(VfsError::kNoMemory);
    case HelpError::kTooLarge:
      return 8;
    case HelpError::kNoReader:
      return 10;
  }
  return static_cast<int>(VfsError::kDamaged);
}

int Fail(const std::string& subject, HelpError error) {
  std::cerr << "lumiread-book: " << subject << ": " << DescribeHelpError(error) << "\n";
  return ExitStatus(error);
}

// Expects the book to be mounted already, since GetBookArchive's result is dereferenced without a
// check.
int ShowHelp(const HelpOptions& options) {
  ArchiveBookSource book(*GetBookArchive(), GetBookInfo());
  const std::string name = BookHelpFileName(book);
  // The subject in error messages names the help file, or "(none)" when the book names none.
  const std::string subject = "help file " + (name.empty() ? std::string("(none)") : name);
  HelpError error{};
  const std::unique_ptr<ChmHelp> help = OpenBookHelp(book, &error);
  if (!help) return Fail(subject, error);
  if (options.page) {
    // With a page given, only its bytes are written, unchanged, to standard output.
    const std::optional<std::string> bytes = help->Read(HelpObjectPath(*options.page), &error);
    if (!bytes) return Fail(subject + ", page " + *options.page, error);
    std::cout.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
    return 0;
  }
  if (options.json) {
    nlohmann::json contents = nlohmann::json::array();
    for (const HelpTopic& topic : help->contents()) {
      contents.push_back({{"depth", topic.depth}, {"title", Utf16ToUtf8(topic.name)}, {"page", topic.local}});
    }
    const nlohmann::json out = {{"file", name},
                                {"pages", help->page_count()},
                                {"default", help->DefaultPage()},
                                {"contents", contents}};
    // Pages are named as the help file names them: bytes that are not UTF-8 show as U+FFFD.
    std::cout << out.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    return 0;
  }
  std::cout << "file\t" << name << "\npages\t" << help->page_count() << "\ndefault\t" << help->DefaultPage()
            << "\n";
  for (const HelpTopic& topic : help->contents()) {
    std::cout << "topic\t" << topic.depth << "\t" << Utf16ToUtf8(topic.name) << "\t" << topic.local << "\n";
  }
  return 0;
}

}  // namespace

int RunHelp(const HelpOptions& options) {
  // A mount failure returns its status before ShowHelp, so there is no archive to release.
  if (const int status = MountBook(options.book, options.key_hex); status != 0) return status;
  const int status = ShowHelp(options);
  ReleaseBookArchive();
  return status;
}

}  // namespace lumiread
