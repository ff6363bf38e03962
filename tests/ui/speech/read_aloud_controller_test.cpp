// Reading aloud without a window or a web engine: a fake page gives the text and records the
// words marked on it, the speaker speaks into a null sink paced as a device, a reporter records
// what the reader is told.
#include "ui/speech/read_aloud_controller.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QSignalSpy>
#include <QToolButton>
#include <atomic>
#include <utility>
#include <vector>

#include "app/settings_store.h"
#include "audio/null_sink.h"
#include "support/event_waits.h"
#include "support/recording_reporter.h"
#include "ui/commands/command_dispatcher.h"

namespace lumiread {
namespace {

// The waits end as soon as their condition holds, so this only bounds how long a failing test
// hangs.
constexpr int kWaitMs = 20000;
// Two sentences: "Мама" at 0, "Папа" at 16.
constexpr char16_t kText[] = u"Мама мыла раму. Папа читал книгу вслух.";

class FakePage : public SpokenPage {
 public:
  bool ShowsText() const override { return text_page; }
  // Answers from the event loop, as the web page does; held answers wait for Answer().
  void ReadText(size_t limit, std::function<void(std::u16string)> take) override {
    // A new request replaces any unanswered one. The text is cut to limit UTF-16 units when asked,
    // not when answered, and substr returns the whole text if limit is larger.
    pending = [take = std::move(take), text = text.substr(0, limit)] { take(text); };
    // With hold set, the reply waits for an explicit Answer(), so a test can change the page
    // between request and reply.
    if (!hold)
      QMetaObject::invokeMethod(
          this, [this] { Answer(); }, Qt::QueuedConnection);
  }
  // Records every mark in order as (offset, length) in UTF-16 units; tests read the latest word as
  // shown.back().
  void ShowWord(size_t offset, size_t length) override { shown.emplace_back(offset, length); }
  void ClearWord() override { ++cleared; }

  void Answer() {
    // exchange empties pending before calling it, so a second Answer, or the queued one after a
    // held answer, does nothing.
    if (pending) std::exchange(pending, nullptr)();
  }
  // Changes the page kind and emits Changed, as a navigation would; the tests expect a reading in
  // progress to stop on it.
  void Show(bool text) {
    text_page = text;
    emit Changed();
  }

  // May be replaced by a test before the next ReadText.
  std::u16string text = kText;
  bool text_page = true;
  bool hold = false;
  // The one unanswered request, or empty.
  std::function<void()> pending;
  std::vector<std::pair<size_t, size_t>> shown;
  int cleared = 0;
};

// Make must run before a test body touches page_ or controller_; each test builds its controller
// there.
class ReadAloudControllerTest : public ::testing::Test {
 protected:
  // book is parsed into the book's own settings before the controller reads them. made_with is the
  // error the factory reports. Any error except kNone and kNoDevice yields no speaker, while
  // kNoDevice still yields one over the null sink, so words keep being marked.
  void Make(std::u16string_view book = u"", SpeechError made_with = SpeechError::kNone) {
    book_info_.Parse(book);
    auto page = std::make_unique<FakePage>();
    // A raw pointer taken before ownership moves to the controller; it is valid only until
    // controller_ is reset.
    page_ = page.get();
    controller_ = std::make_unique<ReadAloudController>(
        std::move(page), &button_, book_info_, user_config_, [this] { ++saves_; }, reporter_, commands_,
        [this, made_with](SpeechListener listener, SpeechError* error) -> std::unique_ptr<Speaker> {
          *error = made_with;
          if (made_with != SpeechError::kNone && made_with != SpeechError::kNoDevice) return nullptr;
          // The test hears what the controller hears, and may tell it more.
          listener_ = listener;
          return Speaker::Create(
              std::make_unique<NullSink>(NullSink::Pacing::kRealTime),
              [this, listener](const SpeechEvent& event) {
                // Remembers the utterance the speaker is on, so a test can forge an event for the
                // current one.
                utterance_ = event.utterance;
                listener(event);
              },
              error);
        });
  }

  // Re-checks at each WordShown until at least count words have been marked. The count covers the
  // whole test, not just the time since the call, hence shown + 1 below.
  bool WaitForWords(size_t count) {
    return testing::SignalWait()
        .On(controller_.get(), &ReadAloudController::WordShown)
        .Until([&] { return page_->shown.size() >= count; }, kWaitMs);
  }
  // Re-checks at each ReadingEnded until the controller no longer speaks.
  bool WaitForEnd() {
    return testing::SignalWait()
        .On(controller_.get(), &ReadAloudController::ReadingEnded)
        .Until([&] { return !controller_->speaking(); }, kWaitMs);
  }
  bool Enabled(CommandId id) const { return commands_.IsEnabled(id); }

