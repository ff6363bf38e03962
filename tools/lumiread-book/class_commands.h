// lumiread-book class-ship and class-report: a book's answer history shipped to the class
// database now, as the player's worker ships it, and the teacher's report read from it.
#pragma once

#include <string>

namespace lumiread {

struct ClassShipOptions {
  std::string book;
  std::string key_hex;
  std::string connection;  // a libpq connection string or postgresql:// address
  std::string pupil;       // empty: the account's own pupil
  bool json = false;
};

struct ClassReportOptions {
  std::string connection;
  std::string class_name;
  std::string book;  // a digest
  bool json = false;
  bool csv = false;
};

// Ship the book's answer history of this user (or of options.pupil) now and print "new",
// "known" and "conflicting" with their counts (conflicting records are also named on standard
// error), or JSON {new, known, conflicting: [journal offsets]}. Statuses: 0 done, 1 wrong usage, the archive
// tools' codes when the book does not mount, 12 the class server cannot be reached or refused (or the
// connection string cannot be used), 13 its tables are of another version or shape, 14 the answer history
// cannot be read or what was shipped cannot be noted.
int RunClassShip(const ClassShipOptions& options);

// Print the teacher's report: a tab-separated table, --csv the parents' report's CSV with
// class, pupil and book in front, or --json. Statuses as class-ship's.
int RunClassReport(const ClassReportOptions& options);

}  // namespace lumiread
