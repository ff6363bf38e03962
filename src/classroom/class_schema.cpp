#include "classroom/class_schema.h"

#include <array>
#include <charconv>
#include <span>
#include <string>
#include <string_view>

#include "classroom/class_connection.h"

namespace lumiread {
namespace {

// The statements of each step forward: step i brings version i to i + 1.
constexpr std::string_view kVersion1[] = {
    "CREATE SCHEMA IF NOT EXISTS lumiread",
    "CREATE TABLE lumiread.schema_version (version integer NOT NULL)",
    "CREATE TABLE lumiread.books (book text PRIMARY KEY, title text NOT NULL)",
    // Times are seconds since the epoch as the journal keeps them, so that any record fits.
    "CREATE TABLE lumiread.answers ("
    " machine text NOT NULL, pupil text NOT NULL, book text NOT NULL, journal_offset bigint NOT NULL,"
    " class text NOT NULL, run_start bigint NOT NULL, answered_at bigint NOT NULL, page integer NOT NULL,"
    " title_path text NOT NULL, answer bytea NOT NULL, shipped_at timestamptz NOT NULL DEFAULT now(),"
    " PRIMARY KEY (machine, pupil, book, journal_offset))",
    "CREATE INDEX answers_by_class ON lumiread.answers (class, book)",
};
constexpr std::array<std::span<const std::string_view>, kClassSchemaVersion> kSteps = {kVersion1};

// Held around every migration; the number spells "LumiRead". A lock of the session, taken
// before the transaction begins: a transaction that began before another machine's migration
// was committed would not see its tables.
constexpr std::string_view kLock = "SELECT pg_advisory_lock(5509548032428450148)";
constexpr std::string_view kUnlock = "SELECT pg_advisory_unlock(5509548032428450148)";

bool RunStatement(ClassConnection& connection, std::string_view sql, ClassError* error) {
  return connection.Run(sql, {}, error).has_value();
}

bool Migrate(ClassConnection& connection, ClassError* error) {
  // Another machine may have done it while this one waited for the lock.
  const std::optional<int> version = ReadClassSchemaVersion(connection, error);
  if (!version) return false;
  if (*version > kClassSchemaVersion) {
    Fail(error, ClassErrorCode::kNewerSchema, "version " + std::to_string(*version));
    return false;
  }
  if (*version == kClassSchemaVersion) return true;
  for (int step = *version; step < kClassSchemaVersion; ++step) {
    for (std::string_view sql : kSteps[static_cast<size_t>(step)]) {
      if (!RunStatement(connection, sql, error)) return false;
    }
  }
  const SqlValue number{std::to_string(kClassSchemaVersion)};
  const std::string_view store = *version == 0 ? "INSERT INTO lumiread.schema_version (version) VALUES ($1)"
                                               : "UPDATE lumiread.schema_version SET version = $1";
  return connection.Run(store, std::span(&number, 1), error).has_value();
}

}  // namespace

std::optional<int> ReadClassSchemaVersion(ClassConnection& connection, ClassError* error) {
  const std::optional<SqlRows> found =
      connection.Run("SELECT to_regclass('lumiread.schema_version') IS NOT NULL", {}, error);
  if (!found) return std::nullopt;
  if (found->columns != 1 || found->rows.size() != 1 || !found->rows[0][0]) {
    Fail(error, ClassErrorCode::kForeignSchema, "the server's answer has another shape");
    return std::nullopt;
  }
  if (*found->rows[0][0] != "t") return 0;
  const std::optional<SqlRows> rows =
      connection.Run("SELECT version FROM lumiread.schema_version", {}, error);
  if (!rows) return std::nullopt;
  int version = 0;
  const std::string* text =
      rows->columns == 1 && rows->rows.size() == 1 && rows->rows[0][0] ? &*rows->rows[0][0] : nullptr;
  if (text == nullptr ||
      std::from_chars(text->data(), text->data() + text->size(), version).ptr !=
          text->data() + text->size() ||
      version < 1) {
    Fail(error, ClassErrorCode::kForeignSchema, "the version table holds no single version");
    return std::nullopt;
  }
  return version;
}

bool PrepareClassSchema(ClassConnection& connection, ClassError* error) {
  const std::optional<int> version = ReadClassSchemaVersion(connection, error);
  if (!version) return false;
  if (*version == kClassSchemaVersion) return true;
  if (*version > kClassSchemaVersion) {
    Fail(error, ClassErrorCode::kNewerSchema, "version " + std::to_string(*version));
    return false;
  }
  // A connection that breaks takes its lock with it.
  if (!RunStatement(connection, kLock, error)) return false;
  bool migrated = RunStatement(connection, "BEGIN", error);
  migrated = migrated && Migrate(connection, error) && RunStatement(connection, "COMMIT", error);
  if (!migrated && !connection.broken()) RunStatement(connection, "ROLLBACK", nullptr);
  if (!connection.broken()) RunStatement(connection, kUnlock, nullptr);
  return migrated;
}

}  // namespace lumiread
