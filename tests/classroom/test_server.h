// A PostgreSQL 15 server of the test's own: made by initdb in a private temporary folder and run
// by pg_ctl on a free port of 127.0.0.1 and on a socket in that folder; as an unprivileged user
// (the server's own account, else nobody) when the tests run as root, which PostgreSQL refuses.
// Logins over TCP need a password (SCRAM); the socket lets the test's superuser in freely. Nothing
// is flushed to the disk (fsync off), but a committed transaction is written before its commit
// returns, so that a server stopped as a crash would stop it keeps it as a school's server does.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "classroom/class_connection.h"
#include "classroom/class_settings.h"

namespace lumiread::testing {

// Starts a program (the first argument, a path) with its standard output appended to the file
// out, and its standard error too when errors_too; its process id, or 0.
int Spawn(std::vector<std::string> arguments, const std::string& out, bool errors_too);
// Runs a program to its end with its standard output and error appended to out; its exit
// status, -1 when it did not exit.
int RunProgram(std::vector<std::string> arguments, const std::string& out);

class TestServer {
 public:
  // The role the player logs in as, its password, and the database it owns.
  static constexpr const char* kUser = "teacher";
  static constexpr const char* kPassword = "s3cret 'pass'";
  static constexpr const char* kDatabase = "class 5b";

  // Makes and starts the server; ok() says whether it runs (why not is in error()).
  TestServer();
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  int port() const { return port_; }

  // immediate: as a crash would, every connection cut at once.
  bool Stop(bool immediate = true);
  bool Start();

  // The player's connection over TCP, password included.
  ConnectionParameters Parameters() const;
  // The same as a connection string, for lumiread-book.
  std::string ConnectionString() const;

  // A statement run as the superuser in the class database; nullopt (and a test failure) when
  // it fails.
  std::optional<SqlRows> Admin(std::string_view sql);
  // The first value of the first row, as text ("" when none).
  std::string AdminValue(std::string_view sql);

 private:
  bool Run(const std::vector<std::string>& arguments);
  // The superuser's connection over the socket.
  ConnectionParameters AdminParameters(const std::string& database) const;

  std::string folder_;
  std::string user_;  // who runs the server; empty: this process's user
  int port_ = 0;
  std::string error_;
  std::unique_ptr<ClassConnection> admin_;  // made by the first Admin(), again after a stop
};

}  // namespace lumiread::testing
