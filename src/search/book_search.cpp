#include "search/book_search.h"

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xapian.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <new>

#include "crypto/digest.h"
#include "folders/file_tree.h"
#include "folders/folder_locations.h"
#include "folders/whole_file.h"
#include "platform/atomic_file.h"
#include "search/archive_digest.h"
#include "text/text_codec.h"

namespace lumiread {
namespace {

// Changes whenever the documents or terms change meaning; an index of another format is rebuilt.
constexpr char kFormat[] = "lumiread-search 2";
constexpr char kCheckName[] = "lumiread.check";
constexpr Xapian::valueno kTitlePathSlot = 0;
constexpr Xapian::valueno kTitleSlot = 1;
// A title word counts as much as this many words of the page, so that an entry named for the
// words comes first.
constexpr Xapian::termcount kTitleWeight = 5;
// Pages are committed, and so become searchable, in groups; the writer's memory stays bounded.
constexpr size_t kCommitEvery = 200;
constexpr size_t kReportEvery = 50;
// A page is text a person wrote: beyond this many characters it is indexed no further.
constexpr size_t kIndexedTextLimit = size_t{1} << 20;
// The page text kept for snippets.
constexpr size_t kStoredTextLimit = 32 * 1024;
constexpr size_t kSnippetLength = 160;
// Markers around the words the snippet maker found: control characters no stored text holds.
constexpr char kHighlightStart[] = "\x02";
constexpr char kHighlightEnd[] = "\x03";
// A build folder left by a run that ended during its build is removed once this old.
constexpr time_t kStaleBuildSeconds = 24 * 60 * 60;

// The form words are indexed and searched in: "ё" is written "е" in most books and queries.
std::string IndexForm(std::u16string_view text) {
  std::u16string folded(text.substr(0, std::min(text.size(), kIndexedTextLimit)));
  for (char16_t& c : folded) {
    if (c == u'ё') c = u'е';
    if (c == u'Ё') c = u'Е';
  }
  return Utf16ToUtf8(folded);
}

// The text kept for snippets: control characters become blanks, so that none is taken for a
// highlight marker; cut at a character boundary.
std::string StoredForm(std::u16string_view text) {
  std::u16string kept(text.substr(0, std::min(text.size(), kStoredTextLimit)));
  if (!kept.empty() && kept.back() >= 0xD800 && kept.back() <= 0xDBFF) kept.pop_back();
  for (char16_t& c : kept) {
    if (c < 0x20) c = u' ';
  }
  return Utf16ToUtf8(kept);
}

std::string HexOf(const uint8_t* bytes, size_t size) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (size_t i = 0; i < size; ++i) (hex += kHex[bytes[i] >> 4]) += kHex[bytes[i] & 15];
  return hex;
}

// The regular files of a folder, sorted; empty when it cannot be read.
std::vector<std::string> ListFiles(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = ::readdir(dir)) {
    struct stat info {};
    const std::string name = entry->d_name;
    if (::lstat((folder + name).c_str(), &info) == 0 && S_ISREG(info.st_mode)) names.push_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

// SHA-256 over every file of the index folder but the check file: name, size and content.
// Empty when a file cannot be read.
std::string FolderCheck(const std::string& folder) {
  alignas(std::max_align_t) std::array<uint8_t, 512> context{};
  kSha256.init(context.data(), 0);
  for (const std::string& name : ListFiles(folder)) {
    if (name == kCheckName) continue;
    const FileBuffer file = ReadWholeFile(folder + name);
    if (!file) return {};
    const uint64_t size = file.size();
    kSha256.update(context.data(), reinterpret_cast<const uint8_t*>(name.c_str()), name.size() + 1);
    kSha256.update(context.data(), reinterpret_cast<const uint8_t*>(&size), sizeof size);
    kSha256.update(context.data(), file.data(), file.size());
  }
  uint8_t digest[32];
  kSha256.final(context.data(), digest);
  return HexOf(digest, sizeof digest);
}

// The table files of an index folder, one name a line. Xapian takes a table whose file is
// missing for an empty one: the index records its tables, so that one lost is found.
std::string TableNames(const std::string& folder) {
  std::string names;
  for (const std::string& name : ListFiles(folder)) {
    if (name.ends_with(".glass")) names += name + '\n';
  }
  return names;
}

// Removes build folders of this book that a run left behind when it ended mid-build.
void RemoveStaleBuilds(const std::string& search_folder, const std::string& digest) {
  DIR* dir = ::opendir(search_folder.c_str());
  if (dir == nullptr) return;
  std::vector<std::string> stale;
  const std::string prefix = digest + ".build-";
  while (const dirent* entry = ::readdir(dir)) {
    struct stat info {};
    const std::string name = entry->d_name;
    if (name.starts_with(prefix) && ::lstat((search_folder + name).c_str(), &info) == 0 &&
        std::time(nullptr) - info.st_mtime > kStaleBuildSeconds) {
      stale.push_back(name);
    }
  }
  ::closedir(dir);
  for (const std::string& name : stale) DeleteTree(search_folder + name);
}

std::string WithoutSlash(const std::string& folder) { return folder.substr(0, folder.size() - 1); }

// The snippet maker writes HTML: its text back as the page shows it.
std::string UnescapeSnippet(std::string_view html) {
  static constexpr std::array<std::pair<std::string_view, char>, 5> kEscapes = {
      {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}}};
  std::string text;
  for (size_t i = 0; i < html.size(); ++i) {
    const auto escape = std::find_if(kEscapes.begin(), kEscapes.end(),
                                     [&](const auto& e) { return html.substr(i).starts_with(e.first); });
    if (html[i] == '&' && escape != kEscapes.end()) {
      text += escape->second;
      i += escape->first.size() - 1;
    } else {
      text += html[i];
    }
  }
  return text;
}

// Fills the hit's snippet from the snippet maker's output, and its words with the words the
// maker marked, each once, in the order they appear.
void TakeSnippet(const std::string& marked, SearchHit& hit) {
  std::string plain;
  size_t pos = 0;
  while (pos < marked.size()) {
    const size_t start = marked.find(kHighlightStart, pos);
    if (start == std::string::npos) break;
    const size_t end = marked.find(kHighlightEnd, start + 1);
    if (end == std::string::npos) break;
    plain.append(marked, pos, start - pos);
    const std::string word = UnescapeSnippet(std::string_view(marked).substr(start + 1, end - start - 1));
    plain += word;
    const std::u16string word16 = Utf8ToUtf16(word);
    if (!word16.empty() && std::find(hit.words.begin(), hit.words.end(), word16) == hit.words.end())
      hit.words.push_back(word16);
    pos = end + 1;
  }
  plain.append(marked, pos, std::string::npos);
  hit.snippet = Utf8ToUtf16(UnescapeSnippet(plain));
}

// The query's own words, for a hit whose snippet marks none.
std::vector<std::u16string> QueryWords(std::u16string_view query) {
  std::vector<std::u16string> words;
  std::u16string word;
  auto flush = [&] {
    if (!word.empty() && std::find(words.begin(), words.end(), word) == words.end()) words.push_back(word);
    word.clear();
  };
  for (char16_t c : query) {
    // Digits, Latin letters and Cyrillic (with the apostrophe of Ukrainian words): what books and
    // their readers write.
    const bool letter = (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
                        (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) || (c >= 0x400 && c <= 0x52F) ||
                        c == u'\'' || c == 0x2019;
    if (letter) {
      word += c;
    } else {
      flush();
    }
  }
  flush();
  return words;
}

}  // namespace

const char* DescribeSearchError(SearchError error) {
  switch (error) {
    case SearchError::kNone:
      return "no error";
    case SearchError::kDamaged:
      return "damaged data";
    case SearchError::kTooLarge:
      return "page too large";
    case SearchError::kNoMemory:
      return "out of memory";
    case SearchError::kCannotWrite:
      return "cannot write the search index";
    case SearchError::kBadQuery:
      return "no words to search for";
    case SearchError::kRebuilding:
      return "the search index failed and is being built again";
  }
  return "unknown error";
}

struct BookSearch::Index {
  Xapian::Database database;
};

BookSearch::BookSearch(VfsArchive& archive, const ContentTree& tree, const SettingsStore& book_info,
                       const std::string& cache_folder, ProgressCallback progress)
    : archive_(archive),
      pages_(ListBookPages(tree)),
      digest_(ArchiveContentDigest(archive)),
      search_folder_(cache_folder + "search/"),
      index_folder_(search_folder_ + digest_ + "/"),
      callback_(std::move(progress)),
      stem_(book_info.GetString(u"language") != u"ua") {
  // The worker reads its own copy: the window's store is not locked against it.
  book_info_.Parse(book_info.ToText());
  progress_.pages_total = pages_.size();
  worker_ = std::thread([this] { Run(); });
}

BookSearch::~BookSearch() {
  {
    std::lock_guard lock(lock_);
    stop_ = true;
  }
  changed_.notify_all();
  worker_.join();
}

IndexProgress BookSearch::progress() const {
  std::lock_guard lock(lock_);
  return progress_;
}

bool BookSearch::WaitUntilReady() {
  std::unique_lock lock(lock_);
  changed_.wait(lock, [this] {
    return progress_.stage == IndexProgress::Stage::kReady ||
           progress_.stage == IndexProgress::Stage::kFailed;
  });
  return progress_.stage == IndexProgress::Stage::kReady;
}

void BookSearch::Report(const IndexProgress& progress) {
  // The callback runs first, so that a caller that waited for the end has seen every report.
  if (callback_) callback_(progress);
  {
    std::lock_guard lock(lock_);
    progress_ = progress;
  }
  changed_.notify_all();
}

void BookSearch::Run() {
  auto index = [this](bool stored) {
    try {
      if (!stored || !OpenStored()) Build();
    } catch (const std::bad_alloc&) {
      IndexProgress failed = progress();
      failed.stage = IndexProgress::Stage::kFailed;
      failed.error = SearchError::kNoMemory;
      Report(failed);
    }
  };
  index(true);
  // An index that fails while it is searched is built again, once (SetAside).
  {
    std::unique_lock lock(lock_);
    changed_.wait(lock, [this] { return stop_ || rebuild_; });
    if (stop_) return;
  }
  index(false);
}

SearchError BookSearch::SetAside() {
  std::lock_guard lock(lock_);
  // The rebuilt index failed too: the cache folder cannot keep one.
  if (rebuild_) return SearchError::kDamaged;
  rebuild_ = true;
  index_.reset();
  // No later run takes it either, should this one end before the new index is in place.
  ::unlink((index_folder_ + kCheckName).c_str());
  progress_ = IndexProgress{.pages_total = pages_.size()};
  changed_.notify_all();
  return SearchError::kRebuilding;
}

bool BookSearch::OpenStored() {
  const FileBuffer check = ReadWholeFile(index_folder_ + kCheckName);
  if (!check) return false;
  const std::string stored(check.view());
  try {
    // The check file finds files changed since they were written; Xapian's own check of every
    // table finds damage that came with them (or a check file written again over it).
    if (stored != FolderCheck(index_folder_) || Xapian::Database::check(index_folder_) != 0) return false;
    Xapian::Database database(index_folder_);
    if (database.get_metadata("format") != kFormat || database.get_metadata("book") != digest_ ||
        database.get_metadata("tables") != TableNames(index_folder_) ||
        database.get_doccount() != pages_.size()) {
      return false;
    }
    std::lock_guard lock(lock_);
    index_ = std::make_unique<Index>(Index{std::move(database)});
  } catch (const Xapian::Error&) {
    return false;
  }
  IndexProgress ready;
  ready.stage = IndexProgress::Stage::kReady;
  ready.pages_done = ready.pages_total = pages_.size();
  ready.reused = true;
  Report(ready);
  return true;
}

void BookSearch::Build() {
  IndexProgress progress;
  progress.pages_total = pages_.size();
  auto fail = [&](SearchError error) {
    progress.stage = IndexProgress::Stage::kFailed;
    progress.error = error;
    Report(progress);
  };
  MakeFolders(search_folder_, 0700);
  RemoveStaleBuilds(search_folder_, digest_);
  std::string build_folder = search_folder_ + digest_ + ".build-XXXXXX";
  if (::mkdtemp(build_folder.data()) == nullptr) return fail(SearchError::kCannotWrite);
  build_folder += '/';
  auto stopped = [this] {
    std::lock_guard lock(lock_);
    return stop_;
  };
  try {
    // The index is a cache: a crash before it is moved into place leaves a build folder, one
    // after leaves files the check file no longer matches. Neither is used, so nothing is synced.
    Xapian::WritableDatabase writer(
        build_folder, Xapian::DB_CREATE_OR_OVERWRITE | Xapian::DB_NO_SYNC | Xapian::DB_BACKEND_GLASS);
    Xapian::TermGenerator terms;
    if (stem_) terms.set_stemmer(Xapian::Stem("russian"));
    // Stems only, also of capitalised words; the "Z" marks them as stems for the snippet maker.
    terms.set_stemming_strategy(stem_ ? Xapian::TermGenerator::STEM_ALL_Z : Xapian::TermGenerator::STEM_NONE);
    auto make_document = [&](const BookPage& page, std::u16string_view text) {
      Xapian::Document document;
      terms.set_document(document);
      terms.index_text_without_positions(IndexForm(page.title), kTitleWeight);
      if (!text.empty()) terms.index_text_without_positions(IndexForm(text));
      document.add_value(kTitlePathSlot, Utf16ToUtf8(page.title_path));
      document.add_value(kTitleSlot, Utf16ToUtf8(page.title));
      document.set_data(StoredForm(text));
      return document;
    };
    auto publish = [&] {
      writer.commit();
      std::lock_guard lock(lock_);
      if (index_ == nullptr) {
        index_ = std::make_unique<Index>(Index{Xapian::Database(build_folder)});
      } else {
        index_->database.reopen();
      }
    };

    progress.stage = IndexProgress::Stage::kTitles;
    Report(progress);
    for (const BookPage& page : pages_) writer.replace_document(page.index + 1, make_document(page, {}));
    publish();
    progress.stage = IndexProgress::Stage::kPages;
    Report(progress);
    for (const BookPage& page : pages_) {
      if (stopped()) break;
      // A page that cannot be built keeps its title: the reader still finds the entry.
      const std::u16string text = ReadPageText(archive_, book_info_, page);
      if (!text.empty()) writer.replace_document(page.index + 1, make_document(page, text));
      ++progress.pages_done;
      if (progress.pages_done % kCommitEvery == 0) publish();
      if (progress.pages_done % kReportEvery == 0 && progress.pages_done != pages_.size()) Report(progress);
    }
    if (stopped()) {
      writer.close();
      std::lock_guard lock(lock_);
      index_.reset();
    } else {
      writer.set_metadata("format", kFormat);
      writer.set_metadata("book", digest_);
      writer.commit();
      // Written last: the tables are all there once the documents are committed.
      writer.set_metadata("tables", TableNames(build_folder));
      writer.commit();
      writer.close();
    }
  } catch (const Xapian::Error&) {
    {
      std::lock_guard lock(lock_);
      index_.reset();
    }
    DeleteTree(WithoutSlash(build_folder));
    return fail(SearchError::kCannotWrite);
  }
  if (stopped()) {
    DeleteTree(WithoutSlash(build_folder));
    return;
  }
  const std::string check = FolderCheck(build_folder);
  std::string place = build_folder;
  if (!check.empty() && WriteFileAtomically(build_folder + kCheckName, check.data(), check.size())) {
    // Whatever held the place was found wanting (or another run just put the same index there).
    DeleteTree(WithoutSlash(index_folder_));
    if (::rename(WithoutSlash(build_folder).c_str(), WithoutSlash(index_folder_).c_str()) == 0)
      place = index_folder_;
  }
  try {
    std::lock_guard lock(lock_);
    // Searching goes on in the build folder when the move failed; a later run rebuilds.
    index_ = std::make_unique<Index>(Index{Xapian::Database(place)});
  } catch (const Xapian::Error&) {
    return fail(SearchError::kCannotWrite);
  }
  progress.stage = IndexProgress::Stage::kReady;
  Report(progress);
}

std::vector<SearchHit> BookSearch::Search(std::u16string_view query, size_t limit, SearchError* error) {
  auto failed = [&](SearchError why) {
    if (error != nullptr) *error = why;
    return std::vector<SearchHit>();
  };
  Xapian::Stem stemmer = stem_ ? Xapian::Stem("russian") : Xapian::Stem();
  Xapian::QueryParser parser;
  parser.set_stemmer(stemmer);
  parser.set_stemming_strategy(stem_ ? Xapian::QueryParser::STEM_ALL_Z : Xapian::QueryParser::STEM_NONE);
  parser.set_default_op(Xapian::Query::OP_AND);
  std::vector<SearchHit> hits;
  try {
    const Xapian::Query parsed = parser.parse_query(IndexForm(query), Xapian::QueryParser::FLAG_LOVEHATE);
    if (parsed.empty()) return failed(SearchError::kBadQuery);
    std::lock_guard lock(lock_);
    if (index_ == nullptr || limit == 0) return hits;
    Xapian::Enquire enquire(index_->database);
    enquire.set_query(parsed);
    Xapian::MSet matches;
    try {
      matches = enquire.get_mset(0, static_cast<Xapian::doccount>(limit));
    } catch (const Xapian::DatabaseModifiedError&) {
      index_->database.reopen();
      matches = enquire.get_mset(0, static_cast<Xapian::doccount>(limit));
    }
    for (auto match = matches.begin(); match != matches.end(); ++match) {
      const Xapian::Document document = match.get_document();
      SearchHit hit;
      hit.entry_index = static_cast<int32_t>(*match - 1);
      hit.title_path = Utf8ToUtf16(document.get_value(kTitlePathSlot));
      hit.title = Utf8ToUtf16(document.get_value(kTitleSlot));
      TakeSnippet(
          matches.snippet(document.get_data(), kSnippetLength, stemmer,
                          Xapian::MSet::SNIPPET_BACKGROUND_MODEL, kHighlightStart, kHighlightEnd, "…"),
          hit);
      if (hit.words.empty()) hit.words = QueryWords(query);
      hits.push_back(std::move(hit));
    }
  } catch (const Xapian::QueryParserError&) {
    return failed(SearchError::kBadQuery);
  } catch (const Xapian::Error&) {
    // Any failure of the index itself: it is set aside and built again.
    return failed(SetAside());
  } catch (const std::bad_alloc&) {
    return failed(SearchError::kNoMemory);
  }
  return hits;
}

}  // namespace lumiread
