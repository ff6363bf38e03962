// Full-text search. Indexing the sample book, and a generated book of 2,000 pages (40 chapters of
// 49 lessons, each a shared template filled with its own task of about 120 Russian words) in a
// process that only opens the book and indexes it: pages per second and peak memory. Queries of
// one to three words on the 2,000-page book: the 95th percentile. Opening that book again with its
// stored index: what the constructor adds to start-up, and the time until it is searchable.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/book_stores.h"
#include "book/archive_book_source.h"
#include "book/content_tree.h"
#include "lumiread-vfs/archive_writer.h"
#include "search/book_search.h"
#include "text/text_codec.h"
#include "vfs/archive.h"

namespace lumiread {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kChapters = 40;
constexpr int kLessonsPerChapter = 49;
constexpr int kPages = kChapters * (kLessonsPerChapter + 1);
constexpr int kWordsPerTask = 120;

std::string BookText(const std::u16string& lines) { return "\xFF\xFE" + EncodeUtf16Le(lines); }

// Stems made of Russian syllables, with noun endings, so that the stemmer has work to do.
class Words {
 public:
  Words() : random_(2024) {
    static constexpr std::u16string_view kSyllables[] = {u"ма",   u"ша", u"ка", u"ло", u"ри", u"ту", u"не",
                                                         u"во",   u"зе", u"пи", u"ду", u"ся", u"бо", u"гре",
                                                         u"стра", u"чи", u"фо", u"ле", u"мо", u"ски"};
    for (int i = 0; i < 3000; ++i) {
      std::u16string stem;
      for (int s = 0; s < 2 + i % 3; ++s) stem += kSyllables[random_() % std::size(kSyllables)];
      stems_.push_back(stem + u"к");
    }
  }
  std::u16string Next() {
    static constexpr std::u16string_view kEndings[] = {u"а", u"и", u"е", u"у", u"ой", u"ами", u"ах", u""};
    // A few words are common, most are rare, as in real text.
    const size_t stem = std::min<size_t>(
        stems_.size() - 1, static_cast<size_t>(std::exponential_distribution<>(0.004)(random_)));
    return stems_[stem] + std::u16string(kEndings[random_() % std::size(kEndings)]);
  }

