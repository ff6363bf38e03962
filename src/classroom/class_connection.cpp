/*
 * Wraps libpq's asynchronous calls so that connecting and each statement wait in poll() on the
 * connection's socket and the stop signal's eventfd, under a deadline of answer_time. Open drives
 * PQconnectPoll until the connection is made. Run, Prepare and RunPrepared each queue one send
 * call and hand over to Finish, which flushes, reads and turns the results into SqlRows or a
 * ClassError. A failed wait, a failed send or a lost connection calls Close; connection_ is then
 * null, and every later call reports kConnectionLost.
 */
#include "classroom/class_connection.h"

#include <libpq-fe.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <new>

namespace lumiread {
namespace {

using Clock = std::chrono::steady_clock;

// The first line of libpq's message: the lines after it guess at causes.
std::string Trimmed(const char* message) {
  std::string text = message != nullptr ? message : "";
  // find returns npos when there is no newline, and min then keeps the whole text; "a\nb" becomes
  // "a".
  text.resize(std::min(text.find('\n'), text.size()));
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The server's notices ("already exists, skipping") are nothing to print.
void IgnoreNotice(void* /*unused*/, const char* /*message*/) {}

// Stop and the deadline are checked before each poll, so a signal raised or a deadline passed
// between rounds ends the wait without polling again; EINTR only repeats the round with a
// recomputed timeout.
bool WaitForSocket(int socket, short events, const StopSignal* stop, Clock::time_point deadline,
                   ClassError* error) {
  while (true) {
    if (stop != nullptr && stop->raised()) {
      Fail(error, ClassErrorCode::kStopped);
      return false;
    }
    const Clock::time_point now = Clock::now();
    if (now >= deadline) {
      Fail(error, ClassErrorCode::kTimedOut);
      return false;
    }
    // Rounded up, so 0.4 ms left polls for 1 ms instead of 0, which would return at once and spin
    // until the deadline.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
    // With no stop signal the second entry has fd -1, which poll skips, so only the socket can end
    // the wait early.
    pollfd fds[2] = {{socket, events, 0}, {stop != nullptr ? stop->fd() : -1, POLLIN, 0}};
    const int ready = ::poll(fds, 2, static_cast<int>(std::min<int64_t>(left, INT_MAX)));
    if (ready < 0) {
      if (errno == EINTR) continue;
      Fail(error, ClassErrorCode::kConnectionLost, "poll failed");
      return false;
    }
    // The stop fd is looked at first, so a raised signal wins even when the socket is ready in the
    // same round; any revents on the socket, errors and hang-ups included, count as ready and
    // leave libpq to report them.
    if (fds[1].revents != 0) {
      Fail(error, ClassErrorCode::kStopped);
      return false;
    }
    if (fds[0].revents != 0) return true;
  }
}

SqlRows RowsOf(const PGresult* result) {
  SqlRows rows;
  rows.columns = PQnfields(result);
  const int count = PQntuples(result);
  rows.rows.reserve(static_cast<size_t>(count));
  for (int r = 0; r < count; ++r) {
    auto& row = rows.rows.emplace_back();
    row.reserve(static_cast<size_t>(rows.columns));
    for (int c = 0; c < rows.columns; ++c) {
      if (PQgetisnull(result, r, c)) {
        row.emplace_back();
      } else {
        row.emplace_back(
            std::string(PQgetvalue(result, r, c), static_cast<size_t>(PQgetlength(result, r, c))));
      }
    }
  }
  return rows;
}

std::string ServerMessage(const PGresult* result) {
  std::string text = Trimmed(PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY));
  if (text.empty()) text = Trimmed(PQresultErrorMessage(result));
  // The SQLSTATE is appended in parentheses, giving "message (23505)" for a unique violation.
  if (const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE))
    text += std::string(" (") + state + ")";
  return text;
}

// The values as libpq takes them; they point into values, which must outlive the call.
struct SqlArguments {
  explicit SqlArguments(std::span<const SqlValue> values) {
    for (const SqlValue& value : values) {
      pointers.push_back(value.bytes.data());
      lengths.push_back(static_cast<int>(value.bytes.size()));
      formats.push_back(value.binary ? 1 : 0);
    }
  }
  int count() const { return static_cast<int>(pointers.size()); }
  std::vector<const char*> pointers;
  std::vector<int> lengths;
  std::vector<int> formats;
};

}  // namespace

