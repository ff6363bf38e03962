// Decoding speed through the player's frame reader against libmpg123's own
// reader, and the player thread's CPU load while playing in real time.
#include <benchmark/benchmark.h>
#include <mpg123.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "audio/mp3_engine.h"
#include "audio/null_sink.h"
#include "mp3_fixtures.h"

namespace lumiread {
namespace {

// The folder of the generated tracks, removed at exit.
struct TrackFolder {
  TrackFolder()
      : path(std::filesystem::temp_directory_path() / ("lumiread-audio-bench-" + std::to_string(getpid()))) {
    std::filesystem::create_directories(path);
  }
  ~TrackFolder() { std::filesystem::remove_all(path); }
  std::string path;
};

// A 44.1 kHz stereo 128 kbit/s track of the given length, made once per length.
std::string Track(int seconds) {
  static TrackFolder folder;
  const std::string& dir = folder.path;
  const std::string path = dir + "/track-" + std::to_string(seconds) + ".mp3";
  if (!std::filesystem::exists(path)) {
    WriteFile(path, EncodeMp3(MakeTone(44100, 2, seconds), 44100, 2, 128, "", dir));
  }
  return path;
}

void WaitUntilStopped(const Mp3Engine& engine) {
  while (engine.GetState() != PlayerState::kStopped)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

constexpr int kDecodeSeconds = 60;

void BM_DecodeThroughPlayerToNullSink(benchmark::State& state) {
  const std::string path = Track(kDecodeSeconds);
  Mp3Engine engine(std::make_unique<NullSink>());
  for (auto _ : state) {
    if (!engine.PlayFile(path)) state.SkipWithError("cannot play");
    WaitUntilStopped(engine);
  }
  state.counters["x_realtime"] = benchmark::Counter(kDecodeSeconds * static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeThroughPlayerToNullSink)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecodeWithMpg123Reader(benchmark::State& state) {
  const std::string path = Track(kDecodeSeconds);
  static unsigned char buffer[16384];
  for (auto _ : state) {
    mpg123_handle* mh = mpg123_new(nullptr, nullptr);
    // Configured as the player configures its decoder.
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_FORCE_STEREO | MPG123_QUIET | MPG123_IGNORE_INFOFRAME, 0);
    mpg123_param(mh, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0);
    if (mpg123_open(mh, path.c_str()) != MPG123_OK) state.SkipWithError("cannot open");
    size_t done = 0;
    int ret = MPG123_OK;
    while (ret == MPG123_OK || ret == MPG123_NEW_FORMAT) {
      ret = mpg123_read(mh, buffer, sizeof buffer, &done);
      benchmark::DoNotOptimize(buffer);
    }
    mpg123_close(mh);
    mpg123_delete(mh);
  }
  state.counters["x_realtime"] = benchmark::Counter(kDecodeSeconds * static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeWithMpg123Reader)->Unit(benchmark::kMillisecond)->UseRealTime();

// Paces like a device and reads the CPU clock of the thread that feeds it, the
// player thread, when that thread closes it at the end of the track.
class CpuClockSink : public NullSink {
 public:
  CpuClockSink() : NullSink(Pacing::kRealTime) {}
  void Close() override {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    thread_cpu_seconds = static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
  }
  double thread_cpu_seconds = 0;
};

void BM_PlayerThreadCpuInRealTime(benchmark::State& state) {
  const int seconds = static_cast<int>(state.range(0));
  const std::string path = Track(seconds);
  auto owned = std::make_unique<CpuClockSink>();
  CpuClockSink* sink = owned.get();
  Mp3Engine engine(std::move(owned));
  double cpu = 0, wall = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!engine.PlayFile(path)) state.SkipWithError("cannot play");
    while (engine.GetState() != PlayerState::kStopped)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cpu += sink->thread_cpu_seconds;
  }
  state.counters["thread_cpu_percent"] = 100.0 * cpu / wall;
}
BENCHMARK(BM_PlayerThreadCpuInRealTime)->Arg(10)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace lumiread

BENCHMARK_MAIN();
