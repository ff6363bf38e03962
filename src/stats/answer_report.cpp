/*
 * Builds the parents' answer report from journal records: answers group per title path into
 * exercise rows and per local calendar day into right and wrong counts, with control-work answers
 * counted in exercises only. The rows become UTF-8 CSV with a byte-order mark, localized headings
 * and a separator chosen by language; records can also be regrouped into one AnswerLog per run.
 */
#include "stats/answer_report.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <tuple>

#include "stats/local_time.h"
#include "text/text_codec.h"

namespace lumiread {
namespace {

std::u16string Ascii(std::string_view text) { return std::u16string(text.begin(), text.end()); }

// The title path's last segment and what is above it; "/" inside titles cannot be told apart
// from the separator, as in every title path.
void SplitPath(const std::u16string& path, ExerciseReport& exercise) {
  // Splits at the last slash: "A/B/C" gives chapter "A/B" and exercise "C"; a path with no slash
  // leaves the chapter empty.
  const size_t slash = path.rfind(u'/');
  if (slash == std::u16string::npos) {
    exercise.exercise = path;
    return;
  }
  exercise.chapter = path.substr(0, slash);
  exercise.exercise = path.substr(slash + 1);
}

// One CSV field: quoted, with quotes doubled, when it holds the separator, a quote or a line break.
void AppendCsvField(std::string& out, std::u16string_view field, char separator) {
  const std::string text = Utf16ToUtf8(field);
  // The field is quoted only when it holds the separator, a quote, a CR or an LF; with ';' the
  // text a"b becomes "a""b".
  if (text.find_first_of(std::string{separator, '"', '\r', '\n'}) == std::string::npos) {
    out += text;
    return;
  }
  out += '"';
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

void AppendCsvRow(std::string& out, const std::vector<std::u16string>& fields, char separator) {
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out += separator;
    AppendCsvField(out, fields[i], separator);
  }
  out += "\r\n";
}

std::u16string Number(int value) { return Ascii(std::to_string(value)); }

}  // namespace

std::optional<std::string_view> AnswerField(std::string_view text, std::string_view name) {
  size_t start = 0;
  // Fields are split on '&'; after the last one start passes the end and the loop stops. Only name
  // followed by '=' matches, so "Type=right&Enter=5" with name "Enter" yields "5", and the first
  // match wins.
  while (start <= text.size()) {
    const size_t end = std::min(text.find('&', start), text.size());
    const std::string_view field = text.substr(start, end - start);
    if (field.size() > name.size() && field.starts_with(name) && field[name.size()] == '=') {
      return field.substr(name.size() + 1);
    }
    start = end + 1;
  }
  return std::nullopt;
}

AnswerReport BuildAnswerReport(std::span<const HistoryRecord> records) {
  AnswerReport report;
  std::map<std::u16string, ExerciseReport> exercises;
  std::map<std::tuple<int, int, int>, DayReport> days;
  for (const HistoryRecord& record : records) {
    const AnswerType type = ClassifyAnswer(record.text);
    // Texts with no type keyword count nowhere, and the first-try flag is set only by the first
    // typed record of a path.
    if (type == AnswerType::kNone) continue;
    auto [it, added] = exercises.try_emplace(record.page_path);
    ExerciseReport& exercise = it->second;
    if (added) {
      exercise.page_path = record.page_path;
      SplitPath(record.page_path, exercise);
      exercise.first_try_right = type == AnswerType::kRight;
    }
    ++exercise.attempts;
    exercise.right += type == AnswerType::kRight;
    exercise.wrong += type == AnswerType::kWrong;
    // Records are in arrival order; the last one seen is the last attempt.
    exercise.page = record.page;
    exercise.last_type = type;
    exercise.last_time = record.time;
    // Question and answer are taken afresh from each record, so the last one wins; with no Enter
    // field the whole text is shown.
    exercise.question = Cp1251ToUtf16(AnswerField(record.text, "Text").value_or(std::string_view()));
    exercise.last_answer = Cp1251ToUtf16(AnswerField(record.text, "Enter").value_or(record.text));
    // Control-work answers count in the exercise rows but not in the daily totals.
    if (type == AnswerType::kControlWork) continue;
    const std::tm tm = LocalTime(record.time);
    // Days are keyed by local year, month and day, so the map orders them by date.
    DayReport& day = days[{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday}];
    day.year = tm.tm_year + 1900;
    day.month = tm.tm_mon + 1;
    day.day = tm.tm_mday;
    day.right += type == AnswerType::kRight;
    day.wrong += type == AnswerType::kWrong;
  }
  for (auto& [path, exercise] : exercises) report.exercises.push_back(std::move(exercise));
  // The map orders exercises by title path; the stable sort by last page number keeps that order
  // among exercises of the same page.
  std::stable_sort(report.exercises.begin(), report.exercises.end(),
                   [](const ExerciseReport& a, const ExerciseReport& b) { return a.page < b.page; });
  for (const auto& [key, day] : days) report.days.push_back(day);
  return report;
}

std::vector<AnswerLog> AnswerLogsOfRuns(std::span<const HistoryRecord> records) {
  std::map<std::time_t, std::vector<const HistoryRecord*>> runs;
  // Runs group by their start time in ascending order, each keeping the records' file order.
  for (const HistoryRecord& record : records) runs[record.run_start].push_back(&record);
  std::vector<AnswerLog> logs;
  logs.reserve(runs.size());
  for (const auto& [start, run] : runs) {
    // Each log's clock returns its run start, so StartTime is that start, while entries keep their
    // own times through RecordAnswerAt.
    AnswerLog& log = logs.emplace_back([start = start] { return start; });
    for (const HistoryRecord* record : run)
      log.RecordAnswerAt(record->time, record->page, record->page_path, record->text);
  }
  return logs;
}

std::u16string AnswerTypeLabel(AnswerType type) {
  switch (type) {
    case AnswerType::kNone:
      return {};
    case AnswerType::kWrong:
      return u"неверно";
    case AnswerType::kRight:
      return u"верно";
    case AnswerType::kControlWork:
      return u"контрольная работа";
  }
  return {};
}

std::u16string FormatAnswerTime(std::time_t time) {
  const std::tm tm = LocalTime(time);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min);
  return Ascii(buf);
}

std::vector<std::u16string> AnswerReportColumns() {
  return {u"Раздел",  u"Задание",          u"Вопрос",          u"Попыток", u"Верно",
          u"Неверно", u"С первой попытки", u"Последний ответ", u"Итог",    u"Когда"};
}

std::vector<std::u16string> AnswerReportRow(const ExerciseReport& e) {
  return {e.chapter,
          e.exercise,
          e.question,
          Number(e.attempts),
          Number(e.right),
          Number(e.wrong),
          e.first_try_right ? u"да" : u"нет",
          e.last_answer,
          AnswerTypeLabel(e.last_type),
          FormatAnswerTime(e.last_time)};
}

std::string CsvTable(std::span<const std::vector<std::u16string>> rows, char separator) {
  std::string out = "\xEF\xBB\xBF";
  for (const std::vector<std::u16string>& row : rows) AppendCsvRow(out, row, separator);
  return out;
}

std::string AnswerReportCsv(const AnswerReport& report, char separator) {
  std::vector<std::vector<std::u16string>> rows = {AnswerReportColumns()};
  for (const ExerciseReport& exercise : report.exercises) rows.push_back(AnswerReportRow(exercise));
  return CsvTable(rows, separator);
}

char CsvSeparatorFor(std::string_view language) { return language == "ru" || language == "uk" ? ';' : ','; }

}  // namespace lumiread
