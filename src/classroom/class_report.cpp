/*
 * Builds the teacher's class report from the answers rows of the class database and lays it out as
 * table rows and CSV. ReadClassReport checks the schema version first, runs one filtered query,
 * and turns each row into a ClassAnswer, collecting book titles on the way. BuildClassReport
 * groups those answers per class, pupil and book and hands each group to BuildAnswerReport.
 * AddToClass then folds every pupil's exercises into per-exercise class totals. ClassReportRows
 * and ClassReportCsv only read the finished report.
 */
#include "classroom/class_report.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <new>
#include <tuple>

#include "classroom/class_connection.h"
#include "classroom/class_schema.h"
#include "text/text_codec.h"

namespace lumiread {
namespace {

// The LEFT JOIN keeps answers whose book has no row in lumiread.books; such answers get an empty
// title. An empty filter value disables its condition. The ORDER BY keeps each pupil's answers in
// time order, with machine and journal offset breaking ties between equal times.
constexpr std::string_view kAnswersSql =
    "SELECT a.class, a.pupil, a.book, coalesce(b.title, ''), a.run_start, a.answered_at, a.page, "
    "a.title_path,"
    " a.answer FROM lumiread.answers a LEFT JOIN lumiread.books b ON b.book = a.book"
    " WHERE ($1 = '' OR a.class = $1) AND ($2 = '' OR a.book = $2)"
    " ORDER BY a.class, a.pupil, a.book, a.answered_at, a.machine, a.journal_offset";
// Must equal the number of columns selected above; ReadClassReport rejects a result of any other
// width.
constexpr int kAnswerColumns = 9;

// The whole text must be one number: "12x", an empty text or NULL all fail. A value beyond the
// range of Number also fails, because from_chars then reports result_out_of_range.
template <typename Number>
bool ReadNumber(const std::optional<std::string>& text, Number& value) {
  if (!text || text->empty()) return false;
  const auto [end, status] = std::from_chars(text->data(), text->data() + text->size(), value);
  return status == std::errc() && end == text->data() + text->size();
}

// One row of kAnswersSql; false when a value is missing or of another type.
bool ReadAnswer(const std::vector<std::optional<std::string>>& row, ClassAnswer& answer, std::string& title) {
  // The columns are read by position in kAnswersSql's select list: 4 run_start, 5 answered_at, 6
  // page, 7 title_path, 8 answer. A NULL in any of them rejects the whole row.
  if (std::any_of(row.begin(), row.end(), [](const auto& value) { return !value; })) return false;
  int64_t run_start = 0;
  int64_t time = 0;
  if (!ReadNumber(row[4], run_start) || !ReadNumber(row[5], time) || !ReadNumber(row[6], answer.record.page))
    return false;
  std::optional<std::string> text = DecodeBytea(*row[8]);
  if (!text) return false;
  answer.class_name = *row[0];
  answer.pupil = *row[1];
  answer.book = *row[2];
  title = *row[3];
  answer.record.run_start = static_cast<std::time_t>(run_start);
  answer.record.time = static_cast<std::time_t>(time);
  answer.record.page_path = Utf8ToUtf16(*row[7]);
  answer.record.text = std::move(*text);
  return true;
}

// Exercises are keyed by book and page path, so the same exercise seen in several pupils' reports
// merges into one entry. Each pupil entry adds one to pupils, and adds one to solved only when its
// last answer was right.
void AddToClass(std::map<std::pair<std::string, std::u16string>, ClassExercise>& exercises,
                const PupilReport& pupil) {
  for (const ExerciseReport& e : pupil.answers.exercises) {
    ClassExercise& c = exercises[{pupil.book, e.page_path}];
    c.book = pupil.book;
    c.page_path = e.page_path;
    c.chapter = e.chapter;
    c.exercise = e.exercise;
    c.page = e.page;
    ++c.pupils;
    c.solved += e.last_type == AnswerType::kRight;
    c.attempts += e.attempts;
    c.right += e.right;
    c.wrong += e.wrong;
  }
}

}  // namespace

ClassReport BuildClassReport(const std::vector<ClassAnswer>& answers,
                             std::map<std::string, std::string> book_titles) {
  // A pupil's answers to a book, in the order given.
  std::map<std::tuple<std::string, std::string, std::string>, std::vector<HistoryRecord>> groups;
  // Because the map orders by its tuple key, pupils come out sorted by class, pupil and book
  // whatever the input order. Within a group the records keep the order of the input.
  for (const ClassAnswer& answer : answers)
    groups[{answer.class_name, answer.pupil, answer.book}].push_back(answer.record);
  ClassReport report;
  report.book_titles = std::move(book_titles);
  std::map<std::pair<std::string, std::u16string>, ClassExercise> exercises;
  for (const auto& [key, records] : groups) {
    PupilReport& pupil = report.pupils.emplace_back();
    std::tie(pupil.class_name, pupil.pupil, pupil.book) = key;
    pupil.answers = BuildAnswerReport(records);
    AddToClass(exercises, pupil);
  }
  // The map yields exercises in (book, page_path) order. The stable sort by (book, page) keeps
  // that order among exercises sharing a page.
  for (auto& [key, exercise] : exercises) report.exercises.push_back(std::move(exercise));
  std::stable_sort(report.exercises.begin(), report.exercises.end(), [](const auto& a, const auto& b) {
    return std::tie(a.book, a.page) < std::tie(b.book, b.page);
  });
  return report;
}

std::optional<ClassReport> ReadClassReport(ClassConnection& connection, const ClassReportFilter& filter,
                                           ClassError* error) {
  const std::optional<int> version = ReadClassSchemaVersion(connection, error);
  if (!version) return std::nullopt;
  // A database without the version table yields an empty report. The reader creates no tables.
  if (*version == 0) return ClassReport{};
  // Tables of an older version are brought forward here. A newer version fails with kNewerSchema.
  if (!PrepareClassSchema(connection, error)) return std::nullopt;
  // $1 is the class and $2 the book digest. Either may be empty to match every value.
  const std::array<SqlValue, 2> values = {{{filter.class_name}, {filter.book}}};
  const std::optional<SqlRows> rows = connection.Run(kAnswersSql, values, error);
  if (!rows) return std::nullopt;
  if (rows->columns != kAnswerColumns) {
    Fail(error, ClassErrorCode::kForeignSchema, "the answers have another shape");
    return std::nullopt;
  }
  try {
    std::vector<ClassAnswer> answers;
    answers.reserve(rows->rows.size());
    std::map<std::string, std::string> titles;
    for (const auto& row : rows->rows) {
      std::string title;
      // The element is emplaced before it is read into. On a bad row the whole read fails anyway,
      // so the half-filled entry is never used.
      if (!ReadAnswer(row, answers.emplace_back(), title)) {
        Fail(error, ClassErrorCode::kForeignSchema, "an answer of another shape");
        return std::nullopt;
      }
      // Empty titles are skipped, so ClassReportRows falls back to the book's digest for those
      // books.
      if (!title.empty()) titles[answers.back().book] = title;
    }
    return BuildClassReport(answers, std::move(titles));
  } catch (const std::bad_alloc&) {
    Fail(error, ClassErrorCode::kNoMemory);
    return std::nullopt;
  }
}

std::vector<std::u16string> ClassReportColumns() {
  // Three leading headers for class, pupil and book. The per-exercise columns follow, so each
  // header lines up with a field of ClassReportRows.
  std::vector<std::u16string> columns = {u"Класс", u"Ученик", u"Книга"};
  for (std::u16string& column : AnswerReportColumns()) columns.push_back(std::move(column));
  return columns;
}

// Produces one row per exercise per pupil, so a pupil with no exercises gives no rows.
std::vector<std::vector<std::u16string>> ClassReportRows(const ClassReport& report) {
  std::vector<std::vector<std::u16string>> rows;
  for (const PupilReport& pupil : report.pupils) {
    const auto title = report.book_titles.find(pupil.book);
    // The book cell shows its title when one is known and otherwise the digest.
    const std::u16string book = Utf8ToUtf16(title != report.book_titles.end() ? title->second : pupil.book);
    for (const ExerciseReport& exercise : pupil.answers.exercises) {
      std::vector<std::u16string> row = {Utf8ToUtf16(pupil.class_name), Utf8ToUtf16(pupil.pupil), book};
      for (std::u16string& field : AnswerReportRow(exercise)) row.push_back(std::move(field));
      rows.push_back(std::move(row));
    }
  }
  return rows;
}

std::string ClassReportCsv(const ClassReport& report, char separator) {
  // The header row goes first, then the data rows in the report's pupil order.
  std::vector<std::vector<std::u16string>> rows = {ClassReportColumns()};
  for (std::vector<std::u16string>& row : ClassReportRows(report)) rows.push_back(std::move(row));
  return CsvTable(rows, separator);
}

}  // namespace lumiread
