/*
 * Runs a private PostgreSQL server for the tests. The constructor makes a temporary folder, fills
 * it with initdb, starts the server on a free loopback port with its socket in that folder, and
 * creates the class role and database. Admin connects as the superuser over that socket, reopening
 * when its connection broke; Parameters and ConnectionString describe the class user's password
 * login over TCP. The destructor closes the admin connection, stops the server at once and deletes
 * the folder, and every program runs through Spawn with output appended to a log in the folder.
 */
#include "classroom/test_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

extern char** environ;

namespace lumiread::testing {
namespace {

constexpr const char* kBin = "/usr/lib/postgresql/15/bin/";
constexpr const char* kSuperuser = "admin";

int FreePort() {
  // Binding to port 0 lets the system choose a free port; the socket is then closed, so another
  // program may take the port before the server starts.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
    port = ntohs(address.sin_port);
  ::close(fd);
  // 0 means no port was found, and the constructor counts that as a failed start.
  return port;
}

// A value of a libpq connection string.
std::string Quoted(std::string_view value) {
  std::string out = "'";
  for (char c : value) {
    // A quote or backslash gets a backslash before it, so O'Brien becomes 'O\'Brien'.
    if (c == '\'' || c == '\\') out += '\\';
    out += c;
  }
  return out + "'";
}

// An SQL string constant.
std::string Literal(std::string_view value) {
  std::string out = "'";
  for (char c : value) {
    // A quote is doubled, so O'Brien becomes 'O''Brien'.
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

}  // namespace

int Spawn(std::vector<std::string> arguments, const std::string& out, bool errors_too) {
  std::vector<char*> argv;
  // The pointers point into arguments, which this function owns until posix_spawn has copied them.
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's standard output is appended to out, which is created owner-only if missing.
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  if (errors_too) posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  // argv[0] must be a path, since posix_spawn does not search PATH; a failed spawn gives pid 0.
  if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = 0;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

TestServer::TestServer() {
  std::string pattern = (std::filesystem::temp_directory_path() / "lumiread-pg-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    error_ = "no temporary folder";
    return;
  }
  folder_ = pattern;
  // PostgreSQL refuses to run as root, so under root the server runs as postgres or nobody, which
  // is given the folder.
  if (::geteuid() == 0) {
    const passwd* account = ::getpwnam("postgres");
    if (account == nullptr) account = ::getpwnam("nobody");
    if (account == nullptr) {
      error_ = "no unprivileged user to run the server";
      return;
    }
    user_ = account->pw_name;
    if (::chown(folder_.c_str(), account->pw_uid, account->pw_gid) != 0) {
      error_ = "cannot give the folder to " + user_;
      return;
    }
  }
  // The superuser logs in over the socket only, where no password is asked.
  std::ofstream(folder_ + "/password") << "admin-unused\n";
  // Trust on the local socket lets the superuser in without a password; TCP logins such as the
  // class user's need scram-sha-256.
  if (!Run({std::string(kBin) + "initdb", "-D", folder_ + "/data", "-U", kSuperuser, "--auth-local=trust",
            "--auth-host=scram-sha-256", "--pwfile=" + folder_ + "/password", "-E", "UTF8", "--locale=C",
            "--no-sync", "--no-instructions"})) {
    error_ = "initdb failed";
    return;
  }
  // Another program may take the port between its choice and the start: another is tried then.
  for (int attempt = 0; attempt < 5 && port_ == 0; ++attempt) {
    port_ = FreePort();
    if (!Start()) port_ = 0;
  }
  if (port_ == 0) {
    error_ = "the server did not start; its log is in " + folder_ + "/log";
    return;
  }
  ClassError error;
  std::unique_ptr<ClassConnection> setup =
      ClassConnection::Open(AdminParameters("postgres"), std::chrono::seconds(30), nullptr, &error);
  if (!setup ||
      !setup->Run(std::string("CREATE ROLE ") + kUser + " LOGIN PASSWORD " + Literal(kPassword), {},
                  &error) ||
      !setup->Run(std::string("CREATE DATABASE \"") + kDatabase + "\" OWNER " + kUser, {}, &error)) {
    error_ = "cannot make the class database: " + DescribeClassError(error);
  }
}

TestServer::~TestServer() {
  // The admin session is closed before the server it talks to is stopped.
  admin_.reset();
  if (port_ != 0) Stop(true);
  std::error_code ignored;
  if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
}

int RunProgram(std::vector<std::string> arguments, const std::string& out) {
  const pid_t pid = Spawn(std::move(arguments), out, true);
  int status = 0;
  // -1 for a failed spawn, a failed wait or a child ended by a signal; otherwise the child's exit
  // code.
  if (pid == 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

bool TestServer::Run(const std::vector<std::string>& arguments) {
  std::vector<std::string> command;
  // When a user was chosen, each command runs as that user through runuser.
  if (!user_.empty()) command = {"/usr/sbin/runuser", "-u", user_, "--"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return RunProgram(command, folder_ + "/commands.log") == 0;
}

bool TestServer::Stop(bool immediate) {
  // Stopping ends the session anyway; dropping it here makes the next Admin open a new one.
  admin_.reset();
  return Run({std::string(kBin) + "pg_ctl", "-D", folder_ + "/data", "-m", immediate ? "immediate" : "fast",
              "-w", "stop"});
}

bool TestServer::Start() {
  // The socket lives in the test folder, which AdminParameters names as host; fsync off gives up
  // durability for speed in a throwaway server.
  const std::string options = "-p " + std::to_string(port_) +
                              " -c listen_addresses=127.0.0.1 -c unix_socket_directories=" + folder_ +
                              " -c fsync=off -c full_page_writes=off"
                              " -c max_connections=60 -c shared_buffers=16MB";
  // -w with -t 60 waits up to 60 seconds for the server to accept connections.
  if (!Run({std::string(kBin) + "pg_ctl", "-D", folder_ + "/data", "-l", folder_ + "/log", "-w", "-t", "60",
            "-o", options, "start"}))
    return false;
  return true;
}

ConnectionParameters TestServer::AdminParameters(const std::string& database) const {
  // A host that is a folder path makes libpq use the Unix socket there.
  return {{"host", folder_}, {"port", std::to_string(port_)}, {"dbname", database}, {"user", kSuperuser}};
}

ConnectionParameters TestServer::Parameters() const {
  return {{"host", "127.0.0.1"},
          {"port", std::to_string(port_)},
          {"dbname", kDatabase},
          {"user", kUser},
          {"password", kPassword}};
}

std::string TestServer::ConnectionString() const {
  return "host=127.0.0.1 port=" + std::to_string(port_) + " dbname=" + Quoted(kDatabase) + " user=" + kUser +
         " password=" + Quoted(kPassword);
}

std::optional<SqlRows> TestServer::Admin(std::string_view sql) {
  ClassError error;
  // A session ended by a test or by Stop is replaced by a fresh one.
  if (!admin_ || admin_->broken())
    admin_ = ClassConnection::Open(AdminParameters(kDatabase), std::chrono::seconds(30), nullptr, &error);
  std::optional<SqlRows> rows = admin_ ? admin_->Run(sql, {}, &error) : std::nullopt;
  // A failure is recorded in the test but is not fatal; the caller gets nullopt.
  if (!rows) ADD_FAILURE() << "admin: " << sql << ": " << DescribeClassError(error);
  return rows;
}

std::string TestServer::AdminValue(std::string_view sql) {
  const std::optional<SqlRows> rows = Admin(sql);
  // No result, no row, no column or NULL all give an empty string, which CountAnswers turns into 0
  // by prefixing "0".
  if (!rows || rows->rows.empty() || rows->rows[0].empty() || !rows->rows[0][0]) return {};
  return *rows->rows[0][0];
}

}  // namespace lumiread::testing
