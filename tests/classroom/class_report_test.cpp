/*
 * Checks that the class report built from answer rows matches the parents' per-pupil report. Each
 * pupil's exercise rows must equal what BuildAnswerReport gives for the same records, and the
 * class CSV must be the parents' CSV with class, pupil and book columns in front. A second test
 * traces the per-exercise class totals and their order.
 */
#include "classroom/class_report.h"

#include <gtest/gtest.h>

#include "classroom/journals.h"
#include "text/text_codec.h"

namespace lumiread {
namespace {

// Wraps each record as one pupil's answer in one class, all under the book digest "b00k".
std::vector<ClassAnswer> Answers(const std::string& class_name, const std::string& pupil,
                                 const std::vector<HistoryRecord>& records) {
  std::vector<ClassAnswer> answers;
  for (const HistoryRecord& record : records) answers.push_back({class_name, pupil, "b00k", record});
  return answers;
}

TEST(ClassReportTest, EachPupilsExercisesAsTheParentsReportHasThem) {
  const std::vector<HistoryRecord> anya = testing::PupilAnswers(0, 25);
  const std::vector<HistoryRecord> borya = testing::PupilAnswers(1, 12);
  std::vector<ClassAnswer> answers = Answers("5Б", "Аня", anya);
  for (ClassAnswer& a : Answers("5Б", "Боря", borya)) answers.push_back(std::move(a));
  const ClassReport report = BuildClassReport(answers, {{"b00k", "Математика"}});

  ASSERT_EQ(report.pupils.size(), 2u);
  EXPECT_EQ(report.pupils[0].pupil, "Аня");
  const AnswerReport own = BuildAnswerReport(anya);
  ASSERT_EQ(report.pupils[0].answers.exercises.size(), own.exercises.size());
  for (size_t i = 0; i < own.exercises.size(); ++i)
    EXPECT_EQ(AnswerReportRow(report.pupils[0].answers.exercises[i]), AnswerReportRow(own.exercises[i]));

  // The CSV is the parents' CSV with the class, the pupil and the book in front.
  const std::string csv = ClassReportCsv(report);
  const std::string parents = AnswerReportCsv(own);
  ASSERT_TRUE(csv.starts_with("\xEF\xBB\xBF"));
  // The parents' header line, without its three leading bytes and cut at its first CRLF.
  const std::string parents_header = parents.substr(3, parents.find("\r\n") - 3);
  EXPECT_TRUE(csv.starts_with("\xEF\xBB\xBFКласс,Ученик,Книга," + parents_header + "\r\n")) << csv;
  const std::string first_parent_row = parents.substr(parents.find("\r\n") + 2);
  EXPECT_NE(csv.find("5Б,Аня,Математика," + first_parent_row.substr(0, first_parent_row.find("\r\n"))),
            std::string::npos);
  // One row per exercise of every pupil.
  EXPECT_EQ(ClassReportRows(report).size(), own.exercises.size() + BuildAnswerReport(borya).exercises.size());
}

TEST(ClassReportTest, TheClassPerExercise) {
  HistoryRecord right{
      .run_start = 1, .time = 2, .page = 3, .page_path = u"Глава/Задача", .text = "Type=right"};
  HistoryRecord wrong = right;
  wrong.text = "Type=wrong";
  // The first pupil fails and then solves; the second solves and then fails, so the second does
  // not count as solved. The third answers a different exercise on an earlier page. That gives the
  // shared task 2 pupils, 1 solved, 4 attempts, 2 right and 2 wrong.
  std::vector<ClassAnswer> answers = {
      {"5Б", "Аня", "b", wrong},
      {"5Б", "Аня", "b", right},  // solved at the second try
      {"5Б", "Боря", "b", right},
      {"5Б", "Боря", "b", wrong},  // last try wrong
      {"5Б", "Вера", "b", {.page = 1, .page_path = u"Глава/Первая", .text = "Type=right"}},
  };
  // An empty title map, so the book has no title.
  const ClassReport report = BuildClassReport(answers, {});
  ASSERT_EQ(report.exercises.size(), 2u);
  // Page 1 comes before page 3, so the third pupil's exercise is listed first.
  EXPECT_EQ(report.exercises[0].exercise, u"Первая");  // in the contents' order
  const ClassExercise& task = report.exercises[1];
  EXPECT_EQ(task.chapter, u"Глава");
  EXPECT_EQ(task.pupils, 2);
  EXPECT_EQ(task.solved, 1);
  EXPECT_EQ(task.attempts, 4);
  EXPECT_EQ(task.right, 2);
  EXPECT_EQ(task.wrong, 2);
  // Without a title the book is shown by its digest.
  EXPECT_EQ(ClassReportRows(report)[0][2], u"b");
}

}  // namespace
}  // namespace lumiread
