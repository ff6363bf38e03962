/*
 * Reads one book entry's page text aloud with the speech engine and reports where each sentence
 * and word begins in the sound. Say mounts nothing itself: it loads the contents tree from the
 * archive that RunSay mounted, finds the entry by title path, and reads the page text by the
 * entry's index. Speak runs the speaker to its end, gathering the events it reports into Spoken,
 * and Print writes them either as tab-separated lines or as JSON with the words nested under their
 * sentences. RunSay releases the archive after Say returns, whatever its status.
 */
#include "lumiread-book/say_command.h"

#include <iostream>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <vector>

#include "app/book_stores.h"
#include "audio/null_sink.h"
#include "audio/wav_sink.h"
#include "book/archive_book_source.h"
#include "book/content_tree.h"
#include "lumiread-book/book_mount.h"
#include "lumiread-book/exit_codes.h"
#include "search/book_pages.h"
#include "speech/speaker.h"
#include "speech/spoken_text.h"
#include "text/text_codec.h"
#include "vfs/book_archive.h"
#include "vfs/vfs_error.h"

namespace lumiread {
namespace {

// The page command's exit statuses for a page that cannot be built.
int PageStatus(SearchError error) {
  // Only called with an error other than kNone; any error besides damage and memory counts as a
  // page too large and gives 8.
  switch (error) {
    case SearchError::kDamaged:
      return 4;
    case SearchError::kNoMemory:
      return 7;
    default:
      return 8;
  }
}

// rate is the speaker's sample rate, so a sample number divided by it gives seconds; end holds the
// single end event, whose sample is the sound's total length.
struct Spoken {
  int rate = 0;
  std::vector<SpeechEvent> events;  // sentences and words
  SpeechEvent end;
};

// Speaks the text through to its end into the sink; false with *error when it could not.
bool Speak(std::u16string_view text, SpeechVoice voice, std::unique_ptr<AudioSink> sink, Spoken& spoken,
           SpeechError* error) {
  // The event callback may run while Speak waits, so the mutex guards every write into spoken.
  std::mutex mutex;
  std::unique_ptr<Speaker> speaker = Speaker::Create(
      std::move(sink),
      [&](const SpeechEvent& event) {
        std::lock_guard lock(mutex);
        (event.kind == SpeechEvent::Kind::kEnd ? spoken.end : spoken.events.emplace_back()) = event;
      },
      error);
  // Create fails before any sound is made, with *error set through the pointer passed to it.
  if (!speaker) return false;
  spoken.rate = speaker->sample_rate();
  SpeechSettings settings;
  settings.voice = voice;
  speaker->Speak(text, settings);
  speaker->WaitUntilDone();
  // spoken.end is read below without the lock only after the speaker is destroyed.
  speaker.reset();
  *error = spoken.end.error;
  // Success is decided by the end event, so a speech run that starts but fails midway still
  // returns false.
  return spoken.end.error == SpeechError::kNone;
}

void Print(std::u16string_view text, SpeechVoice voice, const Spoken& spoken, bool json) {
  // Offsets and lengths count UTF-16 units, so the substring is cut from the UTF-16 text before
  // conversion; for offset 6 and length 5 in "Hello world" it yields "world".
  const auto part = [&](const SpeechEvent& e) { return Utf16ToUtf8(text.substr(e.offset, e.length)); };
  if (!json) {
    std::cout << "voice\t" << SpeechVoiceName(voice) << "\nrate\t" << spoken.rate << "\ntext\t"
              << Utf16ToUtf8(text) << "\n";
    for (const SpeechEvent& e : spoken.events) {
      std::cout << (e.kind == SpeechEvent::Kind::kSentence ? "sentence\t" : "word\t") << e.sample << "\t"
                << e.offset << "\t" << e.length << "\t" << part(e) << "\n";
    }
    std::cout << "samples\t" << spoken.end.sample << "\n";
    return;
  }
  nlohmann::json sentences = nlohmann::json::array();
  // Words attach to the most recent sentence; a word event that arrives before any sentence has no
  // parent and is left out of the JSON, although the text output lists it.
  for (const SpeechEvent& e : spoken.events) {
    const nlohmann::json item = {
        {"offset", e.offset}, {"length", e.length}, {"sample", e.sample}, {"text", part(e)}};
    if (e.kind == SpeechEvent::Kind::kSentence) {
      sentences.push_back(item);
      sentences.back()["words"] = nlohmann::json::array();
    } else if (!sentences.empty()) {
      sentences.back()["words"].push_back(item);
    }
  }
  const nlohmann::json out = {{"voice", SpeechVoiceName(voice)},
                              {"rate", spoken.rate},
                              {"text", Utf16ToUtf8(text)},
                              {"samples", spoken.end.sample},
                              {"sentences", std::move(sentences)}};
  std::cout << out.dump(2) << "\n";
}

int Say(const SayOptions& options) {
  VfsArchive& archive = *GetBookArchive();
  const SettingsStore& book_info = GetBookInfo();
  ArchiveBookSource source(archive, book_info);
  ContentTree tree;
  if (!tree.Load(source, nullptr)) {
    std::cerr << "lumiread-book: the book has no contents file\n";
    return static_cast<int>(VfsError::kNotFound);
  }
  const ContentNode* entry = tree.Find(Utf8ToUtf16(options.title_path));
  if (entry == nullptr) {
    std::cerr << "lumiread-book: no entry " << options.title_path << "\n";
    return static_cast<int>(VfsError::kNotFound);
  }
  SearchError page_error = SearchError::kNone;
  const std::u16string page_text =
      ReadPageText(archive, book_info, ListBookPages(tree)[static_cast<size_t>(entry->index)], &page_error);
  if (page_error != SearchError::kNone) {
    std::cerr << "lumiread-book: " << options.title_path << ": " << DescribeSearchError(page_error) << "\n";
    return PageStatus(page_error);
  }
  // An empty page is only reported; speaking goes on and the command still ends with 0.
  if (page_text.empty()) std::cerr << "lumiread-book: " << options.title_path << " shows no text\n";

  const std::u16string_view text = SpokenPart(page_text);
  // A book without a language setting is spoken with the voice for "ru".
  const SpeechVoice voice = VoiceForBookLanguage(book_info.GetString(u"language", u"ru"));
  std::unique_ptr<AudioSink> sink;
  // Without --wav the sound is still synthesized so that the sample positions are real, but it
  // goes to a sink that discards it.
  if (options.wav.empty()) {
    sink = std::make_unique<NullSink>();
  } else {
    sink = std::make_unique<WavSink>(options.wav);
  }
  Spoken spoken;
  SpeechError error = SpeechError::kNone;
  if (!Speak(text, voice, std::move(sink), spoken, &error)) {
    // kNoDevice here means the WAV sink could not be opened, so it maps to the cannot-write status
    // instead of no speech.
    if (error == SpeechError::kNoDevice) {
      std::cerr << "lumiread-book: cannot write " << options.wav << "\n";
      return kCannotWrite;
    }
    std::cerr << "lumiread-book: cannot speak " << SpeechVoiceName(voice) << ": "
              << DescribeSpeechError(error) << "\n";
    return kNoSpeech;
  }
  Print(text, voice, spoken, options.json);
  return 0;
}

}  // namespace

int RunSay(const SayOptions& options) {
  // A mount failure returns the mount's own status before anything is read.
  if (const int status = MountBook(options.book, options.key_hex); status != 0) return status;
  const int status = Say(options);
  ReleaseBookArchive();
  return status;
}

}  // namespace lumiread