 private:
  std::mt19937 random_;
  std::vector<std::u16string> stems_;
};

std::string WriteBenchBook(const std::string& path) {
  Words words;
  ArchiveWriter w;
  std::u16string contents;
  w.OpenFolder(u"book");
  w.OpenFolder(u"data");
  for (int c = 0; c < kChapters; ++c) {
    const std::u16string chapter = u"c" + Utf8ToUtf16(std::to_string(c));
    contents += u"0\tlesson\tГлава " + Utf8ToUtf16(std::to_string(c + 1)) + u" " + words.Next() + u"\t" +
                chapter + u"/\r\n";
    for (int l = 0; l <= kLessonsPerChapter; ++l) {
      const std::u16string folder = l == 0 ? chapter : chapter + u"l" + Utf8ToUtf16(std::to_string(l));
      if (l > 0)
        contents += u"1\tlesson\tУрок " + words.Next() + u" " + words.Next() + u"\t" + folder + u"/\r\n";
      std::u16string task = u"<h1>Задание</h1><p>";
      for (int i = 0; i < kWordsPerTask; ++i) task += words.Next() + (i % 12 == 11 ? u".</p><p>" : u" ");
      task += u"</p>";
      w.OpenFolder(folder);
      w.AddFile(u"task1.htm", Utf16ToCp1251(task));
      w.AddFile(u"pic.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
      w.CloseFolder();
    }
  }
  w.OpenFolder(u"common");
  w.OpenFolder(u"lesson");
  w.AddFile(u"data.htm",
            Utf16ToCp1251(u"<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                          u"charset=windows-1251\"><title>Урок</title><style>body { margin: 24px; "
                          u"font-family: Arial; } h1 { color: #C04000; }</style></head>"
                          u"<body bgcolor=<bgpage>><div class=\"task\"><task></div>"
                          u"<p><img src=\"<pic>\"></p><a href=\"go://prev/\">&larr; Назад</a> "
                          u"<a href=\"go://next/\">Дальше &rarr;</a></body></html>"));
  w.CloseFolder();
  w.CloseFolder();
  w.CloseFolder();  // data
  w.AddFile(u"info.txt", BookText(u"disktitle=Bench\r\n"));
  w.AddFile(u"content.txt", BookText(contents));
  w.OpenFolder(u"common");
  w.AddFile(u"lesson.txt",
            BookText(u"path=common/lesson/\r\nreplace=<task>=f(task*.htm)|<pic>=fn(pic*.svg)\r\n"));
  w.CloseFolder();
  w.CloseFolder();  // book
  std::string image, error;
  if (!w.Build(*ArchiveKey::BuiltIn(), {}, &image, &error) || !WriteArchiveImage(image, path, 0, &error))
    return error.empty() ? "cannot write the book" : error;
  return {};
}

struct OpenedBook {
  std::unique_ptr<VfsArchive> archive;
  SettingsStore info;
  ContentTree tree;
};

std::unique_ptr<OpenedBook> OpenBook(const std::string& path) {
  auto book = std::make_unique<OpenedBook>();
  book->archive = OpenBookArchive(path, *ArchiveKey::BuiltIn());
  if (book->archive == nullptr) return nullptr;
  LoadFromArchive(book->info, book->archive.get(), "/book/info.txt");
  ArchiveBookSource source(*book->archive, book->info);
  if (!book->tree.Load(source, nullptr)) return nullptr;
  return book;
}

// The generated book in a folder of its own, made once for the program.
struct Fixture {
  Fixture() {
    char pattern[] = "/tmp/lumiread-search-bench-XXXXXX";
    folder = ::mkdtemp(pattern) != nullptr ? std::string(pattern) + "/" : std::string();
    error = folder.empty() ? "no temporary folder" : WriteBenchBook(folder + "book.vfs");
  }
  ~Fixture() {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  std::string folder;
  std::string error;
};

Fixture& GetFixture() {
  static Fixture fixture;
  return fixture;
}

// Indexing in a child process that only opens the book and indexes it, so that its peak resident
// memory is the indexing's own.
void BM_IndexBook(benchmark::State& state) {
  Fixture& fixture = GetFixture();
  if (!fixture.error.empty()) return state.SkipWithError(fixture.error.c_str());
  double seconds = 0;
  // The indexing process's own processor time: the rate on a machine other builds share.
  double cpu_seconds = 0;
  long peak_kib = 0;
  for (auto _ : state) {
    const std::string cache = fixture.folder + "cache-index/";
    std::error_code ec;
    fs::remove_all(cache, ec);
    const Clock::time_point start = Clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
      auto book = OpenBook(fixture.folder + "book.vfs");
      const bool ready =
          book != nullptr && BookSearch(*book->archive, book->tree, book->info, cache).WaitUntilReady();
      ::_exit(ready ? 0 : 1);
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
    peak_kib = std::max(peak_kib, usage.ru_maxrss);
    cpu_seconds += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return state.SkipWithError("indexing failed");
  }
  state.counters["pages_per_s"] =
      static_cast<double>(kPages) * static_cast<double>(state.iterations()) / seconds;
  state.counters["pages_per_cpu_s"] =
      static_cast<double>(kPages) * static_cast<double>(state.iterations()) / cpu_seconds;
  state.counters["peak_MiB"] = static_cast<double>(peak_kib) / 1024.0;
}
BENCHMARK(BM_IndexBook)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Indexing the sample book the build makes, in this process: the titles and pages of a real book
// with shared templates, fragments and movie pages.
void BM_IndexSampleBook(benchmark::State& state) {
  Fixture& fixture = GetFixture();
  auto book = OpenBook(SAMPLE_BOOK);
  if (book == nullptr) return state.SkipWithError("no sample book");
  double seconds = 0;
  for (auto _ : state) {
    const std::string cache = fixture.folder + "cache-sample/";
    std::error_code ec;
    fs::remove_all(cache, ec);
    const Clock::time_point start = Clock::now();
    if (!BookSearch(*book->archive, book->tree, book->info, cache).WaitUntilReady())
      return state.SkipWithError("indexing failed");
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
  }
  state.counters["pages_per_s"] =
      static_cast<double>(book->tree.nodes().size()) * static_cast<double>(state.iterations()) / seconds;
}
BENCHMARK(BM_IndexSampleBook)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// Single queries against the finished index: the 95th percentile over 500 queries of one, two
// or three words in changing forms.
void BM_Query(benchmark::State& state) {
  Fixture& fixture = GetFixture();
  if (!fixture.error.empty()) return state.SkipWithError(fixture.error.c_str());
  auto book = OpenBook(fixture.folder + "book.vfs");
  BookSearch search(*book->archive, book->tree, book->info, fixture.folder + "cache-query/");
  if (!search.WaitUntilReady()) return state.SkipWithError("indexing failed");
  Words words;
  std::vector<std::u16string> queries;
  for (int i = 0; i < 500; ++i) {
    std::u16string query = words.Next();
    for (int extra = 0; extra < i % 3; ++extra) query += u" " + words.Next();
    queries.push_back(query);
  }
  std::vector<double> times;
  size_t hits = 0;
  for (auto _ : state) {
    for (const std::u16string& query : queries) {
      const Clock::time_point start = Clock::now();
      hits += search.Search(query).size();
      times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
  }
  std::sort(times.begin(), times.end());
  state.counters["p50_ms"] = times[times.size() / 2];
  state.counters["p95_ms"] = times[times.size() * 95 / 100];
  state.counters["max_ms"] = times.back();
  state.counters["hits_per_query"] = static_cast<double>(hits) / static_cast<double>(times.size());
}
BENCHMARK(BM_Query)->Unit(benchmark::kMillisecond)->Iterations(3);

// Opening the book when its index is stored: what the constructor adds to start-up (the
// digest, the entries copied, the thread started), and the time until the index is checked
// and searchable, which runs beside start-up.
void BM_OpenWithStoredIndex(benchmark::State& state) {
  Fixture& fixture = GetFixture();
  if (!fixture.error.empty()) return state.SkipWithError(fixture.error.c_str());
  auto book = OpenBook(fixture.folder + "book.vfs");
  const std::string cache = fixture.folder + "cache-open/";
  if (!BookSearch(*book->archive, book->tree, book->info, cache).WaitUntilReady())
    return state.SkipWithError("indexing failed");
  double construct_ms = 0;
  double ready_ms = 0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    BookSearch search(*book->archive, book->tree, book->info, cache);
    construct_ms += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (!search.WaitUntilReady() || !search.progress().reused)
      return state.SkipWithError("the index was not reused");
    ready_ms += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  }
  state.counters["constructor_ms"] = construct_ms / static_cast<double>(state.iterations());
  state.counters["ready_ms"] = ready_ms / static_cast<double>(state.iterations());
}
BENCHMARK(BM_OpenWithStoredIndex)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

}  // namespace
}  // namespace lumiread

BENCHMARK_MAIN();
