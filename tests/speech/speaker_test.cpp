// The speaker on espeak-ng's Russian and Ukrainian voices: sound and word positions checked
// against Python's wave module and espeak-ng's own program, stop and skip timed on a paced
// sink, outside text that must not break it, and the errors a reader can meet.
#include "speech/speaker.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "audio/alsa_sink.h"
#include "audio/player_params.h"
#include "audio/wav_sink.h"
#include "speech/speech_sink.h"
#include "speech/speech_test_support.h"
#include "speech/spoken_text.h"
#include "support/run_command.h"
#include "support/temp_folder.h"
#include "text/text_codec.h"

namespace lumiread {
namespace {

using speech_test::Clock;
using speech_test::EventLog;
using speech_test::RecordingSink;
using Kind = SpeechEvent::Kind;
using std::chrono::milliseconds;

std::unique_ptr<Speaker> MakeSpeaker(std::unique_ptr<AudioSink> sink, EventLog& log) {
  SpeechError error = SpeechError::kNone;
  std::unique_ptr<Speaker> speaker = Speaker::Create(std::move(sink), log.Listener(), &error);
  EXPECT_NE(speaker, nullptr) << DescribeSpeechError(error);
  return speaker;
}

std::u16string Part(std::u16string_view text, const SpeechEvent& event) {
  return std::u16string(text.substr(event.offset, event.length));
}

// Every range inside the text and whole characters, sample positions never going back, one end.
void ExpectWellFormed(std::u16string_view text, const std::vector<speech_test::HeardEvent>& events) {
  int64_t last_sample = 0;
  for (const speech_test::HeardEvent& heard : events) {
    const SpeechEvent& e = heard.event;
    if (e.kind == Kind::kEnd) continue;
    EXPECT_LE(e.offset + e.length, text.size());
    for (size_t at : {e.offset, e.offset + e.length}) {
      if (at > 0 && at < text.size()) {
        EXPECT_FALSE(text[at - 1] >= 0xD800 && text[at - 1] <= 0xDBFF && text[at] >= 0xDC00 &&
                     text[at] <= 0xDFFF);
      }
    }
    EXPECT_GE(e.sample, last_sample);
    last_sample = e.sample;
  }
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().event.kind, Kind::kEnd);
  EXPECT_GE(events.back().event.sample, last_sample);
}

// Python's wave module reads the speaker's file: both channels carry the one voice, and every
// word begins inside the sound, later than the word before. (espeak-ng's own program speaks the
// same sound: tests/speech/say_tool_test.cpp compares them.)
TEST(SpeakerTest, SpeaksToAWavFileWithWordsInsideTheSound) {
  if (::access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/python3";
  struct Case {
    SpeechVoice voice;
    std::u16string text;
    std::vector<std::u16string> sentences;
    std::vector<std::u16string> words;
  };
  const Case cases[] = {
      {SpeechVoice::kRussian,
       u"Мама мыла раму. Папа читал газету.",
       {u"Мама мыла раму.", u"Папа читал газету."},
       {u"Мама", u"мыла", u"раму", u"Папа", u"читал", u"газету"}},
      {SpeechVoice::kRussian,
       u"Один, два, три — вышел зайчик.",
       {u"Один, два, три — вышел зайчик."},
       {u"Один", u"два", u"три", u"вышел", u"зайчик"}},
      {SpeechVoice::kUkrainian,
       u"Добрий день, діти!",
       {u"Добрий день, діти!"},
       {u"Добрий", u"день", u"діти"}},
  };
  testing::TempFolder dir;
  const std::string script = dir / "read.py";
  std::ofstream(script) << R"(import sys, wave
w = wave.open(sys.argv[1], "rb")
frames = w.readframes(w.getnframes())
left = b"".join(frames[i:i + 2] for i in range(0, len(frames), 4))
right = b"".join(frames[i + 2:i + 4] for i in range(0, len(frames), 4))
print(w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes(),
      "same" if left == right else "differ", "silent" if left.count(0) == len(left) else "sound")
)";
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.text));
    const std::string wav = dir / "speech.wav";
    EventLog log;
    {
      std::unique_ptr<Speaker> speaker = MakeSpeaker(std::make_unique<WavSink>(wav), log);
      ASSERT_NE(speaker, nullptr);
      EXPECT_EQ(speaker->sample_rate(), 22050);
      speaker->Speak(c.text, {c.voice, 140, 50});
      speaker->WaitUntilDone();
    }
    std::vector<std::u16string> sentences, words;
    for (const SpeechEvent& e : log.Of(Kind::kSentence)) sentences.push_back(Part(c.text, e));
    for (const SpeechEvent& e : log.Of(Kind::kWord)) words.push_back(Part(c.text, e));
    EXPECT_EQ(sentences, c.sentences);
    EXPECT_EQ(words, c.words);
    ExpectWellFormed(c.text, log.events());

    const testing::CommandResult python =
        testing::RunCommand("/usr/bin/python3 '" + script + "' '" + wav + "'");
    ASSERT_EQ(python.status, 0);
    std::istringstream read(python.out);
    int channels = 0, width = 0, rate = 0;
    int64_t frames = 0;
    std::string channels_agree, heard;
    read >> channels >> width >> rate >> frames >> channels_agree >> heard;
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(width, 2);
    EXPECT_EQ(rate, 22050);
    EXPECT_EQ(channels_agree, "same");
    EXPECT_EQ(heard, "sound");
    int64_t previous = -1;
    for (const SpeechEvent& e : log.Of(Kind::kWord)) {
      EXPECT_GT(e.sample, previous);
      EXPECT_LT(e.sample, frames);
      previous = e.sample;
    }
    EXPECT_EQ(log.Of(Kind::kEnd).at(0).sample, frames);
  }
}

