// Loading a marks file into a book's marks: the merge alone, and the file's bytes read and merged
// as the window does it. Marks are passages and bookmarks spread over 1,000 pages, as a reader's
// file of many marks would be; the notes case is the worst for finding one text in another. The
// peak memory of reading a large and a hostile file, against the first, plain reader (the whole
// file as a JSON tree), each in a child process of its own.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "marks/book_marks.h"
#include "marks/reference_marks.h"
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

// The resident memory of this process, and its highest since the last reset, in KiB.
long StatusKib(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(field + ":")) return std::stol(line.substr(field.size() + 1));
  }
  return 0;
}

enum FileKind : int64_t { kManyMarks, kAlikeMarks, kUnknownMembers };

std::string FileOf(FileKind kind) {
  switch (kind) {
    case kManyMarks:
      return EncodeMarksFile(ManyMarks(100000));
    case kAlikeMarks: {
      // As many marks as a file may hold, each as small as a mark can be.
      std::string text = R"({"format":"lumiread-marks","version":1,"marks":[)";
      for (size_t i = 0; i < kMaxMarkCount; ++i)
        text += std::string(i == 0 ? "" : ",") + R"({"kind":"bookmark","path":"/"})";
      return text + "]}";
    }
    case kUnknownMembers: {
      // As large as a file may be, all of it a member the format does not know.
      std::string text = R"({"format":"lumiread-marks","version":1,"later":[{})";
      while (text.size() < kMaxMarksFileSize - 16) text += ",{}";
      return text + "]}";
    }
  }
  return {};
}

// Reads the file in a child process: the memory reading takes beyond the file's own bytes.
void BM_ReadPeakMemory(benchmark::State& state, bool first_reader) {
  const auto kind = static_cast<FileKind>(state.range(0));
  long peak_kib = 0;
  for (auto _ : state) {
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) return state.SkipWithError("no pipe");
    const pid_t child = ::fork();
    if (child == 0) {
      const std::string bytes = FileOf(kind);
      // The high-water mark starts again from the memory held now: the bytes, and none that
      // making them used.
      ::malloc_trim(0);
      std::ofstream("/proc/self/clear_refs") << "5";
      const long before = StatusKib("VmRSS");
      BookMarks marks;
      const bool read = first_reader ? marks_reference::DecodeMarksFile(bytes, marks) == MarksError::kNone
                                     : DecodeMarksFile(bytes, marks);
      const long peak = StatusKib("VmHWM") - before;
      ::write(pipe_ends[1], &peak, sizeof peak);
      ::_exit(read || kind == kUnknownMembers ? 0 : 1);
    }
    ::close(pipe_ends[1]);
    long peak = 0;
    const bool got = ::read(pipe_ends[0], &peak, sizeof peak) == sizeof peak;
    ::close(pipe_ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return state.SkipWithError("reading failed");
    peak_kib = std::max(peak_kib, peak);
  }
  state.counters["peak_MiB"] = static_cast<double>(peak_kib) / 1024.0;
}
// 100,000 marks and as many summary entries (31 MB); 200,000 alike marks; 64 MiB unknown.
BENCHMARK_CAPTURE(BM_ReadPeakMemory, ours, false)
    ->DenseRange(kManyMarks, kUnknownMembers)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadPeakMemory, first_reader, true)
    ->DenseRange(kManyMarks, kUnknownMembers)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumiread

BENCHMARK_MAIN();