StopSignal::StopSignal() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

StopSignal::~StopSignal() {
  if (fd_ >= 0) ::close(fd_);
}

// Adds one to the eventfd counter; the counter is never read back, so the fd stays readable and
// the signal stays raised.
void StopSignal::Raise() {
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(fd_, &one, sizeof one);
}

bool StopSignal::raised() const {
  pollfd fd{fd_, POLLIN, 0};
  return ::poll(&fd, 1, 0) > 0;
}

std::optional<std::string> DecodeBytea(const std::string& text) {
  size_t length = 0;
  // libpq allocates the result; it is copied out and released with PQfreemem, and a null return
  // becomes nullopt.
  unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text.c_str()), &length);
  if (bytes == nullptr) return std::nullopt;
  std::string out(reinterpret_cast<const char*>(bytes), length);
  PQfreemem(bytes);
  return out;
}

std::unique_ptr<ClassConnection> ClassConnection::Open(ConnectionParameters parameters,
                                                       std::chrono::milliseconds answer_time,
                                                       const StopSignal* stop, ClassError* error) {
  if (!CompleteConnectionParameters(parameters, error)) return nullptr;
  std::vector<const char*> keywords;
  std::vector<const char*> values;
  for (const ConnectionParameter& p : parameters) {
    keywords.push_back(p.keyword.c_str());
    values.push_back(p.value.c_str());
  }
  keywords.push_back(nullptr);
  values.push_back(nullptr);
  // The last argument 0 keeps a dbname value from being read as a whole connection string.
  PGconn* connection = PQconnectStartParams(keywords.data(), values.data(), 0);
  if (connection == nullptr) {
    Fail(error, ClassErrorCode::kNoMemory);
    return nullptr;
  }
  const Clock::time_point deadline = Clock::now() + answer_time;
  // A started connection is first driven as if polling had asked to write; one that is already bad
  // goes straight to the failure branch.
  PostgresPollingStatusType status =
      PQstatus(connection) == CONNECTION_BAD ? PGRES_POLLING_FAILED : PGRES_POLLING_WRITING;
  while (status != PGRES_POLLING_OK) {
    if (status == PGRES_POLLING_FAILED) {
      Fail(error, ClassErrorCode::kUnreachable, Trimmed(PQerrorMessage(connection)));
      PQfinish(connection);
      return nullptr;
    }
    // The socket may change while the connection is made (another address, TLS tried again).
    if (!WaitForSocket(PQsocket(connection), status == PGRES_POLLING_READING ? POLLIN : POLLOUT, stop,
                       deadline, error)) {
      PQfinish(connection);
      return nullptr;
    }
    status = PQconnectPoll(connection);
  }
  PQsetNoticeProcessor(connection, IgnoreNotice, nullptr);
  // Non-blocking mode makes the send calls queue instead of blocking on a full socket, and Finish
  // then drains the queue with PQflush.
  PQsetnonblocking(connection, 1);
  std::unique_ptr<ClassConnection> result(new (std::nothrow) ClassConnection(connection, answer_time, stop));
  if (!result) {
    PQfinish(connection);
    Fail(error, ClassErrorCode::kNoMemory);
    return nullptr;
  }
  result->identity_ = std::string(PQhost(connection)) + ":" + PQport(connection) + "/" + PQdb(connection);
  return result;
}

ClassConnection::~ClassConnection() { Close(); }

void ClassConnection::Close() {
  if (connection_ != nullptr) PQfinish(connection_);
  connection_ = nullptr;
}

std::string ClassConnection::ServerIdentity() const { return identity_; }

bool ClassConnection::Wait(short events, Clock::time_point deadline, ClassError* error) {
  if (WaitForSocket(PQsocket(connection_), events, stop_, deadline, error)) return true;
  // A statement left half-way cannot go on; the server rolls its transaction back.
  Close();
  return false;
}

std::optional<SqlRows> ClassConnection::Run(std::string_view sql, std::span<const SqlValue> values,
                                            ClassError* error) {
  if (broken()) {
    Fail(error, ClassErrorCode::kConnectionLost);
    return std::nullopt;
  }
  const SqlArguments arguments(values);
  const std::string text(sql);
  if (!PQsendQueryParams(connection_, text.c_str(), arguments.count(), nullptr, arguments.pointers.data(),
                         arguments.lengths.data(), arguments.formats.data(), 0)) {
    Fail(error, ClassErrorCode::kConnectionLost, Trimmed(PQerrorMessage(connection_)));
    Close();
    return std::nullopt;
  }
  return Finish(error);
}

