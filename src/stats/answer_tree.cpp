/*
 * Draws one answer log into a tree control through AnswerTreeSink: a top item labelled with the
 * log's start time, three category items under it, and one item per answer under its category,
 * carrying a pointer to that answer so AnswerText can later turn a selected item back into its
 * stored text. Labels are built with snprintf and widened unit by unit.
 */
#include "stats/answer_tree.h"

#include <array>
#include <cstdio>

#include "stats/local_time.h"

namespace lumiread {
namespace {

// The formatted labels are plain ASCII digits and punctuation.
std::u16string Ascii(const char* text) {
  return std::u16string(text, text + std::char_traits<char>::length(text));
}

std::u16string StartLabel(std::time_t time) {
  const std::tm tm = LocalTime(time);
  char buf[64];
  // tm_mon counts from 0 and tm_year from 1900, hence the +1 and +1900; the label reads
  // day-month-year, then hour:minute.
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d %02d:%02d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900,
                tm.tm_hour, tm.tm_min);
  return Ascii(buf);
}

std::u16string EntryLabel(const AnswerEntry& entry) {
  const std::tm tm = LocalTime(entry.time);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d - ", tm.tm_hour, tm.tm_min, tm.tm_sec);
  // The time prefix "HH:MM:SS - " is followed by the entry's page path.
  return Ascii(buf) + entry.page_path;
}

// Placeholder task lines shown under every control work.
constexpr std::array<const char16_t*, 5> kControlWorkTasks = {u"20:33 - Задача 1 --", u"20:34 - Задача 2 +",
                                                              u"20:35 - Задача 3 +", u"20:36 - Задача 4 --",
                                                              u"20:38 - Задача 5 +"};

}  // namespace

void RenderAnswerLog(const AnswerLog& log, AnswerTreeSink& sink) {
  AnswerTreeItem top = sink.InsertItem(nullptr, StartLabel(log.StartTime()), nullptr);
  // Indexed by AnswerType: wrong, right, control work.
  const std::array<AnswerTreeItem, 3> categories = {
      sink.InsertItem(top, u"Неправильные ответы", nullptr),
      sink.InsertItem(top, u"Правильные ответы", nullptr),
      sink.InsertItem(top, u"Контрольные работы", nullptr),
  };
  for (const auto& [key, entry] : log.entries()) {
    // kNone has no category item, so such entries get no tree item at all.
    if (entry.type == AnswerType::kNone) continue;
    AnswerTreeItem item =
        sink.InsertItem(categories[static_cast<int>(entry.type) - 1], EntryLabel(entry), &entry);
    if (entry.type != AnswerType::kControlWork) continue;
    // Only control works get the fixed task lines as children.
    for (const char16_t* task : kControlWorkTasks) sink.InsertItem(item, task, nullptr);
  }
}

std::optional<std::string> AnswerText(const AnswerEntry* entry) {
  // Top, category and task items carry null data.
  if (entry == nullptr) return std::nullopt;
  return entry->text;
}

}  // namespace lumiread
