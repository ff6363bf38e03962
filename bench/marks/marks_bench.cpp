// Loading a marks file into a book's marks: the merge alone, and the file's bytes read and merged
// as the window does it. Marks are passages and bookmarks spread over 1,000 pages, as a reader's
// file of many marks would be; the notes case is the worst for finding one text in another.
#include <benchmark/benchmark.h>

#include <string>

#include "marks/book_marks.h"
#include "text/text_codec.h"

namespace lumiread {
namespace {

std::u16string Number(int64_t n) { return Utf8ToUtf16(std::to_string(n)); }

// count marks (every third a bookmark) and count summary entries, all different.
BookMarks ManyMarks(int64_t count) {
  BookMarks marks;
  for (int64_t i = 0; i < count; ++i) {
    const std::u16string page = u"/Глава " + Number(i % 40) + u"/Урок " + Number(i % 1000);
    const bool bookmark = i % 3 == 0;
    marks.marks.push_back({bookmark ? MarkKind::kBookmark : MarkKind::kPassage, page, u"Урок",
                           bookmark ? page + u" #" + Number(i) : u"Отрывок " + Number(i), u"",
                           1700000000 + i});
    marks.summary.push_back({page, u"Запись " + Number(i), 1700000000 + i});
  }
  return marks;
}

// The file's marks merged into a book without marks (everything is new), or into a book that
// holds them all already (the same file loaded a second time).
void BM_MergeMarks(benchmark::State& state, bool again) {
  const BookMarks file = ManyMarks(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    BookMarks book = again ? file : BookMarks{};
    state.ResumeTiming();
    MergeMarks(book, file);
    benchmark::DoNotOptimize(book.marks.data());
    state.PauseTiming();
    book = {};
    state.ResumeTiming();
  }
  state.counters["marks"] = static_cast<double>(state.range(0));
}
BENCHMARK_CAPTURE(BM_MergeMarks, into_empty, false)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MergeMarks, again, true)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// What the window waits for: the file's bytes decoded and merged into a book without marks.
void BM_LoadMarksFile(benchmark::State& state) {
  const std::string bytes = EncodeMarksFile(ManyMarks(state.range(0)));
  state.counters["bytes"] = static_cast<double>(bytes.size());
  for (auto _ : state) {
    BookMarks loaded;
    DecodeMarksFile(bytes, loaded);
    BookMarks book;
    MergeMarks(book, loaded);
    benchmark::DoNotOptimize(book.marks.data());
  }
}
BENCHMARK(BM_LoadMarksFile)->Arg(100000)->Unit(benchmark::kMillisecond);

// Notes that almost hold the file's notes: "a" repeated, against "a" repeated ending in "b".
void BM_MergeNotes(benchmark::State& state) {
  const auto size = static_cast<size_t>(state.range(0));
  BookMarks file;
  file.notes = std::u16string(size / 2, u'a') + u'b';
  for (auto _ : state) {
    state.PauseTiming();
    BookMarks book;
    book.notes = std::u16string(size, u'a');
    state.ResumeTiming();
    MergeMarks(book, file);
    benchmark::DoNotOptimize(book.notes.data());
  }
}
BENCHMARK(BM_MergeNotes)->Arg(1 << 16)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumiread

BENCHMARK_MAIN();