  // book_info_ holds the book's own settings and user_config_ the reader's; the dispatcher reads
  // both.
  SettingsStore book_info_;
  SettingsStore user_config_;
  // Counts calls of the save callback given to the controller.
  int saves_ = 0;
  testing::RecordingReporter reporter_;
  // Declared after the stores it is given, so it is built after them and destroyed before them.
  CommandDispatcher commands_{book_info_, user_config_, {}};
  QToolButton button_;
  FakePage* page_ = nullptr;
  // The listener the controller handed the factory, kept so a test can feed it events directly.
  SpeechListener listener_;
  std::atomic<uint64_t> utterance_{0};
  // Declared last, so it is destroyed first, while everything it was given still exists.
  std::unique_ptr<ReadAloudController> controller_;
};

TEST_F(ReadAloudControllerTest, ReadsThePageWordByWordUntilStopped) {
  Make();
  EXPECT_TRUE(Enabled(CommandId::kReadAloud));
  EXPECT_FALSE(Enabled(CommandId::kStopReading)) << "Esc belongs to the page while nothing is read";
  EXPECT_FALSE(Enabled(CommandId::kNextSentence));
  EXPECT_FALSE(button_.isHidden());
  EXPECT_EQ(button_.toolTip(), QStringLiteral("Читать вслух"));

  commands_.Run(CommandId::kReadAloud);
  ASSERT_TRUE(WaitForWords(2));
  // Offsets are UTF-16 units: "Мама " is 5 units, so "мыла" starts at 5.
  EXPECT_EQ(page_->shown[0], std::make_pair(size_t{0}, size_t{4}));  // "Мама"
  EXPECT_EQ(page_->shown[1], std::make_pair(size_t{5}, size_t{4}));  // "мыла"
  EXPECT_TRUE(controller_->speaking());
  EXPECT_TRUE(Enabled(CommandId::kStopReading));
  EXPECT_TRUE(Enabled(CommandId::kPreviousSentence));
  EXPECT_EQ(button_.toolTip(), QStringLiteral("Остановить чтение"));

  commands_.Run(CommandId::kStopReading);
  EXPECT_FALSE(controller_->speaking());
  // Stopping unmarks at once, and only once.
  EXPECT_EQ(page_->cleared, 1);
  const size_t shown = page_->shown.size();
  // Gives any late event of the stopped utterance time to arrive; none may mark a word.
  testing::RunEventLoopFor(400);
  EXPECT_EQ(page_->shown.size(), shown) << "no word of a stopped text is marked";
  EXPECT_FALSE(Enabled(CommandId::kStopReading));
  EXPECT_TRUE(reporter_.told.empty());

  // The button reads and stops too.
  button_.click();
  ASSERT_TRUE(WaitForWords(shown + 1));
  EXPECT_EQ(page_->shown[shown].first, 0u) << "from the top again";
  button_.click();
  EXPECT_FALSE(controller_->speaking());
}

TEST_F(ReadAloudControllerTest, NextSentenceSkipsAndTheEndUnmarks) {
  Make();
  commands_.Run(CommandId::kReadAloud);
  ASSERT_TRUE(WaitForWords(1));
  commands_.Run(CommandId::kNextSentence);
  ASSERT_TRUE(testing::SignalWait()
                  .On(controller_.get(), &ReadAloudController::WordShown)
                  .Until([&] { return page_->shown.back().first >= 16; }, kWaitMs));
  // "Мама мыла раму. " is 4+1+4+1+4+1+1 = 16 units, so the skip lands on "Папа" at 16.
  EXPECT_EQ(page_->shown.back(), std::make_pair(size_t{16}, size_t{4}))
      << "the next word is the sentence's first";
  ASSERT_TRUE(WaitForEnd());
  // 16 plus 5 for "Папа ", 6 for "читал " and 6 for "книгу " gives 33.
  EXPECT_EQ(page_->shown.back().first, 33u);  // "вслух", the last word
  // The single unmark comes at the end; skipping a sentence does not unmark.
  EXPECT_EQ(page_->cleared, 1);
  EXPECT_FALSE(Enabled(CommandId::kNextSentence));
  EXPECT_TRUE(Enabled(CommandId::kReadAloud));
}

TEST_F(ReadAloudControllerTest, AnotherPageStopsAndAMoviePageHasNothingToRead) {
  Make();
  commands_.Run(CommandId::kReadAloud);
  ASSERT_TRUE(WaitForWords(1));
  page_->Show(false);
  EXPECT_FALSE(controller_->speaking());
  EXPECT_FALSE(Enabled(CommandId::kReadAloud));
  EXPECT_FALSE(button_.isEnabled());
  EXPECT_FALSE(button_.isHidden());
  commands_.Run(CommandId::kReadAloud);
  EXPECT_FALSE(page_->pending) << "nothing asked of a movie page";

  // A text that arrives after its page went is not read.
  page_->Show(true);
  page_->hold = true;
  commands_.Run(CommandId::kReadAloud);
  // hold keeps the request open, and this second Show counts as another page, so the pending text
  // belongs to a page that is gone.
  page_->Show(true);
  const size_t shown = page_->shown.size();
  // Delivers the stale text; the loop run after it gives any wrongly started reading the chance to
  // mark words.
  page_->Answer();
  testing::RunEventLoopFor(400);
  EXPECT_FALSE(controller_->speaking());
  EXPECT_EQ(page_->shown.size(), shown);

  // A page without text is said so.
  page_->text = u"  \n ";
  // hold is still set, so Answer below delivers the text at once and the note can be checked
  // without running the loop.
  commands_.Run(CommandId::kReadAloud);
  page_->Answer();
  EXPECT_FALSE(controller_->speaking());
  ASSERT_EQ(reporter_.notes.size(), 1u);
}

TEST_F(ReadAloudControllerTest, TheAdultsSwitchAndTheBookTakeTheFeatureAway) {
  Make();
  QCheckBox box;
  controller_->BindSwitch(box);
  EXPECT_TRUE(box.isChecked());
  commands_.Run(CommandId::kReadAloud);
  ASSERT_TRUE(WaitForWords(1));
  // Turning the switch off stops the reading, writes read-aloud=false to the reader's settings,
  // and saves once.
  box.setChecked(false);
  EXPECT_FALSE(controller_->speaking());
  EXPECT_FALSE(user_config_.GetBool(u"read-aloud", true));
  EXPECT_EQ(saves_, 1);
  EXPECT_TRUE(button_.isHidden());
  EXPECT_FALSE(Enabled(CommandId::kReadAloud));
  box.setChecked(true);
  EXPECT_TRUE(Enabled(CommandId::kReadAloud));
  // Reset before Make, so two controllers are never bound to the same button and dispatcher at
  // once.
  controller_.reset();

  // The book's own setting greys the switch and hides the feature, whatever the reader chose.
  Make(u"menu-read-aloud=false\r\n");
  QCheckBox book_off;
  controller_->BindSwitch(book_off);
  EXPECT_FALSE(book_off.isChecked());
  EXPECT_FALSE(book_off.isEnabled());
  EXPECT_TRUE(button_.isHidden());
  EXPECT_FALSE(Enabled(CommandId::kReadAloud));
}

TEST_F(ReadAloudControllerTest, NoSpeechDataIsToldOnceAndTakesTheFeatureAway) {
  Make(u"", SpeechError::kNoData);
  // Holding the reply makes everything the controller does with the text happen inside Answer, so
  // the report can be checked right after it.
  page_->hold = true;
  commands_.Run(CommandId::kReadAloud);
  page_->Answer();
  ASSERT_EQ(reporter_.told.size(), 1u);
  EXPECT_EQ(reporter_.told[0].caption, QStringLiteral("Чтение вслух"));
  EXPECT_TRUE(reporter_.told[0].text.contains(QStringLiteral("espeak-ng-data")));
  EXPECT_FALSE(Enabled(CommandId::kReadAloud));
  EXPECT_TRUE(button_.isHidden());
}

TEST_F(ReadAloudControllerTest, WithoutADeviceTheWordsStillShowAndOneMessageIsTold) {
  Make(u"", SpeechError::kNoDevice);
  commands_.Run(CommandId::kReadAloud);
  ASSERT_TRUE(WaitForWords(1));
  ASSERT_EQ(reporter_.told.size(), 1u);
  EXPECT_TRUE(reporter_.told[0].text.contains(QStringLiteral("без звука")));
  // The voice lost after that is logged, not told again; nothing more can be read.
  listener_({.kind = SpeechEvent::Kind::kEnd, .utterance = utterance_, .error = SpeechError::kNoVoice});
  ASSERT_TRUE(WaitForEnd());
  EXPECT_EQ(reporter_.told.size(), 1u);
  EXPECT_EQ(reporter_.warnings.size(), 1u);
  // After kNoDevice then kNoVoice the feature is gone, though only the first failure was told.
  EXPECT_FALSE(Enabled(CommandId::kReadAloud));
}

}  // namespace
}  // namespace lumiread