// Text from a page that is no language at all still speaks through to its end (or is skipped
// over), and markup is read, never obeyed.
TEST(SpeakerTest, OutsideTextSpeaksOrIsSkipped) {
  struct Case {
    const char* name;
    std::u16string text;
  };
  std::u16string lone;
  for (int i = 0; i < 50; ++i) lone += u"\xD800мама\xDC00 папа\xD83D ";
  const Case cases[] = {
      {"no spaces", std::u16string(3 * kMaxSentenceLength, u'ы')},
      {"lone surrogates", lone},
      {"neither alphabet",
       u"漢字かな 😀👍🏽 ∑∫≠ ℵ عربى עברית ᚠᚢᚦ \U0001D11E "
       u"\u200B\u200D\u0301"},
      {"control characters", u"мама\u0001\u0002\u001B[0m\u007F\u0085\uFFFF\uFFFE папа"},
  };
  EventLog log;
  std::unique_ptr<Speaker> speaker =
      MakeSpeaker(std::make_unique<RecordingSink>(NullSink::Pacing::kNone), log);
  ASSERT_NE(speaker, nullptr);
  size_t seen = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    speaker->Speak(c.text, {});
    speaker->WaitUntilDone();
    const std::vector<speech_test::HeardEvent> all = log.events();
    const std::vector<speech_test::HeardEvent> events(all.begin() + static_cast<ptrdiff_t>(seen), all.end());
    seen = all.size();
    ExpectWellFormed(c.text, events);
    EXPECT_EQ(events.back().event.error, SpeechError::kNone);
  }

  // Read as SSML, the break would be thirty seconds of silence, the audio element would be
  // skipped and the mark reported; as text, every word is spoken in a few seconds.
  const std::u16string markup =
      u"<speak><break time=\"30s\"/><audio src=\"x.wav\">мама</audio><mark name=\"m\"/>папа</speak> "
      u"[[h@l'oU]] &amp; &#1076;";
  speaker->Speak(markup, {});
  speaker->WaitUntilDone();
  const std::vector<speech_test::HeardEvent> all = log.events();
  const std::vector<speech_test::HeardEvent> events(all.begin() + static_cast<ptrdiff_t>(seen), all.end());
  ExpectWellFormed(markup, events);
  std::vector<std::u16string> words;
  for (const speech_test::HeardEvent& e : events) {
    if (e.event.kind == Kind::kWord) words.push_back(Part(markup, e.event));
  }
  for (const char16_t* word : {u"speak", u"break", u"audio", u"мама", u"mark", u"папа", u"amp"}) {
    EXPECT_NE(std::find(words.begin(), words.end(), word), words.end()) << Utf16ToUtf8(word);
  }
  EXPECT_LT(events.back().event.sample, 30 * 22050);
}

// A page of 60 MiB: Speak returns at once, the first word comes within the first-sample budget,
// and Stop cuts the sound off within 100 ms and leaves the listener alone.
TEST(SpeakerTest, HugePageStartsAndStopsAtOnce) {
  std::u16string page;
  page.reserve(30 << 20);
  while (page.size() < (30 << 20)) page += u"Мама мыла раму, а папа читал газету. ";
  EventLog log;
  auto sink = std::make_unique<RecordingSink>();
  RecordingSink& record = *sink;
  std::unique_ptr<Speaker> speaker = MakeSpeaker(std::move(sink), log);
  ASSERT_NE(speaker, nullptr);
  const Clock::time_point start = Clock::now();
  speaker->Speak(page, {});
  EXPECT_LT(Clock::now() - start, milliseconds(100));
  ASSERT_TRUE(log.WaitFor(Kind::kWord, 2));
  EXPECT_LT(record.record().first_write - start, milliseconds(150));
  EXPECT_TRUE(speaker->Speaking());

  const Clock::time_point stop = Clock::now();
  speaker->Stop();
  EXPECT_FALSE(speaker->Speaking());
  speaker->WaitUntilDone();
  EXPECT_LT(Clock::now() - stop, milliseconds(100));
  ASSERT_FALSE(record.record().drops.empty());
  EXPECT_LT(record.record().drops.back() - stop, milliseconds(100));
  const size_t heard = log.events().size();
  std::this_thread::sleep_for(milliseconds(50));
  EXPECT_EQ(log.events().size(), heard);
  for (const speech_test::HeardEvent& e : log.events()) EXPECT_LT(e.when, stop);
}

