// Reading aloud's decisions without a toolkit: whether the feature is offered (the book's key and
// the adults' setting), which of its commands hold now, which speech events belong to the text
// being read, and which failure the reader is told of.
#pragma once

#include <cstdint>
#include <string_view>

#include "speech/speech_error.h"

namespace lumiread {

class SettingsStore;

// BookInfo's key that keeps the feature (on when not set), and the reader's setting in
// UserConfig that the adults switch it off with (on when not set).
inline constexpr std::u16string_view kReadAloudBookKey = u"menu-read-aloud";
inline constexpr std::u16string_view kReadAloudUserKey = u"read-aloud";

bool ReadAloudAllowedByBook(const SettingsStore& book_info);
bool ReadAloudSwitchedOn(const SettingsStore& user_config);

// What the commands and the speaker button allow now.
struct ReadAloudCommands {
  bool read = false;            // F5, the button when nothing is spoken
  bool stop = false;            // Esc, the button while speaking
  bool skip = false;            // the next and the previous sentence
  bool button_shown = false;    // the feature is offered
  bool button_enabled = false;  // a text page, or something is spoken
  friend bool operator==(const ReadAloudCommands&, const ReadAloudCommands&) = default;
};

class ReadAloudModel {
 public:
  ReadAloudModel(bool allowed_by_book, bool switched_on)
      : allowed_by_book_(allowed_by_book), switched_on_(switched_on) {}

  bool allowed_by_book() const { return allowed_by_book_; }
  bool offered() const { return allowed_by_book_ && switched_on_ && !broken_; }
  void SetSwitchedOn(bool on) { switched_on_ = on; }
  void SetTextPage(bool text_page) { text_page_ = text_page; }

  // The text numbered utterance (Speaker::Speak's number) is spoken from now on.
  void Started(uint64_t utterance) { utterance_ = utterance; }
  // Nothing is spoken any more: events of the text before are ignored.
  void Stopped() { utterance_ = 0; }
  bool speaking() const { return utterance_ != 0; }
  // Whether an event of this utterance is about the text being spoken.
  bool Current(uint64_t utterance) const { return utterance != 0 && utterance == utterance_; }

  // Speech failed: true when the reader is to be told, the first time in a run (later failures
  // only go to the log). Without a device the words are still shown; any other failure takes
  // the feature away for the run, since nothing can be spoken.
  bool Fail(SpeechError error);

  ReadAloudCommands commands() const;

 private:
  bool allowed_by_book_;
  bool switched_on_;
  bool broken_ = false;
  bool text_page_ = false;
  bool told_ = false;
  uint64_t utterance_ = 0;
};

}  // namespace lumiread
