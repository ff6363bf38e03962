/*
 * Implements the class-ship and class-report commands over a class database connection.
 * RunClassShip mounts the book and builds a JournalSource from the user's or pupil's data folder,
 * the pupil name, the archive's content digest and the book's caption. It prepares the schema,
 * ships with ShipJournal, then releases the archive and the user folders. RunClassReport connects,
 * reads the report for a class and book, and prints it as CSV, JSON or a tab-separated table. Both
 * pass a ClassError through Status, which prints the error and picks the exit status.
 */
#include "lumiread-book/class_commands.h"

#include <iostream>
#include <nlohmann/json.hpp>

#include "app/book_stores.h"
#include "classroom/class_connection.h"
#include "classroom/class_report.h"
#include "classroom/class_schema.h"
#include "classroom/class_settings.h"
#include "classroom/journal_shipping.h"
#include "classroom/pupils.h"
#include "folders/user_folders.h"
#include "lumiread-book/exit_codes.h"
#include "search/archive_digest.h"
#include "stats/answer_journal.h"
#include "text/text_codec.h"
#include "vfs/book_archive.h"
#include "vfs/vfs_error.h"

namespace lumiread {
namespace {

using nlohmann::json;

// What a teacher or an administrator waits for at most.
constexpr std::chrono::seconds kAnswerTime(30);

// Schema mismatches map to 13 and journal read or offset write failures to 14. Everything else,
// including failed parsing or connecting, maps to 12.
int Status(const ClassError& error) {
  std::cerr << "lumiread-book: " << DescribeClassError(error) << "\n";
  switch (error.code) {
    case ClassErrorCode::kNewerSchema:
    case ClassErrorCode::kForeignSchema:
      return kOtherTables;
    case ClassErrorCode::kCannotReadJournal:
    case ClassErrorCode::kCannotWriteOffset:
      return kFilesFailed;
    default:
      return kServerFailed;
  }
}

// Null when the string does not parse or the connection does not open, and error holds the cause
// in both cases; kAnswerTime bounds the wait.
std::unique_ptr<ClassConnection> Connect(const std::string& text, ClassError& error) {
  const std::optional<ConnectionParameters> parameters = ParseConnectionString(text, &error);
  return parameters ? ClassConnection::Open(*parameters, kAnswerTime, nullptr, &error) : nullptr;
}

int Ship(const ClassShipOptions& options, VfsArchive& archive) {
  // A named pupil must pass IsPupilName before any folder or connection is touched; an empty name
  // means the account's own pupil.
  if (!options.pupil.empty() && !IsPupilName(options.pupil)) {
    std::cerr << "lumiread-book: " << options.pupil << ": not a pupil's name\n";
    return kUsageError;
  }
  const ClassSettings settings = ReadClassSettings(GetUserConfig());
  const std::string folder =
      options.pupil.empty() ? GetDataFolder() : PupilFolder(GetDataFolder(), options.pupil);
  const SettingsStore& info = GetBookInfo();
  // The journal lives in the pupil's folder under the book's file stem, and the archive's content
  // digest tells the server which book it is.
  const JournalSource source{AnswerJournalPath(folder, BookFileStem()),
                             options.pupil.empty() ? AccountPupilName() : options.pupil,
                             ArchiveContentDigest(archive), Utf16ToUtf8(info.GetString(u"caption"))};
  ClassError error;
  std::unique_ptr<ClassConnection> connection = Connect(options.connection, error);
  // The schema is prepared before anything is shipped, and a failed connection or a failed
  // preparation both go through Status.
  if (!connection || !PrepareClassSchema(*connection, &error)) return Status(error);
  ShipTally tally;
  if (!ShipJournal(*connection, {MachineName(settings), settings.class_name}, source, tally, &error))
    return Status(error);
  // Conflicting records are only reported, each by its journal offset; they do not change the exit
  // status.
  for (uint64_t offset : tally.conflicting) {
    std::cerr << "lumiread-book: " << source.journal_path << ": the server holds the record at " << offset
              << " with other content; it is left as it is\n";
  }
  if (options.json) {
    // The JSON lists the conflicting offsets themselves, while the table gives only their count.
    std::cout << json{{"new", tally.fresh}, {"known", tally.known}, {"conflicting", tally.conflicting}}.dump(
                     2)
              << "\n";
  } else {
    std::cout << "new\t" << tally.fresh << "\nknown\t" << tally.known << "\nconflicting\t"
              << tally.conflicting.size() << "\n";
  }
  return 0;
}

// A field on one line of the table.
std::string OneLine(const std::u16string& field) {
  // Tabs and line breaks become spaces, so each field stays in its column and each row on one
  // line.
  std::string text = Utf16ToUtf8(field);
  for (char& c : text) {
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  }
  return text;
}

// kNone, and any value outside the switch, give an empty name.
const char* ResultName(AnswerType type) {
  switch (type) {
    case AnswerType::kRight:
      return "right";
    case AnswerType::kWrong:
      return "wrong";
    case AnswerType::kControlWork:
      return "control";
    case AnswerType::kNone:
      break;
  }
  return "";
}

json ReportJson(const ClassReport& report) {
  json pupils = json::array();
  for (const PupilReport& pupil : report.pupils) {
    json exercises = json::array();
    for (const ExerciseReport& e : pupil.answers.exercises) {
      exercises.push_back({{"path", Utf16ToUtf8(e.page_path)},
                           {"chapter", Utf16ToUtf8(e.chapter)},
                           {"exercise", Utf16ToUtf8(e.exercise)},
                           {"question", Utf16ToUtf8(e.question)},
                           {"attempts", e.attempts},
                           {"right", e.right},
                           {"wrong", e.wrong},
                           {"first_try_right", e.first_try_right},
                           {"last_answer", Utf16ToUtf8(e.last_answer)},
                           {"last_result", ResultName(e.last_type)},
                           {"last_time", static_cast<int64_t>(e.last_time)}});
    }
    pupils.push_back({{"class", pupil.class_name},
                      {"pupil", pupil.pupil},
                      {"book", pupil.book},
                      {"exercises", exercises}});
  }
  json exercises = json::array();
  for (const ClassExercise& e : report.exercises) {
    exercises.push_back({{"book", e.book},
                         {"path", Utf16ToUtf8(e.page_path)},
                         {"pupils", e.pupils},
                         {"solved", e.solved},
                         {"attempts", e.attempts},
                         {"right", e.right},
                         {"wrong", e.wrong}});
  }
  // Book titles, per-pupil exercise histories and per-exercise class totals form the three
  // top-level keys.
  return {{"books", report.book_titles}, {"pupils", pupils}, {"exercises", exercises}};
}

}  // namespace

int RunClassReport(const ClassReportOptions& options) {
  ClassError error;
  std::unique_ptr<ClassConnection> connection = Connect(options.connection, error);
  std::optional<ClassReport> report;
  if (connection) report = ReadClassReport(*connection, {options.class_name, options.book}, &error);
  if (!report) return Status(error);
  if (options.csv) {
    std::cout << ClassReportCsv(*report);
  } else if (options.json) {
    // With replace, invalid UTF-8 inside the strings is printed as U+FFFD instead of throwing.
    std::cout << ReportJson(*report).dump(2, ' ', false, json::error_handler_t::replace) << "\n";
  } else {
    std::vector<std::vector<std::u16string>> rows = ClassReportRows(*report);
    // The header row from ClassReportColumns goes first so it is printed with the same tab layout.
    rows.insert(rows.begin(), ClassReportColumns());
    for (const std::vector<std::u16string>& row : rows) {
      for (size_t i = 0; i < row.size(); ++i) std::cout << (i > 0 ? "\t" : "") << OneLine(row[i]);
      std::cout << "\n";
    }
  }
  return 0;
}

int RunClassShip(const ClassShipOptions& options) {
  SetBookArchivePath(options.book);
  SetBookArchiveKeyHex(options.key_hex);
  BookArchiveError mount_error;
  VfsArchive* archive = GetBookArchive(&mount_error);
  if (archive == nullptr) {
    std::cerr << "lumiread-book: " << mount_error.subject << ": "
              << DescribeBookOpenError(mount_error.subject, mount_error.code) << "\n";
    return static_cast<int>(mount_error.code);
  }
  const int status = Ship(options, *archive);
  // The archive and user folders are released only after Ship returns, whether it succeeded or
  // not; a mount failure returns before anything needs releasing.
  ReleaseBookArchive();
  ReleaseUserFolders();
  return status;
}

}  // namespace lumiread