// Skips go by the sentence being heard, act within 100 ms, and the words come as their sound
// plays.
TEST(SpeakerTest, SkipsSentencesAndTimesWordsByTheSound) {
  const std::u16string text = u"Раз, два, три, четыре. Пять, шесть, семь. Восемь, девять. Десять.";
  EventLog log;
  auto sink = std::make_unique<RecordingSink>();
  RecordingSink& record = *sink;
  std::unique_ptr<Speaker> speaker = MakeSpeaker(std::move(sink), log);
  ASSERT_NE(speaker, nullptr);
  speaker->Speak(text, {});
  ASSERT_TRUE(log.WaitFor(Kind::kWord, 3));
  // Heard when played: sample / rate after the first write, never before and at most a poll of
  // the device (and a busy machine's scheduling) after.
  const Clock::time_point first_write = record.record().first_write;
  for (const speech_test::HeardEvent& e : log.events()) {
    const auto due = first_write + std::chrono::microseconds(e.event.sample * 1'000'000 / 22050);
    EXPECT_GT(e.when - due, milliseconds(-5)) << e.event.offset;
    EXPECT_LT(e.when - due, milliseconds(100)) << e.event.offset;
  }

  const auto skip = [&](void (Speaker::*move)(), size_t sentences_before) {
    (speaker.get()->*move)();
    EXPECT_TRUE(log.WaitFor(Kind::kSentence, sentences_before + 1, milliseconds(100)));
    return log.Of(Kind::kSentence).back();
  };
  EXPECT_EQ(Part(text, skip(&Speaker::NextSentence, 1)), u"Пять, шесть, семь.");
  EXPECT_EQ(Part(text, skip(&Speaker::PreviousSentence, 2)), u"Раз, два, три, четыре.");
  EXPECT_EQ(Part(text, skip(&Speaker::PreviousSentence, 3)), u"Раз, два, три, четыре.");
  EXPECT_EQ(record.record().drops.size(), 3U);
  speaker->NextSentence();
  speaker->NextSentence();
  speaker->NextSentence();
  ASSERT_TRUE(log.WaitFor(Kind::kEnd, 1, milliseconds(2000)));
  EXPECT_EQ(Part(text, log.Of(Kind::kSentence).back()), u"Десять.");
  EXPECT_FALSE(speaker->Speaking());
}

size_t CountThreads() {
  return static_cast<size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/task"), {}));
}

TEST(SpeakerTest, OneSpeakerAtATimeAndNoThreadLeft) {
  EventLog log;
  std::unique_ptr<Speaker> first = MakeSpeaker(std::make_unique<RecordingSink>(), log);
  ASSERT_NE(first, nullptr);
  SpeechError error = SpeechError::kNone;
  EXPECT_EQ(Speaker::Create(std::make_unique<RecordingSink>(), log.Listener(), &error), nullptr);
  EXPECT_EQ(error, SpeechError::kBusy);
  first.reset();
  const size_t threads = CountThreads();

  // Destroyed while speaking: the sound stops, the thread ends, and a new speaker can start.
  std::unique_ptr<Speaker> second = MakeSpeaker(std::make_unique<RecordingSink>(), log);
  ASSERT_NE(second, nullptr);
  second->Speak(u"Один, два, три, четыре, пять, вышел зайчик погулять.", {});
  ASSERT_TRUE(log.WaitFor(Kind::kWord, 1));
  const Clock::time_point start = Clock::now();
  second.reset();
  EXPECT_LT(Clock::now() - start, milliseconds(100));
  EXPECT_EQ(CountThreads(), threads);
}

