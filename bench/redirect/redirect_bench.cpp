// A redirected read through the interceptors against a plain read of the same bytes
// from the page cache, both in 64 KiB reads of 64 MiB through the same module; and
// exposing and withdrawing page folders of many small files.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "lumiread-vfs/archive_writer.h"
#include "platform/file_buffer.h"
#include "redirect/file_hooks.h"
#include "redirect/placeholders.h"
#include "vfs/archive.h"

namespace lumiread {
namespace {

constexpr size_t kSize = 64u << 20;
constexpr size_t kChunk = 64u << 10;

using OpenFunction = int (*)(const char*, int);
using ReadFunction = ssize_t (*)(int, void*, size_t);
using SeekFunction = off_t (*)(int, off_t, int);
using CloseFunction = int (*)(int);

struct Setting {
  std::string folder;
  std::string plain;        // a real 64 MiB file
  std::string placeholder;  // a placeholder for 64 MiB in memory
  OpenFunction open;
  ReadFunction read;
  SeekFunction seek;
  CloseFunction close;

  Setting() {
    std::string templ = (std::filesystem::temp_directory_path() / "lumiread-bench-XXXXXX").string();
    folder = ::mkdtemp(templ.data());
    plain = folder + "/plain.bin";
    placeholder = folder + "/placeholder.bin";
    FileBuffer content = FileBuffer::Allocate(kSize);
    for (size_t i = 0; i < kSize; ++i) content.data()[i] = static_cast<uint8_t>(i * 131 + (i >> 12));
    int fd = ::open(plain.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    for (size_t done = 0; done < kSize;)
      done += static_cast<size_t>(::write(fd, content.data() + done, kSize - done));
    ::close(fd);
    ExposeBuffer(placeholder, std::move(content));
    void* module = ::dlopen(BENCH_MODULE_PATH, RTLD_NOW);
    open = reinterpret_cast<OpenFunction>(::dlsym(module, "module_open"));
    read = reinterpret_cast<ReadFunction>(::dlsym(module, "module_read"));
    seek = reinterpret_cast<SeekFunction>(::dlsym(module, "module_lseek"));
    close = reinterpret_cast<CloseFunction>(::dlsym(module, "module_close"));
  }
};

Setting& Bench() {
  static Setting* setting = new Setting;
  return *setting;
}

// The hooks go in with the first hooked benchmark and stay until exit (removing them
// withdraws the placeholder), so the plain reference is registered first.
bool hooked = false;

void ReadAll(benchmark::State& state, const std::string& path) {
  Setting& s = Bench();
  std::vector<char> buffer(kChunk);
  int fd = s.open(path.c_str(), O_RDONLY);
  for (auto _ : state) {
    s.seek(fd, 0, SEEK_SET);
    size_t total = 0;
    ssize_t n;
    while ((n = s.read(fd, buffer.data(), kChunk)) > 0) total += static_cast<size_t>(n);
    if (total != kSize) state.SkipWithError("short read");
    benchmark::DoNotOptimize(buffer.data());
  }
  s.close(fd);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kSize));
}

// Reference: the real file from the page cache, the module not patched.
void BM_PlainRead(benchmark::State& state) {
  if (hooked) {
    state.SkipWithError("the hooks are already installed");
    return;
  }
  ReadAll(state, Bench().plain);
}

// The placeholder's content from memory through the patched module.
void BM_RedirectedRead(benchmark::State& state) {
  InstallFileHooks({BENCH_MODULE_NAME});
  hooked = true;
  ReadAll(state, Bench().placeholder);
}

// The real file through the patched module: the cost the interceptors add to files
// they pass through.
void BM_PassedThroughRead(benchmark::State& state) {
  InstallFileHooks({BENCH_MODULE_NAME});
  hooked = true;
  ReadAll(state, Bench().plain);
}

std::string FileName(int64_t i) {
  char name[32];
  std::snprintf(name, sizeof name, "f%07lld.txt", static_cast<long long>(i));
  return name;
}

std::u16string Utf16Name(const std::string& name) { return std::u16string(name.begin(), name.end()); }

// A mounted archive whose folder "page" holds the given number of small files: directly, or
// spread evenly over that many subfolders two levels deep ("d3/e7/"), ten to a folder above.
std::unique_ptr<VfsArchive> FolderArchive(const std::string& folder, int64_t files, int64_t subfolders = 0) {
  ArchiveWriter writer;
  writer.OpenFolder(u"page");
  const int64_t groups = std::max<int64_t>(subfolders, 1);
  for (int64_t group = 0; group < groups; ++group) {
    if (subfolders > 0 && group % 10 == 0) writer.OpenFolder(Utf16Name("d" + std::to_string(group / 10)));
    if (subfolders > 0) writer.OpenFolder(Utf16Name("e" + std::to_string(group % 10)));
    for (int64_t i = group * files / groups; i < (group + 1) * files / groups; ++i) {
      writer.AddFile(Utf16Name(FileName(i)), "placeholder bench " + std::to_string(i));
    }
    if (subfolders > 0) writer.CloseFolder();
    if (subfolders > 0 && (group % 10 == 9 || group + 1 == groups)) writer.CloseFolder();
  }
  writer.CloseFolder();
  std::string image;
  WriterError error;
  const std::string path =
      folder + "/folder-" + std::to_string(files) + "-" + std::to_string(subfolders) + ".vfs";
  if (!writer.Build(*ArchiveKey::BuiltIn(), {}, &image, &error) || !WriteArchiveImage(image, path, 0, &error))
    return nullptr;
  return MountArchive(path, 0, *ArchiveKey::BuiltIn());
}

// A page folder of N files exposed with their content, then withdrawn file by file:
// both must stay linear in N. The second argument writes the placeholder files in the
// background: "ready_ms" is how long the exposure keeps the calling thread (after
// which the page can be shown through the run-file reader), "withdraw_ms" how long
// the withdrawal of every written file does; the time of an iteration still includes
// waiting for every file, so the figures compare like with like.
void BM_ExposeAndWithdrawFolder(benchmark::State& state) {
  const std::string& folder = Bench().folder;
  std::unique_ptr<VfsArchive> archive = FolderArchive(folder, state.range(0));
  const std::string target = folder + "/run-page/";
  ::mkdir(target.c_str(), 0700);
  if (!archive) {
    state.SkipWithError("no archive");
    return;
  }
  const PlaceholderWriting writing =
      state.range(1) != 0 ? PlaceholderWriting::kInBackground : PlaceholderWriting::kBeforeReturn;
  std::vector<std::string> paths;
  for (int64_t i = 0; i < state.range(0); ++i) paths.push_back(target + FileName(i));
  using Clock = std::chrono::steady_clock;
  auto milliseconds = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  double ready = 0, withdraw = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    const size_t exposed = ExposeFolder(*archive, "page", target, ExposeMode::kContent, writing);
    ready += milliseconds(Clock::now() - start);
    AwaitPlaceholders();
    const auto written = Clock::now();
    size_t withdrawn = 0;
    for (const std::string& path : paths) withdrawn += WithdrawFile(path) ? 1 : 0;
    withdraw += milliseconds(Clock::now() - written);
    if (exposed != paths.size() || withdrawn != paths.size())
      state.SkipWithError("not every file was exposed");
  }
  ::rmdir(target.c_str());
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["ready_ms"] = benchmark::Counter(ready / static_cast<double>(state.iterations()));
  state.counters["withdraw_ms"] = benchmark::Counter(withdraw / static_cast<double>(state.iterations()));
}

