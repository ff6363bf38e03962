// The dispatcher in Qt: the actions it makes from the table, and the way every command runs
// (guard, adults' password, handler, marks).
#include "ui/commands/command_dispatcher.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <vector>

#include "app/settings_store.h"

namespace lumiread {
namespace {

using enum CommandId;

// Says yes or no to every action it is asked about, and remembers which.
class FakeGate : public AdultGate {
 public:
  void RunAsAdult(AdultAction action, std::function<void()> then) override {
    asked.push_back(action);
    if (allow) then();
  }
  std::vector<AdultAction> asked;
  bool allow = false;
};

// The action of the item with the command in the bar's popups; null when there is none.
QAction* ItemOf(QMenuBar& bar, const Menu& menu, CommandId id) {
  const MenuEntry* entry = menu.Find(id);
  if (entry == nullptr) return nullptr;
  const QString label = QString::fromStdU16String(entry->label);
  std::vector<QList<QAction*>> lists{bar.actions()};
  while (!lists.empty()) {
    const QList<QAction*> actions = lists.back();
    lists.pop_back();
    for (QAction* action : actions) {
      if (action->text() == label && action->menu() == nullptr) return action;
      if (action->menu() != nullptr) lists.push_back(action->menu()->actions());
    }
  }
  return nullptr;
}

class CommandDispatcherTest : public ::testing::Test {
 protected:
  CommandDispatcherTest() {
    book_info_.Parse(u"menu-book=true\r\nmenu-audio=true\r\nmenu-options=true\r\nsearch=false\r\n");
    commands_.SetAdultGate(&gate_);
  }

  void Install() { commands_.Install(window_, *window_.menuBar(), BuildMenu(book_info_, {})); }