// A device that will not open or fails while playing gives one end event saying so.
TEST(SpeakerTest, AFailingDeviceEndsWithOneError) {
  struct Case {
    const char* name;
    int fail_at_write;
    bool fail_open;
  };
  for (const Case& c : {Case{"open", -1, true}, Case{"write", 2, false}}) {
    SCOPED_TRACE(c.name);
    EventLog log;
    std::unique_ptr<Speaker> speaker = MakeSpeaker(
        std::make_unique<RecordingSink>(NullSink::Pacing::kNone, c.fail_at_write, c.fail_open), log);
    ASSERT_NE(speaker, nullptr);
    speaker->Speak(u"Мама мыла раму. Папа читал газету.", {});
    speaker->WaitUntilDone();
    const std::vector<SpeechEvent> ends = log.Of(Kind::kEnd);
    ASSERT_EQ(ends.size(), 1U);
    EXPECT_EQ(ends[0].error, SpeechError::kNoDevice);
    EXPECT_FALSE(speaker->Speaking());
  }
}

// LUMIREAD_AUDIO chooses as for the page sound; the speech's WAV file is its own, and without a
// device the sound goes nowhere at a device's pace (so that words still follow one another).
TEST(SpeechSinkTest, ChosenAsThePageSoundIs) {
  testing::TempFolder dir;
  struct Case {
    std::string choice;
    std::string file;  // the WAV file written, if any
    bool paced;
    SpeechError error;
  };
  std::vector<Case> cases = {
      {"wav:" + (dir / "out.wav"), dir / "out-speech.wav", false, SpeechError::kNone},
      {"wav:" + (dir / "plain"), dir / "plain-speech", false, SpeechError::kNone},
      {"null", "", true, SpeechError::kNone},
  };
  if (!AlsaSink::DeviceExists()) cases.push_back({"alsa", "", true, SpeechError::kNoDevice});
  const char* saved = std::getenv("LUMIREAD_AUDIO");
  const std::string saved_value = saved != nullptr ? saved : "";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.choice);
    ::setenv("LUMIREAD_AUDIO", c.choice.c_str(), 1);
    SpeechError error = SpeechError::kNone;
    std::unique_ptr<AudioSink> sink = CreateSpeechSink(&error);
    EXPECT_EQ(error, c.error);
    ASSERT_TRUE(sink->Open(22050));
    const std::vector<uint8_t> block(kBlockSize);
    ASSERT_TRUE(sink->Write(block));
    EXPECT_EQ(sink->QueuedBlocks() > 0, c.paced);
    sink->Drop();
    sink->Close();
    sink.reset();
    if (!c.file.empty()) {
      EXPECT_EQ(std::filesystem::file_size(c.file), 44 + kBlockSize);
    }
  }
  if (saved != nullptr) {
    ::setenv("LUMIREAD_AUDIO", saved_value.c_str(), 1);
  } else {
    ::unsetenv("LUMIREAD_AUDIO");
  }
}

// The synthesizer starts once a process, so a missing data folder and a missing voice are
// tried in processes of their own.
TEST(SpeakerDeathTest, MissingDataOrVoiceIsReported) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        SpeechError error = SpeechError::kNone;
        EventLog log;
        const testing::TempFolder empty;
        const bool made = Speaker::Create(std::make_unique<RecordingSink>(), log.Listener(), &error,
                                          empty.path()) != nullptr;
        std::_Exit(made ? 100 : static_cast<int>(error));
      },
      ::testing::ExitedWithCode(static_cast<int>(SpeechError::kNoData)), "");

  // The package's data with the Russian voice and dictionary left out.
  const std::filesystem::path installed = "/usr/lib/x86_64-linux-gnu/espeak-ng-data";
  if (!std::filesystem::is_directory(installed)) GTEST_SKIP() << "no " << installed;
  testing::TempFolder dir;
  const std::filesystem::path data = dir / "espeak-ng-data";
  std::filesystem::create_directory(data);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(installed)) {
    const std::filesystem::path relative = std::filesystem::relative(entry.path(), installed);
    const std::string name = relative.string();
    if (name == "ru_dict" || name.starts_with("lang/zle/ru")) continue;
    if (entry.is_directory()) {
      std::filesystem::create_directories(data / relative);
    } else {
      std::filesystem::create_symlink(entry.path(), data / relative);
    }
  }
  EXPECT_EXIT(
      {
        EventLog log;
        std::unique_ptr<Speaker> speaker = Speaker::Create(
            std::make_unique<RecordingSink>(NullSink::Pacing::kNone), log.Listener(), nullptr, dir.path());
        if (speaker == nullptr) std::_Exit(100);
        speaker->Speak(u"мама", {SpeechVoice::kRussian});
        speaker->WaitUntilDone();
        speaker->Speak(u"мама", {SpeechVoice::kUkrainian});
        speaker->WaitUntilDone();
        const std::vector<SpeechEvent> ends = log.Of(Kind::kEnd);
        const bool as_expected = ends.size() == 2 && ends[0].error == SpeechError::kNoVoice &&
                                 ends[1].error == SpeechError::kNone && log.Of(Kind::kWord).size() == 1;
        std::_Exit(as_expected ? 0 : 101);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace lumiread