bool ClassConnection::Prepare(const std::string& name, std::string_view sql, int value_count,
                              ClassError* error) {
  if (broken()) {
    Fail(error, ClassErrorCode::kConnectionLost);
    return false;
  }
  // Only the name is matched, not the SQL: a second Prepare with the same name and other SQL
  // returns true and keeps the first statement.
  if (prepared_.contains(name)) return true;
  const std::string text(sql);
  if (!PQsendPrepare(connection_, name.c_str(), text.c_str(), value_count, nullptr)) {
    Fail(error, ClassErrorCode::kConnectionLost, Trimmed(PQerrorMessage(connection_)));
    Close();
    return false;
  }
  if (!Finish(error)) return false;
  // Recorded only after the server accepted it, so a failed prepare can be tried again.
  prepared_.insert(name);
  return true;
}

std::optional<SqlRows> ClassConnection::RunPrepared(const std::string& name, std::span<const SqlValue> values,
                                                    ClassError* error) {
  if (broken()) {
    Fail(error, ClassErrorCode::kConnectionLost);
    return std::nullopt;
  }
  const SqlArguments arguments(values);
  if (!PQsendQueryPrepared(connection_, name.c_str(), arguments.count(), arguments.pointers.data(),
                           arguments.lengths.data(), arguments.formats.data(), 0)) {
    Fail(error, ClassErrorCode::kConnectionLost, Trimmed(PQerrorMessage(connection_)));
    Close();
    return std::nullopt;
  }
  return Finish(error);
}

std::optional<SqlRows> ClassConnection::Finish(ClassError* error) {
  const Clock::time_point deadline = Clock::now() + answer_time_;
  while (true) {
    const int flushed = PQflush(connection_);
    if (flushed == 0) break;
    // PQflush returning 1 means data is left to send; reading is also awaited and consumed, so a
    // server writing back while the statement is still being sent cannot stall both sides.
    if (flushed < 0 || !Wait(POLLIN | POLLOUT, deadline, error) || !PQconsumeInput(connection_)) {
      if (!broken()) {
        Fail(error, ClassErrorCode::kConnectionLost, Trimmed(PQerrorMessage(connection_)));
        Close();
      }
      return std::nullopt;
    }
  }
  // rows keeps the last successful result; failure keeps only the first error.
  std::optional<SqlRows> rows;
  std::optional<ClassError> failure;
  try {
    while (true) {
      // PQgetResult would block while libpq still awaits data, so input is waited for and consumed
      // until libpq is no longer busy.
      while (PQisBusy(connection_)) {
        if (!Wait(POLLIN, deadline, error)) return std::nullopt;
        if (!PQconsumeInput(connection_)) {
          Fail(error, ClassErrorCode::kConnectionLost, Trimmed(PQerrorMessage(connection_)));
          Close();
          return std::nullopt;
        }
      }
      PGresult* result = PQgetResult(connection_);
      if (result == nullptr) break;
      const ExecStatusType status = PQresultStatus(result);
      if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) {
        rows = RowsOf(result);
      } else if (!failure) {
        failure = ClassError{ClassErrorCode::kServerError, ServerMessage(result)};
      }
      PQclear(result);
      if (PQstatus(connection_) == CONNECTION_BAD) break;
    }
  } catch (const std::bad_alloc&) {
    Fail(error, ClassErrorCode::kNoMemory);
    Close();
    return std::nullopt;
  }
  // A lost connection outranks a server error, but keeps that error's message as the detail when
  // there was one.
  if (PQstatus(connection_) == CONNECTION_BAD) {
    std::string detail = failure ? failure->detail : Trimmed(PQerrorMessage(connection_));
    Fail(error, ClassErrorCode::kConnectionLost, std::move(detail));
    Close();
    return std::nullopt;
  }
  if (failure) {
    if (error != nullptr) *error = std::move(*failure);
    return std::nullopt;
  }
  // A statement that returned no result still succeeds, with zero rows and columns.
  if (!rows) rows = SqlRows{};
  return rows;
}

}  // namespace lumiread
