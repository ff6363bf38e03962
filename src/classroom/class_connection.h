// One connection to the class server (libpq), made and used without blocking past a deadline:
// every wait of a statement or of the connection's making ends when the server has not answered
// in time, or at once when another thread raises the stop signal (the worker stopping with the
// player). Statements take their values as parameters, never in their text.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "classroom/class_error.h"
#include "classroom/class_settings.h"

struct pg_conn;

namespace lumiread {

// Raised by one thread to end the waits of another at once; stays raised.
class StopSignal {
 public:
  StopSignal();
  ~StopSignal();
  StopSignal(const StopSignal&) = delete;
  StopSignal& operator=(const StopSignal&) = delete;

  void Raise();
  bool raised() const;
  // Readable once raised (an eventfd), for poll().
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

// A statement's value: text, or bytes sent as they are (bytea).
struct SqlValue {
  std::string bytes;
  bool binary = false;
};

// What a statement returned, every value as text (bytea as the server writes it, see
// DecodeBytea); a missing value is NULL.
struct SqlRows {
  int columns = 0;
  std::vector<std::vector<std::optional<std::string>>> rows;
};

// The bytes of a bytea value as text ("\x..." or the older escaped form).
std::optional<std::string> DecodeBytea(const std::string& text);

class ClassConnection {
 public:
  // Completes the parameters (CompleteConnectionParameters) and connects. Null with kBadSettings,
  // kUnreachable (libpq's words in the detail), kTimedOut, kStopped or kNoMemory. stop may be
  // null; answer_time bounds the making of the connection and each statement after it.
  static std::unique_ptr<ClassConnection> Open(ConnectionParameters parameters,
                                               std::chrono::milliseconds answer_time, const StopSignal* stop,
                                               ClassError* error = nullptr);
  ~ClassConnection();
  ClassConnection(const ClassConnection&) = delete;
  ClassConnection& operator=(const ClassConnection&) = delete;

  // Runs one statement; nullopt with kServerError (the server's message and its SQLSTATE),
  // kConnectionLost, kTimedOut or kStopped. After a connection error or a timeout the connection
  // is closed for good (broken()).
  std::optional<SqlRows> Run(std::string_view sql, std::span<const SqlValue> values = {},
                             ClassError* error = nullptr);
  // Prepares a statement by name for RunPrepared; a name this connection prepared before is
  // not sent again.
  bool Prepare(const std::string& name, std::string_view sql, int value_count, ClassError* error = nullptr);
  std::optional<SqlRows> RunPrepared(const std::string& name, std::span<const SqlValue> values,
                                     ClassError* error = nullptr);

  bool broken() const { return connection_ == nullptr; }
  // Which server and database this is: host, port and database name, as connected.
  std::string ServerIdentity() const;

 private:
  ClassConnection(pg_conn* connection, std::chrono::milliseconds answer_time, const StopSignal* stop)
      : connection_(connection), answer_time_(answer_time), stop_(stop) {}

  // Sends what the send call queued and collects its results until the last.
  std::optional<SqlRows> Finish(ClassError* error);
  // Waits until the socket allows the events, the deadline passes or stop is raised.
  bool Wait(short events, std::chrono::steady_clock::time_point deadline, ClassError* error);
  void Close();

  pg_conn* connection_;
  std::chrono::milliseconds answer_time_;
  const StopSignal* stop_;
  std::string identity_;
  std::set<std::string, std::less<>> prepared_;
};

}  // namespace lumiread
