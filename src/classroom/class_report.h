// The teacher's report over the class database: for each pupil and book, every exercise with its
// tries, right answers and last answer, as the parents' report has them for one reader; for the
// class, each exercise with how many pupils tried it and how many solved it (their last try
// right), which the window draws as a chart. Built from the rows alone: no book is needed.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "classroom/class_error.h"
#include "stats/answer_report.h"

namespace lumiread {

class ClassConnection;

struct ClassReportFilter {
  std::string class_name;  // empty: every class
  std::string book;        // a digest; empty: every book
};

// One answer as the database holds it.
struct ClassAnswer {
  std::string class_name;
  std::string pupil;
  std::string book;
  HistoryRecord record;
};

struct PupilReport {
  std::string class_name;
  std::string pupil;
  std::string book;
  AnswerReport answers;
};

struct ClassExercise {
  std::string book;
  std::u16string page_path;
  std::u16string chapter;
  std::u16string exercise;
  int32_t page = 0;  // its place in the book's contents, for the order
  int pupils = 0;    // pupils who tried it
  int solved = 0;    // pupils whose last try was right
  int attempts = 0;
  int right = 0;
  int wrong = 0;
};

struct ClassReport {
  std::vector<PupilReport> pupils;                 // by class, pupil and book
  std::vector<ClassExercise> exercises;            // by book, then in the contents' order
  std::map<std::string, std::string> book_titles;  // digest to title
};

// The report of the answers in the order the database gives them (a pupil's answers in the
// order they came).
ClassReport BuildClassReport(const std::vector<ClassAnswer>& answers,
                             std::map<std::string, std::string> book_titles);

// Reads the answers that pass the filter. A database without the tables yet gives an empty
// report (nothing is made); older tables are brought forward. nullopt with kNewerSchema,
// kForeignSchema (rows of another shape), or the connection's or the server's error.
std::optional<ClassReport> ReadClassReport(ClassConnection& connection, const ClassReportFilter& filter,
                                           ClassError* error = nullptr);

// The columns and rows as the table and the CSV show them: class, pupil and book title, then
// the parents' report's columns (AnswerReportColumns).
std::vector<std::u16string> ClassReportColumns();
std::vector<std::vector<std::u16string>> ClassReportRows(const ClassReport& report);
// With the header row, written as the parents' report writes its CSV (CsvTable).
std::string ClassReportCsv(const ClassReport& report, char separator = ',');

}  // namespace lumiread