// CPU time of the calling thread, which other processes on a busy machine do not inflate.
double ThreadCpuMs() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// A page's turn as the player takes it: a fresh exposure folder, the page folder exposed into
// it in the background, then the next page withdraws everything. The third argument spreads the
// files over that many subfolders. "ready_ms" and "withdraw_ms"
// are how long the calling (window) thread spends in each; "removed_ms" how long the remover
// takes after that to delete the folder. The second argument waits for every file to be written
// before withdrawing (the page was read to the end) instead of withdrawing at once (the reader
// moved on straight away). The iteration time includes writing and removing every file.
void BM_PageFolderTurn(benchmark::State& state) {
  const std::string& folder = Bench().folder;
  std::unique_ptr<VfsArchive> archive = FolderArchive(folder, state.range(0), state.range(2));
  if (!archive) {
    state.SkipWithError("no archive");
    return;
  }
  using Clock = std::chrono::steady_clock;
  auto milliseconds = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  double ready = 0, withdraw = 0, withdraw_cpu = 0, removed = 0;
  for (auto _ : state) {
    const std::string target = MakeExposureFolder(folder);
    const auto start = Clock::now();
    const size_t exposed =
        ExposeFolder(*archive, "page", target, ExposeMode::kContent, PlaceholderWriting::kInBackground);
    ready += milliseconds(Clock::now() - start);
    if (state.range(1) != 0) AwaitPlaceholders();
    const auto withdrawing = Clock::now();
    const double cpu_before = ThreadCpuMs();
    WithdrawAll();
    withdraw_cpu += ThreadCpuMs() - cpu_before;
    const auto withdrawn = Clock::now();
    withdraw += milliseconds(withdrawn - withdrawing);
    AwaitRemovals();
    removed += milliseconds(Clock::now() - withdrawn);
    if (target.empty() || exposed != static_cast<size_t>(state.range(0))) state.SkipWithError("not exposed");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  const auto per_iteration = [&](double total) {
    return benchmark::Counter(total / static_cast<double>(state.iterations()));
  };
  state.counters["ready_ms"] = per_iteration(ready);
  state.counters["withdraw_ms"] = per_iteration(withdraw);
  state.counters["withdraw_cpu_ms"] = per_iteration(withdraw_cpu);
  state.counters["removed_ms"] = per_iteration(removed);
}

BENCHMARK(BM_ExposeAndWithdrawFolder)
    ->ArgsProduct({{10000, 40000, 100000}, {0, 1}})
    ->ArgNames({"files", "background"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedirectedRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PassedThroughRead)->Unit(benchmark::kMillisecond);
// Last: its withdrawals take the read benchmarks' placeholder too.
BENCHMARK(BM_PageFolderTurn)
    ->ArgsProduct({{10000, 100000}, {0, 1}, {0, 100}})
    ->ArgNames({"files", "written", "subfolders"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumiread

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  lumiread::RemoveFileHooks();
  std::filesystem::remove_all(lumiread::Bench().folder);
  return 0;
}
