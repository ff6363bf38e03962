/*
 * Runs a full-text query against an already mounted book from the command line. RunSearch mounts
 * the book, then Search loads the contents tree, waits for the search index kept in the cache
 * folder, runs the query and prints the hits. Hits come out as tab-separated lines or as one JSON
 * array. RunSearch releases the archive afterwards.
 */
#include "lumiread-book/search_command.h"

#include <iostream>
#include <nlohmann/json.hpp>

#include "app/book_stores.h"
#include "book/archive_book_source.h"
#include "book/content_tree.h"
#include "folders/folder_locations.h"
#include "lumiread-book/book_mount.h"
#include "lumiread-book/exit_codes.h"
#include "search/book_search.h"
#include "text/text_codec.h"
#include "vfs/book_archive.h"
#include "vfs/vfs_error.h"

namespace lumiread {
namespace {

// Returns the exit status. GetBookArchive is dereferenced without a check, so this runs only after
// MountBook has returned 0.
int Search(const std::string& query, size_t limit, bool json) {
  VfsArchive& archive = *GetBookArchive();
  ArchiveBookSource source(archive, GetBookInfo());
  ContentTree tree;
  if (!tree.Load(source, nullptr)) {
    std::cerr << "lumiread-book: the book has no contents file\n";
    // The exit status here is the numeric value of VfsError::kNotFound.
    return static_cast<int>(VfsError::kNotFound);
  }
  BookSearch search(archive, tree, GetBookInfo(), LocateCacheFolder());
  // A false return means no usable index was loaded or built; progress().error carries the reason.
  if (!search.WaitUntilReady()) {
    std::cerr << "lumiread-book: " << search.index_folder() << ": "
              << DescribeSearchError(search.progress().error) << "\n";
    return kNoIndex;
  }
  SearchError error = SearchError::kNone;
  std::vector<SearchHit> hits = search.Search(Utf8ToUtf16(query), limit, &error);
  // A stored index that failed is built again: the query is asked of the new one.
  if (error == SearchError::kRebuilding && search.WaitUntilReady()) {
    error = SearchError::kNone;
    hits = search.Search(Utf8ToUtf16(query), limit, &error);
  }
  if (error != SearchError::kNone) {
    std::cerr << "lumiread-book: " << query << ": " << DescribeSearchError(error) << "\n";
    // A query the index rejects is a usage error; every other search error counts as having no
    // index.
    return error == SearchError::kBadQuery ? kUsageError : kNoIndex;
  }
  // The array is filled only in JSON mode. With no hits, JSON mode prints "[]" and text mode
  // prints nothing; both exit with 0.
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

int RunSearch(const SearchOptions& options) {
  if (const int status = MountBook(options.book, options.key_hex); status != 0) return status;
  const int status = Search(options.query, options.limit, options.json);
  // Runs whatever status Search returned. It is skipped only when mounting failed, since nothing
  // was mounted then.
  ReleaseBookArchive();
  return status;
}

}  // namespace lumiread
