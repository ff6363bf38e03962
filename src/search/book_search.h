// Full-text search of one book: an index of every contents title and of the text every page
// shows, stored per book in the user's cache folder under the book's content digest and
// reused by the next run. It is built in the background; titles are searchable first, pages
// as they are indexed. A stored index is used only when its check file, its own records and
// Xapian's check of its tables pass; anything else (damaged, another book, another format, half
// written) is rebuilt, and so is a stored index that fails while it is searched.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/settings_store.h"
#include "book/content_tree.h"
#include "search/book_pages.h"
#include "search/search_error.h"

namespace lumiread {

class VfsArchive;

struct SearchHit {
  int32_t entry_index = 0;            // ContentTree::nodes()[entry_index]
  std::u16string title_path;          // "/Chapter/Lesson"
  std::u16string title;               // the entry's own title
  std::u16string snippet;             // a short passage of the page around the words found; may be empty
  std::vector<std::u16string> words;  // the words found, as the page spells them: what to highlight
};

struct IndexProgress {
  enum class Stage : uint8_t {
    kChecking,  // looking at the stored index; nothing is searchable yet
    kTitles,    // indexing the titles
    kPages,     // titles searchable; pages_done of pages_total page texts indexed
    kReady,     // everything searchable
    kFailed,    // no index could be had (error says why); searching finds nothing
  };
  Stage stage = Stage::kChecking;
  size_t pages_done = 0;
  size_t pages_total = 0;
  bool reused = false;  // the stored index was taken as it was
  SearchError error = SearchError::kNone;
};

class BookSearch {
 public:
  // Called on the indexing thread whenever the progress changes, never with a lock held (a
  // window hands it over to its own thread); progress() and WaitUntilReady see the change once
  // it has returned.
  using ProgressCallback = std::function<void(const IndexProgress&)>;

  // Copies the entries of tree and the settings of book_info, works out the book's digest and
  // starts the background work: the index kept under cache_folder + "search/" is checked and
  // used, or built again beside it and moved into place. archive must stay mounted until the
  // object is destroyed. Book setting "language" "ua" indexes plain words (there is no
  // Ukrainian stemmer); every other book is stemmed as Russian.
  BookSearch(VfsArchive& archive, const ContentTree& tree, const SettingsStore& book_info,
             const std::string& cache_folder, ProgressCallback progress = {});
  // Stops indexing; a half-built index is thrown away.
  ~BookSearch();
  BookSearch(const BookSearch&) = delete;
  BookSearch& operator=(const BookSearch&) = delete;

  // The best hits first, at most limit, over what is indexed so far. Words are matched by
  // their stems, letter case and "ё" against "е" ignored; every word must occur. Empty for a
  // query without words (kBadQuery) and while nothing is indexed yet. When the index fails
  // (a file of it damaged after it was checked), it is set aside and built again in the
  // background, once: empty with kRebuilding, and the progress starts again; a rebuilt index
  // that fails too gives kDamaged.
  std::vector<SearchHit> Search(std::u16string_view query, size_t limit = 50, SearchError* error = nullptr);

  IndexProgress progress() const;
  // Blocks until the index is ready or has failed; true when ready.
  bool WaitUntilReady();
  // Where the finished index lives: cache_folder + "search/" + digest + "/".
  const std::string& index_folder() const { return index_folder_; }

 private:
  struct Index;
  void Run();
  bool OpenStored();
  void Build();
  SearchError SetAside();
  void Report(const IndexProgress& progress);

  VfsArchive& archive_;
  std::vector<BookPage> pages_;
  SettingsStore book_info_;
  std::string digest_;
  std::string search_folder_;
  std::string index_folder_;
  ProgressCallback callback_;
  bool stem_ = true;

  mutable std::mutex lock_;
  std::condition_variable changed_;
  IndexProgress progress_;
  std::unique_ptr<Index> index_;  // the searchable database; guarded by lock_
  bool stop_ = false;             // guarded by lock_
  bool rebuild_ = false;          // Search found the index failing; guarded by lock_
  std::thread worker_;
};

}  // namespace lumiread
