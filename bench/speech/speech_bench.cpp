// Reading a page aloud: the time from the start call to the first sample given to the sound
// device, for a page of 300 Russian words, with the speaker already made (the reader pressing
// the key again) and in a fresh process that first makes it (the first press after start-up);
// and the speech core's memory, the growth of the process's peak resident set from before the
// speaker is made to after the whole page has been spoken. Each fresh-process figure is a child
// process of its own, so that the synthesizer's one-time start and its memory are its own.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "audio/null_sink.h"
#include "speech/speaker.h"

namespace lumiread {
namespace {

using Clock = std::chrono::steady_clock;

// 300 words of a first graders' reading page, in sentences of five to twelve words.
std::u16string Page() {
  static constexpr std::u16string_view kSentences[] = {
      u"Наступила тёплая весна, и в лесу проснулись звери.",
      u"Ёжик вылез из норки и огляделся.",
      u"На поляне росли первые цветы, жёлтые и голубые.",
      u"Зайчик прыгал по тропинке и считал берёзы: одна, две, три.",
      u"Белка сидела на ветке и грызла орешек.",
      u"«Доброе утро!» — крикнула она ёжику.",
      u"Ёжик помахал ей лапкой и пошёл к ручью.",
      u"В ручье плавали маленькие рыбки.",
      u"Сколько рыбок увидел ёжик, если их было пять и ещё две?",
      u"Посчитай вместе с ним и покажи на пальчиках.",
  };
  std::u16string page;
  size_t words = 0;
  for (size_t i = 0; words < 300; ++i) {
    const std::u16string_view sentence = kSentences[i % std::size(kSentences)];
    for (size_t at = 0; at < sentence.size() && words < 300; ++at) {
      if (sentence[at] == u' ') ++words;
    }
    page += sentence;
    page += u' ';
    ++words;
  }
  return page;
}

// The null sink at the pace of a device, telling when a text's first sample arrives.
class FirstSampleSink : public AudioSink {
 public:
  bool Open(int rate) override { return inner_.Open(rate); }
  bool Write(std::span<const uint8_t> block) override {
    {
      std::lock_guard lock(mutex_);
      if (!first_) first_ = Clock::now();
    }
    arrived_.notify_all();
    return inner_.Write(block);
  }
  int QueuedBlocks() override { return inner_.QueuedBlocks(); }
  void Drop() override { inner_.Drop(); }
  void Close() override { inner_.Close(); }

  void Reset() {
    std::lock_guard lock(mutex_);
    first_.reset();
  }
  Clock::time_point WaitForFirst() {
    std::unique_lock lock(mutex_);
    arrived_.wait(lock, [this] { return first_.has_value(); });
    return *first_;
  }

 private:
  NullSink inner_{NullSink::Pacing::kRealTime};
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::optional<Clock::time_point> first_;
};

// The kibibytes of a /proc/self/status line ("VmRSS", "VmHWM").
long StatusKib(const std::string& name) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(name + ":")) return std::stol(line.substr(name.size() + 1));
  }
  return -1;
}

// In a child: the first sample's time from making the speaker, then the memory once the whole
// page is spoken (to a sink that does not wait for a device).
struct ChildFigures {
  double first_sample_ms = -1;
  long memory_kib = -1;
};

ChildFigures MeasureInChild() {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_ends[0]);
    const std::u16string page = Page();
    const long before = StatusKib("VmRSS");
    auto owned = std::make_unique<FirstSampleSink>();
    FirstSampleSink& sink = *owned;
    const Clock::time_point start = Clock::now();
    std::unique_ptr<Speaker> speaker = Speaker::Create(std::move(owned), [](const SpeechEvent&) {});
    ChildFigures figures;
    if (speaker) {
      speaker->Speak(page, {});
      figures.first_sample_ms =
          std::chrono::duration<double, std::milli>(sink.WaitForFirst() - start).count();
      speaker->Stop();
      speaker->WaitUntilDone();
      speaker.reset();
      std::unique_ptr<Speaker> unpaced =
          Speaker::Create(std::make_unique<NullSink>(), [](const SpeechEvent&) {});
      unpaced->Speak(page, {});
      unpaced->WaitUntilDone();
      figures.memory_kib = StatusKib("VmHWM") - before;
    }
    const bool written = ::write(pipe_ends[1], &figures, sizeof figures) == sizeof figures;
    ::_exit(written ? 0 : 1);
  }
  ::close(pipe_ends[1]);
  ChildFigures figures;
  if (child < 0 || ::read(pipe_ends[0], &figures, sizeof figures) != sizeof figures) figures = {};
  ::close(pipe_ends[0]);
  if (child > 0) ::waitpid(child, nullptr, 0);
  return figures;
}

void BM_FirstSampleFreshProcess(benchmark::State& state) {
  long memory_kib = 0;
  for (auto _ : state) {
    const ChildFigures figures = MeasureInChild();
    if (figures.first_sample_ms < 0) return state.SkipWithError("the child could not speak");
    state.SetIterationTime(figures.first_sample_ms / 1000);
    memory_kib = std::max(memory_kib, figures.memory_kib);
  }
  state.counters["core_MiB"] = static_cast<double>(memory_kib) / 1024;
}
BENCHMARK(BM_FirstSampleFreshProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// After the fresh processes: the synthesizer, once started here, would be theirs too.
void BM_FirstSampleSpeakerMade(benchmark::State& state) {
  const std::u16string page = Page();
  auto owned = std::make_unique<FirstSampleSink>();
  FirstSampleSink& sink = *owned;
  std::unique_ptr<Speaker> speaker = Speaker::Create(std::move(owned), [](const SpeechEvent&) {});
  if (!speaker) return state.SkipWithError("no speaker");
  speaker->Speak(u"Начали.", {});
  speaker->WaitUntilDone();
  for (auto _ : state) {
    sink.Reset();
    const Clock::time_point start = Clock::now();
    speaker->Speak(page, {});
    state.SetIterationTime(std::chrono::duration<double>(sink.WaitForFirst() - start).count());
    speaker->Stop();
    speaker->WaitUntilDone();
  }
}
BENCHMARK(BM_FirstSampleSpeakerMade)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace
}  // namespace lumiread

BENCHMARK_MAIN();
