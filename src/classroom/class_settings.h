// Where the class server is and who this machine is to it: the connection (host, port, database,
// user) and the class and machine names, kept in the user's settings ("config.txt"); the password
// in a file of its own that only the user may read, else libpq's own password file (~/.pgpass).
// From them, or from a connection string an administrator types, the parameters libpq connects
// with: TLS is required unless the server is on this machine.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "classroom/class_error.h"

namespace lumiread {

class SettingsStore;

struct ClassSettings {
  std::string host;  // a name, an address or a socket folder; empty: this machine's socket
  int port = 5432;
  std::string database;  // empty: shipping is off
  std::string user;      // empty: the account's login name, as libpq takes it
  std::string class_name;
  std::string machine;  // empty: this machine's host name
  bool operator==(const ClassSettings&) const = default;
};

ClassSettings ReadClassSettings(const SettingsStore& config);
void StoreClassSettings(const ClassSettings& settings, SettingsStore& config);

// Whether the answers are to be shipped at all: a database is named.
bool ClassShippingOn(const ClassSettings& settings);

// The machine's name as the class database keys its answers: the settings' name, else the
// system's host name.
std::string MachineName(const ClassSettings& settings);

// The password file in the user's data folder.
std::string ClassPasswordPath(const std::string& data_folder);
// The password (its first line); nullopt without an error when there is no file. A file that
// the group or others may read or write, a link or a folder is not read (kUnsafePassword).
std::optional<std::string> ReadClassPassword(const std::string& path, ClassError* error = nullptr);
// Replaces the file (mode 0600); an empty password removes it.
bool WriteClassPassword(const std::string& path, std::string_view password, ClassError* error = nullptr);

struct ConnectionParameter {
  std::string keyword;  // as libpq names it: host, port, dbname, user, password, sslmode...
  std::string value;
};
using ConnectionParameters = std::vector<ConnectionParameter>;

// The value of a parameter; empty when it is not there.
std::string ParameterValue(const ConnectionParameters& parameters, std::string_view keyword);

// Whether every address the connection may go to is this machine: no host (the local socket),
// a socket folder, "localhost", 127.0.0.0/8 or ::1.
bool IsLocalServer(const ConnectionParameters& parameters);

// The parameters of the settings (with the password when there is one).
ConnectionParameters ClassConnectionParameters(const ClassSettings& settings,
                                               const std::optional<std::string>& password);

// The parameters of a connection string ("host=... dbname=..." or a postgresql:// address);
// nullopt with kBadSettings (libpq's words in the detail) when libpq cannot read it.
std::optional<ConnectionParameters> ParseConnectionString(const std::string& text,
                                                          ClassError* error = nullptr);

// What every connection adds before it is made (ClassConnection::Open): TLS required for a server elsewhere
// (a weaker sslmode asked for is refused with kBadSettings), UTF-8, the program's name on the server's list,
// keep-alive probes so that a vanished server is noticed.
bool CompleteConnectionParameters(ConnectionParameters& parameters, ClassError* error = nullptr);

}  // namespace lumiread
