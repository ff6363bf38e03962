// The parents' report over a book's answer history: each exercise with its attempts, whether the
// first try was right and the last answer; the right and wrong answers of each day; a CSV export.
#pragma once

#include <ctime>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "stats/answer_journal.h"
#include "stats/answer_log.h"

namespace lumiread {

struct ExerciseReport {
  std::u16string page_path;  // the exercise page's title path
  std::u16string chapter;    // the title path above the page ("" for a top-level page)
  std::u16string exercise;   // the page's own title
  int32_t page = 0;          // its number in the table of contents at its last answer
  int attempts = 0;          // answers that say right, wrong or control work
  int right = 0;
  int wrong = 0;
  bool first_try_right = false;
  // The last attempt: its result, the question and the answer given ("Text=" and "Enter=" of the
  // stored text; the whole text when it has no "Enter=" field), and when it came.
  AnswerType last_type = AnswerType::kNone;
  std::u16string question;
  std::u16string last_answer;
  std::time_t last_time = 0;
};

struct DayReport {
  int year = 0;
  int month = 0;  // 1-12
  int day = 0;    // 1-31
  int right = 0;
  int wrong = 0;
};

struct AnswerReport {
  std::vector<ExerciseReport> exercises;  // in the order of the table of contents
  std::vector<DayReport> days;            // days with right or wrong answers, oldest first (local time)
};

// Answers whose text says neither right, wrong nor control work are not attempts.
AnswerReport BuildAnswerReport(std::span<const HistoryRecord> records);

// The answers of each run as that run's log (start time and entries), oldest run first.
std::vector<AnswerLog> AnswerLogsOfRuns(std::span<const HistoryRecord> records);

// A field of a stored answer text ("Type=right&Text=2 + 1&Answer=3&Enter=3"): the value after
// "name=" up to the next "&", none when the text has no such field.
std::optional<std::string_view> AnswerField(std::string_view text, std::string_view name);

// "верно", "неверно", "контрольная работа"; empty for kNone.
std::u16string AnswerTypeLabel(AnswerType type);
// "YYYY-MM-DD HH:MM" in local time.
std::u16string FormatAnswerTime(std::time_t time);

// The report's columns and an exercise's fields under them, as the table and the CSV show them:
// chapter, exercise, question, attempts, right, wrong, first try right ("да"/"нет"), last answer,
// its result, its time.
std::vector<std::u16string> AnswerReportColumns();
std::vector<std::u16string> AnswerReportRow(const ExerciseReport& exercise);

// Rows as CSV: UTF-8 with a byte-order mark (spreadsheets read the encoding from it), CRLF line
// ends, fields parted by separator and quoted where they hold the separator, a quote or a line
// break.
std::string CsvTable(std::span<const std::vector<std::u16string>> rows, char separator = ',');

// The exercises as CSV (CsvTable), with a header row.
std::string AnswerReportCsv(const AnswerReport& report, char separator = ',');

// The separator the spreadsheets of a language (its two-letter code, "ru") expect: ';' where the
// decimal mark is a comma (Russian, Ukrainian), else ','.
char CsvSeparatorFor(std::string_view language);

}  // namespace lumiread
