/*
 * Checks the answer report built from history records. Each exercise page gets its attempt counts,
 * first-try result and last answer, answers are tallied per local day, each run becomes its own
 * answer log, and fields are read from the stored "Key=value&..." text. The report is written as
 * CSV that starts with a UTF-8 byte-order mark and uses a separator chosen for the language.
 * Record texts go through Utf16ToCp1251 before the report reads them, and the expected report
 * fields are UTF-16 again.
 */
#include "stats/answer_report.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "text/text_codec.h"

namespace lumiread {
namespace {

// tm_isdst = -1 lets mktime decide whether daylight saving applies, so the stamp lands on the
// given local wall-clock time, and the per-day counts below fall on the intended dates.
std::time_t Local(int year, int month, int day, int hour, int minute) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

// Record times are small offsets in seconds from these run stamps, such as kRun1 + 95 at 14:01:35,
// so every record stays on its run's local day.
const std::time_t kRun1 = Local(2024, 3, 3, 14, 0);
const std::time_t kRun2 = Local(2024, 3, 4, 9, 0);

// The text is stored as windows-1251 bytes, so each expected string below depends on the report
// decoding them back.
HistoryRecord Record(std::time_t run, std::time_t time, int32_t page, std::u16string path,
                     std::u16string text) {
  return {run, time, page, std::move(path), Utf16ToCp1251(text)};
}

// Two runs on two days: a wrong then right exercise, one right at once, a control work, an answer
// without a keyword, and the first exercise again on the second day.
std::vector<HistoryRecord> History() {
  return {
      Record(kRun1, kRun1 + 60, 7, u"/Сложение/Прибавляем один", u"Type=wrong&Text=2 + 1&Answer=3&Enter=4"),
      Record(kRun1, kRun1 + 70, 7, u"/Сложение/Прибавляем один", u"Type=right&Text=2 + 1&Answer=3&Enter=3"),
      Record(kRun1, kRun1 + 80, 3, u"/Счёт/Считаем", u"Type=right&Text=Сколько яблок?&Answer=5&Enter=5"),
      Record(kRun1, kRun1 + 90, 9, u"/Проверь себя", u"Type=kontrol"),
      Record(kRun1, kRun1 + 95, 4, u"/Счёт/Без ключа", u"Text=nothing said"),
      Record(kRun2, kRun2 + 30, 7, u"/Сложение/Прибавляем один", u"Type=wrong&Text=2 + 1&Answer=3&Enter=5"),
  };
}

TEST(AnswerReportTest, EachExerciseHasItsAttemptsFirstTryAndLastAnswer) {
  const std::vector<HistoryRecord> history = History();
  const AnswerReport report = BuildAnswerReport(history);
  // In the order of the contents; the page without a keyword is no exercise.
  ASSERT_EQ(report.exercises.size(), 3u);
  // /Счёт comes first although it was answered after the first /Сложение record, so the order does
  // not follow time. The chapter and the exercise are the path split at its last '/', so
  // "/Счёт/Считаем" gives "/Счёт" and "Считаем".
  const ExerciseReport& count = report.exercises[0];
  EXPECT_EQ(count.chapter, u"/Счёт");
  EXPECT_EQ(count.exercise, u"Считаем");
  EXPECT_EQ(count.attempts, 1);
  EXPECT_TRUE(count.first_try_right);
  EXPECT_EQ(count.question, u"Сколько яблок?");

  // The three attempts span both runs: wrong then right on the first day, wrong on the second.
  // That gives right 1 and wrong 2, a first try that failed, and last fields from the second-day
  // record with Enter=5.
  const ExerciseReport& add = report.exercises[1];
  EXPECT_EQ(add.page_path, u"/Сложение/Прибавляем один");
  EXPECT_EQ(add.attempts, 3);
  EXPECT_EQ(add.right, 1);
  EXPECT_EQ(add.wrong, 2);
  EXPECT_FALSE(add.first_try_right);
  EXPECT_EQ(add.last_type, AnswerType::kWrong);
  EXPECT_EQ(add.last_answer, u"5");
  EXPECT_EQ(add.question, u"2 + 1");
  EXPECT_EQ(add.last_time, kRun2 + 30);

  // A control work has no Text, Answer or Enter field, yet it still counts as an exercise. Its
  // path "/Проверь себя" has no second '/', so its chapter is empty.
  const ExerciseReport& check = report.exercises[2];
  EXPECT_EQ(check.chapter, u"");
  EXPECT_EQ(check.exercise, u"Проверь себя");
  EXPECT_EQ(check.last_type, AnswerType::kControlWork);
  EXPECT_FALSE(check.first_try_right);
  EXPECT_EQ(check.last_answer, u"Type=kontrol");  // no "Enter=": the whole text
}

TEST(AnswerReportTest, CountsRightAndWrongPerLocalDay) {
  const std::vector<HistoryRecord> history = History();
  const AnswerReport report = BuildAnswerReport(history);
  // On 2024-03-03 the right answers are the second /Сложение record and /Счёт, and the wrong one
  // is the first /Сложение record. The record without Type adds nothing.
  ASSERT_EQ(report.days.size(), 2u);
  EXPECT_EQ((std::vector<int>{report.days[0].year, report.days[0].month, report.days[0].day,
                              report.days[0].right, report.days[0].wrong}),
            (std::vector<int>{2024, 3, 3, 2, 1}));  // the control work counts neither way
  EXPECT_EQ((std::vector<int>{report.days[1].day, report.days[1].right, report.days[1].wrong}),
            (std::vector<int>{4, 0, 1}));
  // An empty history yields no day entries.
  EXPECT_TRUE(BuildAnswerReport({}).days.empty());
}

TEST(AnswerReportTest, RunsBecomeLogsOfTheirOwn) {
  const std::vector<HistoryRecord> history = History();
  const std::vector<AnswerLog> logs = AnswerLogsOfRuns(history);
  // Records are grouped by their run stamp: five for kRun1 and one for kRun2.
  ASSERT_EQ(logs.size(), 2u);
  // StartTime is the run stamp itself, kRun1, not the first record's time, kRun1 + 60.
  EXPECT_EQ(logs[0].StartTime(), kRun1);
  // The record without a Type still counts as an entry of the log, although the report skips it.
  EXPECT_EQ(logs[0].entries().size(), 5u);
  EXPECT_EQ(logs[1].StartTime(), kRun2);
  ASSERT_EQ(logs[1].entries().size(), 1u);
  // entries() iterates as key/value pairs, and the key carries the page number.
  const AnswerEntry& entry = logs[1].entries().begin()->second;
  EXPECT_EQ(logs[1].entries().begin()->first.page, 7);
  EXPECT_EQ(entry.time, kRun2 + 30);
  EXPECT_EQ(entry.type, AnswerType::kWrong);
}

// A key matches only when it is whole and followed by '='. "Ent" therefore finds nothing, "Enter="
// with nothing after it gives an empty string rather than nullopt, and empty text gives nullopt.
TEST(AnswerReportTest, FindsFieldsOfTheStoredText) {
  const std::string text = "Type=right&Text=2 + 1&Answer=3&Enter=&Answers=9";
  EXPECT_EQ(AnswerField(text, "Type"), "right");
  EXPECT_EQ(AnswerField(text, "Text"), "2 + 1");
  EXPECT_EQ(AnswerField(text, "Answer"), "3");  // not "Answers"
  EXPECT_EQ(AnswerField(text, "Enter"), "");
  EXPECT_EQ(AnswerField(text, "Ent"), std::nullopt);
  EXPECT_EQ(AnswerField("", "Type"), std::nullopt);
}

TEST(AnswerReportTest, CsvQuotesOnlyWhereFieldsNeedIt) {
  AnswerReport report;
  ExerciseReport& e = report.exercises.emplace_back();
  e.chapter = u"/Задачи, \"трудные\"";
  e.exercise = u"Строка 1\nстрока 2";
  e.question = u"a\rb";
  e.attempts = 2;
  e.right = 1;
  e.wrong = 1;
  e.last_answer = u"плохо";
  e.last_type = AnswerType::kRight;
  e.last_time = Local(2024, 3, 3, 9, 5);
  // A field is quoted when it holds the separator, a quote, a line feed or a carriage return, and
  // inner quotes are doubled. Rows end in CRLF, a false first_try_right prints нет, kRight prints
  // верно, and the time is local YYYY-MM-DD HH:MM.
  const std::string csv = AnswerReportCsv(report);
  const std::string expected =
      "\xEF\xBB\xBF"
      "Раздел,Задание,Вопрос,Попыток,Верно,Неверно,С первой попытки,Последний ответ,Итог,Когда\r\n"
      "\"/Задачи, \"\"трудные\"\"\",\"Строка 1\nстрока 2\",\"a\rb\",2,1,1,нет,плохо,верно,2024-03-03 "
      "09:05\r\n";
  EXPECT_EQ(csv, expected);

  // Parted by ';' (Russian and Ukrainian spreadsheets), a comma needs no quotes, a ';' does.
  e.chapter = u"/Задачи, трудные";
  e.last_answer = u"3;4";
  EXPECT_EQ(AnswerReportCsv(report, ';'),
            "\xEF\xBB\xBF"
            "Раздел;Задание;Вопрос;Попыток;Верно;Неверно;С первой попытки;Последний ответ;Итог;Когда\r\n"
            "/Задачи, трудные;\"Строка 1\nстрока 2\";\"a\rb\";2;1;1;нет;\"3;4\";верно;2024-03-03 09:05\r\n");
}

TEST(AnswerReportTest, CsvSeparatorFollowsTheSpreadsheetsOfTheLanguage) {
  // ru and uk pick ';', while en, the C locale name and an empty code fall back to ','.
  EXPECT_EQ(CsvSeparatorFor("ru"), ';');
  EXPECT_EQ(CsvSeparatorFor("uk"), ';');
  EXPECT_EQ(CsvSeparatorFor("en"), ',');
  EXPECT_EQ(CsvSeparatorFor("C"), ',');
  EXPECT_EQ(CsvSeparatorFor(""), ',');
}

}  // namespace
}  // namespace lumiread
