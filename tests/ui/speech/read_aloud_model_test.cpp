// Reading aloud's decisions: what the commands and the speaker button allow in each state, which
// events count, and that only the first failure of a run is told.
#include "ui/speech/read_aloud_model.h"

#include <gtest/gtest.h>

#include "app/settings_store.h"

namespace lumiread {
namespace {

// Reading needs both switches on. The button is then shown, and enabled only on a text page; stop
// and skip appear only while speaking.
TEST(ReadAloudModelTest, CommandsFollowTheSwitchesThePageAndTheSpeech) {
  struct Case {
    bool book;
    bool reader;
    bool text_page;
    bool speaking;
    ReadAloudCommands commands;
  } cases[] = {
      {true, true, true, false, {.read = true, .button_shown = true, .button_enabled = true}},
      {true,
       true,
       true,
       true,
       {.read = true, .stop = true, .skip = true, .button_shown = true, .button_enabled = true}},
      // A movie page: nothing to read, the button shown greyed.
      {true, true, false, false, {.button_shown = true}},
      {false, true, true, false, {}},
      {true, false, true, false, {}},
  };
  for (const Case& c : cases) {
    ReadAloudModel model(c.book, c.reader);
    model.SetTextPage(c.text_page);
    // 7 is any utterance id; only the speaking state matters here.
    if (c.speaking) model.Started(7);
    EXPECT_EQ(model.commands(), c.commands) << c.book << c.reader << c.text_page << c.speaking;
  }
}

// Started replaces the current id and Stopped leaves none current, so events of an older utterance
// never count.
TEST(ReadAloudModelTest, OnlyTheTextBeingReadCounts) {
  ReadAloudModel model(true, true);
  EXPECT_FALSE(model.Current(0));
  model.Started(3);
  EXPECT_TRUE(model.Current(3));
  EXPECT_FALSE(model.Current(2));
  model.Started(4);
  EXPECT_FALSE(model.Current(3));
  model.Stopped();
  EXPECT_FALSE(model.Current(4));
  EXPECT_FALSE(model.speaking());
}

TEST(ReadAloudModelTest, TheFirstFailureIsToldAndOnlyADeviceLeavesTheFeature) {
  ReadAloudModel model(true, true);
  model.SetTextPage(true);
  EXPECT_FALSE(model.Fail(SpeechError::kNone));
  // kNoDevice is told but keeps reading offered, since words can still be shown.
  EXPECT_TRUE(model.Fail(SpeechError::kNoDevice));
  EXPECT_TRUE(model.commands().read) << "the words are still shown without sound";
  // A later failure is not told, yet kNoVoice takes the feature away and leaves every command off.
  EXPECT_FALSE(model.Fail(SpeechError::kNoVoice));
  EXPECT_FALSE(model.offered());
  EXPECT_EQ(model.commands(), ReadAloudCommands{});

  ReadAloudModel no_data(true, true);
  // kNoData, as a run's first failure, is told and takes the feature away at once.
  EXPECT_TRUE(no_data.Fail(SpeechError::kNoData));
  EXPECT_FALSE(no_data.offered());
}

TEST(ReadAloudModelTest, SwitchesReadFromTheBookAndTheReader) {
  SettingsStore unset;
  SettingsStore off;
  // "false" and "0" both read as off; an empty store reads as on for both switches.
  off.Parse(u"menu-read-aloud=false\r\nread-aloud=0\r\n");
  EXPECT_TRUE(ReadAloudAllowedByBook(unset));
  EXPECT_TRUE(ReadAloudSwitchedOn(unset));
  EXPECT_FALSE(ReadAloudAllowedByBook(off));
  EXPECT_FALSE(ReadAloudSwitchedOn(off));
}

}  // namespace
}  // namespace lumiread
