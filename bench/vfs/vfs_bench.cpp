// Mounting a large directory, lookups in a large folder, and decoding a 64 MiB file.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "lumiread-vfs/archive_writer.h"
#include "vfs/archive.h"

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace lumiread {
namespace {

const ArchiveKey& Key() {
  static const ArchiveKey kEy = *ArchiveKey::BuiltIn();
  return kEy;
}

// Writes the writer's archive to a temporary file once per name and returns its path.
std::string ArchiveFile(const std::string& name, const ArchiveWriter& writer) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("lumiread-bench-" + name + ".vfs")).string();
  std::string image, error;
  if (!writer.Build(Key(), {}, &image, &error)) std::abort();
  std::ofstream(path, std::ios::binary) << image;
  return path;
}

// A flat folder of count small files named "file-N.txt".
std::string FlatArchive(int count) {
  ArchiveWriter writer;
  writer.OpenFolder(u"book");
  for (int i = 0; i < count; ++i) {
    std::string name = "file-" + std::to_string(i) + ".txt";
    writer.AddFile(std::u16string(name.begin(), name.end()), "x", {.compress = false});
  }
  writer.CloseFolder();
  return ArchiveFile("flat-" + std::to_string(count), writer);
}

void BM_Mount100kEntries(benchmark::State& state) {
  static const std::string kPath = FlatArchive(100000);
  for (auto _ : state) {
    std::unique_ptr<VfsArchive> archive = MountArchive(kPath, 0, Key());
    if (!archive) state.SkipWithError("mount failed");
    benchmark::DoNotOptimize(archive.get());
  }
}
BENCHMARK(BM_Mount100kEntries)->Unit(benchmark::kMillisecond);

void BM_FindNodeIn10kFolder(benchmark::State& state) {
  static const std::string kPath = FlatArchive(10000);
  std::unique_ptr<VfsArchive> archive = MountArchive(kPath, 0, Key());
  std::vector<std::string> paths;
  for (int i = 0; i < 10000; i += 97) paths.push_back("/Book/File-" + std::to_string(i) + ".TXT");
  size_t next = 0;
  for (auto _ : state) {
    VfsNode* node = FindNode(*archive, nullptr, std::string_view(paths[next]));
    if (node == nullptr) state.SkipWithError("not found");
    benchmark::DoNotOptimize(node);
    next = (next + 1) % paths.size();
  }
}
BENCHMARK(BM_FindNodeIn10kFolder);

// The 64 MiB file is read with its check value computed (first read) or skipped (later
// reads of a verified node); arg 0 stores it, arg 1 compresses it.
void BM_ReadNode64MiB(benchmark::State& state) {
  const bool compressed = state.range(0) == 1;
  const bool verify = state.range(1) == 1;
  static std::string paths[2];
  if (paths[compressed].empty()) {
    std::string content(64u << 20, '\0');
    std::mt19937 random(7);
    // Text-like bytes: compressible, but not trivially.
    for (char& c : content) c = static_cast<char>('a' + random() % 16);
    ArchiveWriter writer;
    writer.AddFile(u"big", std::move(content), {.compress = compressed});
    paths[compressed] = ArchiveFile(compressed ? "big-z" : "big", writer);
  }
  std::unique_ptr<VfsArchive> archive = MountArchive(paths[compressed], 0, Key());
  VfsNode* node = FindNode(*archive, nullptr, std::string_view("big"));
  for (auto _ : state) {
    if (verify) node->state = VerifyState::kUnverified;
    FileBuffer content = ReadNode(*archive, *node);
    if (!content) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(content.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (64 << 20));
}
BENCHMARK(BM_ReadNode64MiB)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"compressed", "verify"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumiread

BENCHMARK_MAIN();
