/*
 * Checks the answer log: how recorded text is classified, how entries are keyed and stamped by an
 * injected clock, what the recorded handler is told, and how RenderAnswerLog lays the log out as a
 * tree. Times feeds a fixed sequence of local times, the first of which becomes the log's start
 * time. RecordingTree flattens the rendered tree into parent indices and labels for comparison.
 */
#include "stats/answer_log.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "stats/answer_tree.h"

namespace lumiread {
namespace {

// A local time as the log's clock would report it.
std::time_t Local(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // A tm_isdst of -1 leaves daylight saving to mktime, so the result matches the wall-clock time
  // in the zone the tests run in.
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

// A clock that returns the queued times in turn, the last one forever.
AnswerClock Times(std::vector<std::time_t> times) {
  // For {a, b} the calls return a, b, b, b and so on.
  return [times, i = size_t{0}]() mutable { return times[i < times.size() - 1 ? i++ : i]; };
}

struct RecordedItem {
  int parent;  // index of the parent item, -1 for a top item
  std::u16string label;
  const AnswerEntry* entry;
};

// Records the tree as a flat list; an item handle is its index + 1.
class RecordingTree : public AnswerTreeSink {
 public:
  AnswerTreeItem InsertItem(AnswerTreeItem parent, const std::u16string& label,
                            const AnswerEntry* entry) override {
    // A null parent is handle 0 and becomes -1; handle k becomes index k - 1.
    items.push_back({static_cast<int>(reinterpret_cast<intptr_t>(parent)) - 1, label, entry});
    return reinterpret_cast<AnswerTreeItem>(static_cast<intptr_t>(items.size()));
  }
  std::vector<RecordedItem> items;
};

TEST(AnswerLogTest, ClassifiesByKeywordsLastOfWrongRightControlWins) {
  const struct {
    const char* text;
    AnswerType type;
  } cases[] = {
      {"Type=wrong&Text=2+2&Answer=4&Enter=5", AnswerType::kWrong},
      {"Type=right&Text=2+2&Answer=4&Enter=4", AnswerType::kRight},
      {"Type=kontrol", AnswerType::kControlWork},
      {"Type=kontrol&Note=Type=right", AnswerType::kControlWork},
      {"Type=right&Type=wrong", AnswerType::kRight},
      {"type=right", AnswerType::kNone},  // keywords are case-sensitive
      {"", AnswerType::kNone},
  };
  // The winner is set by priority, not position: kontrol beats right and right beats wrong, so
  // Type=kontrol&Note=Type=right is control work.
  for (const auto& c : cases) EXPECT_EQ(ClassifyAnswer(c.text), c.type) << c.text;
}

TEST(AnswerLogTest, OrdersByPageThenArrivalAndKeepsTimes) {
  const std::time_t t0 = Local(2024, 3, 3, 14, 7, 0);
  // The constructor takes t0 as the start time, and each RecordAnswer takes the next time, so page
  // 2's answer is stamped t0 + 2.
  AnswerLog log(Times({t0, t0 + 1, t0 + 2, t0 + 3}));
  log.RecordAnswer(5, u"/B", "Type=right");
  log.RecordAnswer(2, u"/A", "Type=wrong");
  log.RecordAnswer(5, u"/B", "Type=wrong");

  // Arrival counts from 1 across all pages, and entries sort by page before arrival, so page 2's
  // answer, the second to arrive, comes first.
  std::vector<std::pair<int32_t, uint32_t>> keys;
  for (const auto& [key, entry] : log.entries()) keys.emplace_back(key.page, key.arrival);
  EXPECT_EQ(keys, (std::vector<std::pair<int32_t, uint32_t>>{{2, 2}, {5, 1}, {5, 3}}));
  EXPECT_EQ(log.StartTime(), t0);
  EXPECT_EQ(log.LastChangeTime(), t0 + 3);
  EXPECT_EQ(log.entries().begin()->second.time, t0 + 2);
  EXPECT_EQ(log.entries().begin()->second.page_path, u"/A");
}

TEST(AnswerLogTest, TellsTheRecordedHandlerOfEveryEntry) {
  const std::time_t t0 = Local(2024, 3, 3, 14, 7, 0);
  AnswerLog log(Times({t0, t0 + 5}));
  std::vector<std::pair<int32_t, AnswerEntry>> seen;
  log.SetRecordedHandler([&](int32_t page, const AnswerEntry& entry) { seen.emplace_back(page, entry); });
  log.RecordAnswer(4, u"/A", "Type=right");
  // A given time is used as is, even when it is earlier than the start, and text without a keyword
  // still reaches the handler.
  log.RecordAnswerAt(t0 - 100, 2, u"/B", "no keyword");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].first, 4);
  EXPECT_EQ(seen[0].second.time, t0 + 5);
  EXPECT_EQ(seen[0].second.type, AnswerType::kRight);
  EXPECT_EQ(seen[1].first, 2);
  EXPECT_EQ(seen[1].second.time, t0 - 100);
  EXPECT_EQ(seen[1].second.text, "no keyword");
  // The last change is the latest recorded entry's time, not the largest time seen.
  EXPECT_EQ(log.LastChangeTime(), t0 - 100);
}

TEST(AnswerLogTest, RendersStartTimeCategoriesEntriesAndControlWorkTasks) {
  // The start shows as 14:07, while every answer is stamped 09:05:07 by the repeated second time.
  AnswerLog log(Times({Local(2024, 3, 3, 14, 7, 0), Local(2024, 3, 3, 9, 5, 7)}));
  log.RecordAnswer(3, u"/Часть/Урок", "Type=kontrol");
  log.RecordAnswer(1, u"/Part/Lesson", "Type=right&Answer=2&Enter=2");
  log.RecordAnswer(2, u"/Part/Other", "no keyword");  // recorded, never shown
  log.RecordAnswer(4, u"/Part/Wrong", "Type=wrong");
  ASSERT_EQ(log.entries().size(), 4u);

  RecordingTree tree;
  RenderAnswerLog(log, tree);

  // Index 0 is the start and indices 1 to 3 are the wrong, right and control-work categories.
  // Entries follow in page order under their category. The control-work entry at 5 gets five task
  // items whose labels are not in its recorded text. The wrong answer on page 4 comes last.
  const std::vector<std::pair<int, std::u16string>> expected = {
      {-1, u"03-03-2024 14:07"},   {0, u"Неправильные ответы"},     {0, u"Правильные ответы"},
      {0, u"Контрольные работы"},  {2, u"09:05:07 - /Part/Lesson"}, {3, u"09:05:07 - /Часть/Урок"},
      {5, u"20:33 - Задача 1 --"}, {5, u"20:34 - Задача 2 +"},      {5, u"20:35 - Задача 3 +"},
      {5, u"20:36 - Задача 4 --"}, {5, u"20:38 - Задача 5 +"},      {1, u"09:05:07 - /Part/Wrong"},
  };
  ASSERT_EQ(tree.items.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(tree.items[i].parent, expected[i].first) << i;
    EXPECT_EQ(tree.items[i].label, expected[i].second) << i;
  }
  // Only entry items carry their entry, and the shown text is the entry's own.
  EXPECT_EQ(AnswerText(tree.items[4].entry), "Type=right&Answer=2&Enter=2");
  EXPECT_EQ(AnswerText(tree.items[11].entry), "Type=wrong");
  for (size_t i : {0, 1, 2, 3, 6, 10}) EXPECT_EQ(AnswerText(tree.items[i].entry), std::nullopt) << i;
}

TEST(AnswerLogTest, EmptyLogRendersTopAndCategoriesOnly) {
  AnswerLog log(Times({Local(1999, 12, 31, 23, 59, 59)}));
  RecordingTree tree;
  RenderAnswerLog(log, tree);
  RenderAnswerLog(log, tree);  // a second log goes after the first, at the top level
  // Each render adds a start item and three categories, so two renders give eight items, and the
  // second start sits at index 4.
  ASSERT_EQ(tree.items.size(), 8u);
  // The start label drops the seconds.
  EXPECT_EQ(tree.items[0].label, u"31-12-1999 23:59");
  EXPECT_EQ(tree.items[4].parent, -1);
  EXPECT_EQ(tree.items[5].parent, 4);
}

}  // namespace
}  // namespace lumiread
