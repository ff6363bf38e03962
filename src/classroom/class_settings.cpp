/*
 * Reads and writes the class-server settings, keeps the password file, and builds the parameters
 * libpq connects with. ReadClassSettings and StoreClassSettings convert between the UTF-16
 * settings store and UTF-8 fields. ClassConnectionParameters or ParseConnectionString produce a
 * parameter list; CompleteConnectionParameters must then run on it before connecting. That step
 * uses IsLocalServer, which mirrors libpq's choice between hostaddr and host and their environment
 * variables, to decide whether TLS is demanded. The password file is opened with checks on its
 * type, owner and mode, and only its first line is used.
 */
#include "classroom/class_settings.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <libpq-fe.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "app/settings_store.h"
#include "platform/atomic_file.h"
#include "text/text_codec.h"

namespace lumiread {
namespace {

constexpr std::u16string_view kHostKey = u"class-host";
constexpr std::u16string_view kPortKey = u"class-port";
constexpr std::u16string_view kDatabaseKey = u"class-database";
constexpr std::u16string_view kUserKey = u"class-user";
constexpr std::u16string_view kClassKey = u"class-name";
constexpr std::u16string_view kMachineKey = u"class-machine";
constexpr int kDefaultPort = 5432;
// A password longer than this is no password a person typed.
constexpr size_t kMaxPasswordFile = 4096;

// The store holds UTF-16 text, while libpq and the rest of this code work in UTF-8.
std::string Text(const SettingsStore& config, std::u16string_view key) {
  return Utf16ToUtf8(config.GetString(key));
}

// The comma-separated entries of a libpq host list.
std::vector<std::string> ListEntries(const std::string& list) {
  // A list without a comma gives one entry, and an empty list gives one empty entry, which counts
  // as local. For example, "a,,b" gives "a", "", "b".
  std::vector<std::string> entries;
  size_t start = 0;
  while (true) {
    const size_t comma = list.find(',', start);
    // When no comma is found, comma is npos, so the substring runs to the end of the list.
    entries.push_back(list.substr(start, comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return entries;
}

bool IsLocalAddress(const std::string& host) {
  // An empty entry is the default socket of this machine.
  if (host.empty() || host.starts_with('/') || host.starts_with('@')) return true;
  std::string lower = host;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  // Only the literal name "localhost" counts. Any other name is not resolved and is treated as
  // remote.
  if (lower == "localhost") return true;
  in_addr v4{};
  if (::inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (::inet_pton(AF_INET6, host.c_str(), &v6) == 1)
    return std::memcmp(&v6, &in6addr_loopback, sizeof v6) == 0;
  return false;
}

// A parameter's value, or the environment's default that libpq would take instead.
std::string ValueOrEnvironment(const ConnectionParameters& parameters, std::string_view keyword,
                               const char* variable) {
  // A parameter present with an empty value still wins over the environment, as the empty value is
  // returned as it is.
  for (const ConnectionParameter& p : parameters) {
    if (p.keyword == keyword) return p.value;
  }
  const char* value = std::getenv(variable);
  return value != nullptr ? value : "";
}

// Replaces the first entry with this keyword in place, or appends one, so a keyword never gains a
// second entry through this call.
void SetParameter(ConnectionParameters& parameters, std::string_view keyword, std::string value) {
  for (ConnectionParameter& p : parameters) {
    if (p.keyword == keyword) {
      p.value = std::move(value);
      return;
    }
  }
  parameters.push_back({std::string(keyword), std::move(value)});
}

bool HasParameter(const ConnectionParameters& parameters, std::string_view keyword) {
  return std::any_of(parameters.begin(), parameters.end(),
                     [&](const ConnectionParameter& p) { return p.keyword == keyword; });
}

}  // namespace

ClassSettings ReadClassSettings(const SettingsStore& config) {
  ClassSettings settings;
  settings.host = Text(config, kHostKey);
  settings.port = config.GetInt(kPortKey, kDefaultPort);
  // A stored port of 0, a negative one or one above 65535, such as 70000, falls back to 5432.
  if (settings.port <= 0 || settings.port > 65535) settings.port = kDefaultPort;
  settings.database = Text(config, kDatabaseKey);
  settings.user = Text(config, kUserKey);
  settings.class_name = Text(config, kClassKey);
  settings.machine = Text(config, kMachineKey);
  return settings;
}

void StoreClassSettings(const ClassSettings& settings, SettingsStore& config) {
  config.Set(kHostKey, Utf8ToUtf16(settings.host));
  config.SetInt(kPortKey, settings.port);
  config.Set(kDatabaseKey, Utf8ToUtf16(settings.database));
  config.Set(kUserKey, Utf8ToUtf16(settings.user));
  config.Set(kClassKey, Utf8ToUtf16(settings.class_name));
  config.Set(kMachineKey, Utf8ToUtf16(settings.machine));
}

// Only the database name decides; an empty host still ships through the local socket.
bool ClassShippingOn(const ClassSettings& settings) { return !settings.database.empty(); }

std::string MachineName(const ClassSettings& settings) {
  if (!settings.machine.empty()) return settings.machine;
  char name[256] = {};
  // The buffer starts zeroed and gethostname gets one byte less than its size, so the last byte
  // stays a terminator even when the name is cut.
  if (::gethostname(name, sizeof name - 1) != 0) return "localhost";
  return name;
}

// The folder is joined as it is, so data_folder must end with a '/'.
std::string ClassPasswordPath(const std::string& data_folder) { return data_folder + "class-password"; }

std::optional<std::string> ReadClassPassword(const std::string& path, ClassError* error) {
  // O_NOFOLLOW makes a symbolic link fail with ELOOP, which is reported as kUnsafePassword.
  // O_NONBLOCK keeps a FIFO at that path from blocking the open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    // No file is not an error, and error is left untouched. The caller then connects without a
    // password, leaving libpq to find one.
    if (errno == ENOENT) return std::nullopt;
    Fail(error, errno == ELOOP ? ClassErrorCode::kUnsafePassword : ClassErrorCode::kBadSettings, path);
    return std::nullopt;
  }
  struct stat info {};
  // The file is safe only when it is a regular file owned by the effective user, with no group or
  // other permission bits set.
  const bool safe = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 077) == 0 &&
                    info.st_uid == ::geteuid();
  std::string content;
  if (safe) {
    content.resize(kMaxPasswordFile);
    ssize_t n;
    do {
      // A single read of at most kMaxPasswordFile bytes, repeated only when a signal interrupts
      // it.
      n = ::read(fd, content.data(), content.size());
    } while (n < 0 && errno == EINTR);
    content.resize(n > 0 ? static_cast<size_t>(n) : 0);
  }
  ::close(fd);
  if (!safe) {
    Fail(error, ClassErrorCode::kUnsafePassword, path);
    return std::nullopt;
  }
  // Keeps everything before the first CR or LF. find_first_of returns npos when there is none, so
  // min keeps the whole content.
  content.resize(std::min(content.find_first_of("\r\n"), content.size()));
  return content;
}

bool WriteClassPassword(const std::string& path, std::string_view password, ClassError* error) {
  if (password.empty()) {
    // Removing a file that is already gone counts as success.
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) return true;
    Fail(error, ClassErrorCode::kBadSettings, path);
    return false;
  }
  // Refused because ReadClassPassword keeps only the first line, which would silently drop the
  // rest of such a password.
  if (password.find_first_of("\r\n") != std::string_view::npos) {
    Fail(error, ClassErrorCode::kBadSettings, "a password of more than one line");
    return false;
  }
  // The trailing newline is dropped again by ReadClassPassword's cut at the first line end.
  const std::string content = std::string(password) + "\n";
  // The temporary file is made with mode 0600, so the password is never readable by others.
  if (WriteFileAtomically(path, content.data(), content.size())) return true;
  Fail(error, ClassErrorCode::kBadSettings, path);
  return false;
}

std::string ParameterValue(const ConnectionParameters& parameters, std::string_view keyword) {
  for (const ConnectionParameter& p : parameters) {
    if (p.keyword == keyword) return p.value;
  }
  return {};
}

// libpq connects to hostaddr when it is given, so only those addresses decide locality. When
// neither parameter nor variable is set, the list is empty and counts as the local socket.
bool IsLocalServer(const ConnectionParameters& parameters) {
  // With addresses given, they are where the connection goes; the host names only name them.
  std::string addresses = ValueOrEnvironment(parameters, "hostaddr", "PGHOSTADDR");
  if (addresses.empty()) addresses = ValueOrEnvironment(parameters, "host", "PGHOST");
  const std::vector<std::string> entries = ListEntries(addresses);
  // Every entry must be local. A single remote entry, as in "localhost,db.example", makes the
  // whole server remote.
  return std::all_of(entries.begin(), entries.end(), IsLocalAddress);
}

ConnectionParameters ClassConnectionParameters(const ClassSettings& settings,
                                               const std::optional<std::string>& password) {
  ConnectionParameters parameters;
  // An empty host or user is left out, so libpq applies its own default for it. The port and
  // dbname are always set.
  if (!settings.host.empty()) parameters.push_back({"host", settings.host});
  parameters.push_back({"port", std::to_string(settings.port)});
  parameters.push_back({"dbname", settings.database});
  if (!settings.user.empty()) parameters.push_back({"user", settings.user});
  if (password) parameters.push_back({"password", *password});
  return parameters;
}

std::optional<ConnectionParameters> ParseConnectionString(const std::string& text, ClassError* error) {
  char* message = nullptr;
  // PQconninfoParse returns every option libpq knows. Those without a value come back with a null
  // val and are dropped below.
  PQconninfoOption* options = PQconninfoParse(text.c_str(), &message);
  if (options == nullptr) {
    // A null message with a null result is libpq's sign of an allocation failure. libpq's message
    // ends with a newline, which is trimmed below.
    std::string detail = message != nullptr ? message : "out of memory";
    PQfreemem(message);
    while (!detail.empty() && (detail.back() == '\n' || detail.back() == ' ')) detail.pop_back();
    Fail(error, ClassErrorCode::kBadSettings, detail);
    return std::nullopt;
  }
  ConnectionParameters parameters;
  for (const PQconninfoOption* option = options; option->keyword != nullptr; ++option) {
    if (option->val != nullptr) parameters.push_back({option->keyword, option->val});
  }
  PQconninfoFree(options);
  return parameters;
}

bool CompleteConnectionParameters(ConnectionParameters& parameters, ClassError* error) {
  if (!IsLocalServer(parameters)) {
    const std::string mode = ParameterValue(parameters, "sslmode");
    // A remote server may use only sslmode require, verify-ca or verify-full. The modes listed
    // here could fall back to plain text and are refused.
    if (mode == "disable" || mode == "allow" || mode == "prefer") {
      Fail(error, ClassErrorCode::kBadSettings,
           "a server on another machine is reached only over TLS, not with sslmode=" + mode);
      return false;
    }
    // An sslmode that was not given defaults to require. A stronger one already given is kept.
    if (!HasParameter(parameters, "sslmode")) SetParameter(parameters, "sslmode", "require");
  }
  // Overwritten unconditionally, because the text handed to and read from the server is UTF-8.
  SetParameter(parameters, "client_encoding", "UTF8");
  // Only filled when absent, so a name in an administrator's connection string stays.
  if (!HasParameter(parameters, "application_name")) SetParameter(parameters, "application_name", "lumiread");
  SetParameter(parameters, "keepalives", "1");
  // With 30 s idle, 10 s between probes and 3 probes, a vanished server is noticed roughly 60 s
  // after the connection falls silent.
  SetParameter(parameters, "keepalives_idle", "30");
  SetParameter(parameters, "keepalives_interval", "10");
  SetParameter(parameters, "keepalives_count", "3");
  return true;
}

}  // namespace lumiread
