#include "lumiread-book/search_command.h"

#include <iostream>
#include <nlohmann/json.hpp>

#include "app/book_stores.h"
#include "book/archive_book_source.h"
#include "book/content_tree.h"
#include "folders/folder_locations.h"
#include "search/book_search.h"
#include "text/text_codec.h"
#include "vfs/book_archive.h"
#include "vfs/vfs_error.h"

namespace lumiread {
namespace {

constexpr int kUsageError = 1;
constexpr int kNoIndex = 9;

int Search(const std::string& query, size_t limit, bool json) {
  VfsArchive& archive = *GetBookArchive();
  ArchiveBookSource source(archive, GetBookInfo());
  ContentTree tree;
  if (!tree.Load(source, nullptr)) {
    std::cerr << "lumiread-book: the book has no contents file\n";
    return static_cast<int>(VfsError::kNotFound);
  }
  BookSearch search(archive, tree, GetBookInfo(), LocateCacheFolder());
  if (!search.WaitUntilReady()) {
    std::cerr << "lumiread-book: " << search.index_folder() << ": "
              << DescribeSearchError(search.progress().error) << "\n";
    return kNoIndex;
  }
  SearchError error = SearchError::kNone;
  const std::vector<SearchHit> hits = search.Search(Utf8ToUtf16(query), limit, &error);
  if (error != SearchError::kNone) {
    std::cerr << "lumiread-book: " << query << ": " << DescribeSearchError(error) << "\n";
    return error == SearchError::kBadQuery ? kUsageError : kNoIndex;
  }
  nlohmann::json out = nlohmann::json::array();
  for (const SearchHit& hit : hits) {
    const std::string path = Utf16ToUtf8(hit.title_path);
    const std::string snippet = Utf16ToUtf8(hit.snippet);
    if (json) {
      out.push_back({{"path", path}, {"title", Utf16ToUtf8(hit.title)}, {"snippet", snippet}});
    } else {
      std::cout << path << "\t" << snippet << "\n";
    }
  }
  if (json) std::cout << out.dump(2) << "\n";
  return 0;
}

}  // namespace

SearchCommand::SearchCommand(CLI::App& app)
    : command_(app.add_subcommand("search",
                                  "the entries whose title or page holds every word of the query, "
                                  "best first (exit 9: no index could be had)")) {
  command_->add_option("BOOK", book_, "a .vfs file, the first file of a volume set, or a program file")
      ->required();
  command_->add_option("QUERY", query_, "words; letter case and word endings do not matter")->required();
  command_->add_option("--key", key_hex_,
                       "archive key as 64 hex digits (default: $LUMIREAD_ARCHIVE_KEY, else built in)");
  command_->add_option("--limit", limit_, "the most hits to print")->capture_default_str();
  command_->add_flag("--json", json_, "print a JSON list of {path, title, snippet}");
}

int SearchCommand::Run() const {
  SetBookArchivePath(book_);
  SetBookArchiveKeyHex(key_hex_);
  if (GetBookArchive() == nullptr) {
    std::cerr << "lumiread-book: " << book_ << ": cannot mount the book archive\n";
    return static_cast<int>(VfsError::kNotArchive);
  }
  const int status = Search(query_, limit_, json_);
  ReleaseBookArchive();
  return status;
}

}  // namespace lumiread