  SettingsStore book_info_;
  SettingsStore user_config_;
  CommandDispatcher commands_{book_info_, user_config_, {}};
  FakeGate gate_;
  QMainWindow window_;
};

TEST_F(CommandDispatcherTest, ItemsAndKeysComeFromTheTable) {
  commands_.On(kBookmark, [] {});
  commands_.On(kPrint, [] {});
  Install();
  QMenuBar& bar = *window_.menuBar();
  const Menu& menu = commands_.menu();
  // Items nobody handles, the table's inert ones among them, are shown disabled.
  EXPECT_TRUE(ItemOf(bar, menu, kBookmark)->isEnabled());
  EXPECT_FALSE(ItemOf(bar, menu, kForward)->isEnabled());
  EXPECT_FALSE(ItemOf(bar, menu, kNotes)->isEnabled());
  // A key that opens a dialog is its item's; the others are the window's own.
  EXPECT_EQ(ItemOf(bar, menu, kPrint)->shortcut(), QKeySequence(QStringLiteral("Ctrl+P")));
  EXPECT_TRUE(ItemOf(bar, menu, kBookmark)->shortcut().isEmpty());
  QStringList window_keys;
  for (const QAction* action : window_.actions()) window_keys << action->shortcut().toString();
  EXPECT_TRUE(window_keys.contains(QStringLiteral("Ctrl+B")));
  EXPECT_TRUE(window_keys.contains(QStringLiteral("F11")));
  EXPECT_FALSE(window_keys.contains(QStringLiteral("Ctrl+P")));
  EXPECT_TRUE(ItemOf(bar, menu, kVolume40)->isCheckable());
  EXPECT_FALSE(ItemOf(bar, menu, kAudioStop)->isCheckable());
}

TEST_F(CommandDispatcherTest, ACommandRunsAfterItsGuardAndThePassword) {
  std::vector<int> ran;
  commands_.On(kSearch, [&] { ran.push_back(1); });
  commands_.On(kOptions, [&] { ran.push_back(2); });
  commands_.OnEach<VolumeStep>([&](const VolumeStep& step) { ran.push_back(step.percent); });
  Install();
  commands_.Run(kSearch);  // the book switched search off
  commands_.Run(kOptions);
  EXPECT_EQ(gate_.asked, std::vector<AdultAction>{AdultAction::kSettings});
  EXPECT_TRUE(ran.empty());
  gate_.allow = true;
  commands_.Run(kOptions);
  commands_.Run(kVolume60);
  commands_.Run(kNotes);  // nobody handles it: nothing happens
  EXPECT_EQ(ran, (std::vector<int>{2, 60}));
}

// A feature turns its commands on and off with its state: item, key and Run follow.
TEST_F(CommandDispatcherTest, ADisabledCommandNeitherRunsNorHoldsItsKey) {
  int ran = 0;
  commands_.On(kReadAloud, [&] { ++ran; });
  commands_.On(kStopReading, [&] { ++ran; });
  commands_.SetEnabled(kStopReading, false);  // before the actions are made
  Install();
  QMenuBar& bar = *window_.menuBar();
  const auto key = [&](const char* sequence) {
    for (QAction* action : window_.actions())
      if (action->shortcut() == QKeySequence(QString::fromLatin1(sequence))) return action;
    return static_cast<QAction*>(nullptr);
  };
  ASSERT_NE(key("Esc"), nullptr);
  EXPECT_FALSE(key("Esc")->isEnabled());
  EXPECT_FALSE(ItemOf(bar, commands_.menu(), kStopReading)->isEnabled());
  commands_.Run(kStopReading);
  EXPECT_EQ(ran, 0);

  commands_.SetEnabled(kStopReading, true);
  commands_.SetEnabled(kReadAloud, false);
  EXPECT_TRUE(key("Esc")->isEnabled());
  EXPECT_TRUE(ItemOf(bar, commands_.menu(), kStopReading)->isEnabled());
  EXPECT_FALSE(key("F5")->isEnabled());
  EXPECT_FALSE(ItemOf(bar, commands_.menu(), kReadAloud)->isEnabled());
  commands_.Run(kReadAloud);
  commands_.Run(kStopReading);
  EXPECT_EQ(ran, 1);
  // Enabling a command nobody handles leaves its item grey.
  commands_.SetEnabled(kNotes, true);
  EXPECT_FALSE(ItemOf(bar, commands_.menu(), kNotes)->isEnabled());
}

TEST_F(CommandDispatcherTest, MarksFollowTheStoredSettingsAndTheFeatures) {
  bool full_screen = false;
  commands_.On(kFullScreen, [&] { full_screen = !full_screen; });
  commands_.AddMarks([&](MenuMarks& marks) { marks.full_screen = full_screen; });
  user_config_.Parse(u"audio-volume=40\r\n");
  book_info_.Parse(u"menu-fullscreen=true\r\n");
  Install();
  QMenuBar& bar = *window_.menuBar();
  EXPECT_TRUE(ItemOf(bar, commands_.menu(), kVolume40)->isChecked());
  EXPECT_FALSE(ItemOf(bar, commands_.menu(), kFullScreen)->isChecked());
  commands_.Run(kFullScreen);
  EXPECT_TRUE(ItemOf(bar, commands_.menu(), kFullScreen)->isChecked());
  EXPECT_TRUE(commands_.menu().Find(kFullScreen)->checked);
}

// A row may have several keys (the history's "Ctrl+Left; Alt+Left"): all are the window's.
TEST_F(CommandDispatcherTest, EveryKeyOfARowIsTheWindows) {
  commands_.On(kBack, [] {});
  commands_.On(kForward, [] {});
  Install();
  QStringList window_keys;
  for (const QAction* action : window_.actions()) {
    for (const QKeySequence& key : action->shortcuts()) window_keys << key.toString();
  }
  for (const char* key : {"Ctrl+Left", "Alt+Left", "Ctrl+Right", "Alt+Right"})
    EXPECT_TRUE(window_keys.contains(QString::fromLatin1(key))) << key;
}

}  // namespace
}  // namespace lumiread
