/*
 * Tests the class-server settings. CompleteConnectionParameters must demand TLS unless every
 * target is this machine, and connection strings must parse. ClassSettings must round-trip through
 * the user's SettingsStore and become connection parameters. The password file must be written and
 * read only with owner-only permissions.
 */
#include "classroom/class_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "app/settings_store.h"
#include "support/temp_folder.h"

namespace lumiread {
namespace {

using testing::TempFolder;

// A parameter set, whether completion accepts it, and the sslmode it ends up with.
struct TlsCase {
  ConnectionParameters given;
  bool accepted;
  std::string sslmode;  // after completion; empty: none set
};

// PGHOST and PGHOSTADDR are cleared so the environment cannot change which host counts as local.
TEST(ClassConnectionParametersTest, RequireTlsUnlessEveryAddressIsThisMachine) {
  ::unsetenv("PGHOST");
  ::unsetenv("PGHOSTADDR");
  // No host, a socket directory, localhost in any letter case, a 127.x address or ::1 get no
  // sslmode. Any other host or address, or a host list with one remote entry, gets "require". An
  // explicit verify-full is kept. Disable or prefer toward a remote host is refused, but disable
  // toward a local one is accepted.
  const TlsCase cases[] = {
      {{{"dbname", "class"}}, true, ""},
      {{{"host", "/var/run/postgresql"}}, true, ""},
      {{{"host", "localhost"}}, true, ""},
      {{{"host", "LocalHost"}}, true, ""},
      {{{"host", "127.0.0.2"}}, true, ""},
      {{{"host", "::1"}}, true, ""},
      {{{"host", "school.example"}}, true, "require"},
      {{{"host", "10.0.0.5"}}, true, "require"},
      {{{"host", "::2"}}, true, "require"},
      {{{"host", "localhost,school.example"}}, true, "require"},
      // The address decides where the connection goes; the name only names it.
      {{{"host", "school.example"}, {"hostaddr", "127.0.0.1"}}, true, ""},
      {{{"host", "localhost"}, {"hostaddr", "10.0.0.5"}}, true, "require"},
      {{{"host", "school.example"}, {"sslmode", "verify-full"}}, true, "verify-full"},
      {{{"host", "school.example"}, {"sslmode", "disable"}}, false, "disable"},
      {{{"host", "school.example"}, {"sslmode", "prefer"}}, false, "prefer"},
      {{{"host", "localhost"}, {"sslmode", "disable"}}, true, "disable"},
  };
  for (const TlsCase& c : cases) {
    ConnectionParameters parameters = c.given;
    ClassError error;
    EXPECT_EQ(CompleteConnectionParameters(parameters, &error), c.accepted) << parameters[0].value;
    EXPECT_EQ(ParameterValue(parameters, "sslmode"), c.sslmode) << parameters[0].value;
    if (!c.accepted) {
      EXPECT_EQ(error.code, ClassErrorCode::kBadSettings);
      continue;
    }
    // Accepted sets also get the client encoding and application name filled in.
    EXPECT_EQ(ParameterValue(parameters, "client_encoding"), "UTF8");
    EXPECT_EQ(ParameterValue(parameters, "application_name"), "lumiread");
  }
}

// With no host parameter, PGHOST decides: a host name is remote, while a socket path is local.
TEST(ClassConnectionParametersTest, AServerNamedOnlyByTheEnvironmentCountsToo) {
  ::setenv("PGHOST", "school.example", 1);
  ConnectionParameters parameters = {{"dbname", "class"}};
  EXPECT_FALSE(IsLocalServer(parameters));
  ::setenv("PGHOST", "/run/postgresql", 1);
  EXPECT_TRUE(IsLocalServer(parameters));
  ::unsetenv("PGHOST");
}

// Covers both the keyword=value form with a quoted value and the URI form with user, port and
// sslmode in the query. An unterminated quote and an unknown keyword both fail.
TEST(ClassConnectionParametersTest, ConnectionStringsAreReadByLibpq) {
  ClassError error;
  std::optional<ConnectionParameters> parsed =
      ParseConnectionString("host=school.example dbname='class 5b'", &error);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(ParameterValue(*parsed, "host"), "school.example");
  EXPECT_EQ(ParameterValue(*parsed, "dbname"), "class 5b");
  parsed = ParseConnectionString("postgresql://teacher@school.example:6543/class?sslmode=verify-ca", &error);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(ParameterValue(*parsed, "user"), "teacher");
  EXPECT_EQ(ParameterValue(*parsed, "port"), "6543");
  EXPECT_EQ(ParameterValue(*parsed, "sslmode"), "verify-ca");
  EXPECT_FALSE(ParseConnectionString("host=school.example dbname='unterminated", &error));
  EXPECT_EQ(error.code, ClassErrorCode::kBadSettings);
  EXPECT_FALSE(error.detail.empty());
  EXPECT_FALSE(ParseConnectionString("nonsense=1", &error));
}

TEST(ClassSettingsTest, KeptInTheUserSettings) {
  SettingsStore config;
  const ClassSettings settings{.host = "school.example",
                               .port = 6543,
                               .database = "класс",
                               .user = "teacher",
                               .class_name = "5 «Б»",
                               .machine = "board-1"};
  StoreClassSettings(settings, config);
  EXPECT_EQ(ReadClassSettings(config), settings);
  EXPECT_TRUE(ClassShippingOn(settings));
  EXPECT_EQ(MachineName(settings), "board-1");

  // An empty store gives shipping off, port 5432 and still a non-empty machine name.
  SettingsStore empty;
  const ClassSettings defaults = ReadClassSettings(empty);
  EXPECT_FALSE(ClassShippingOn(defaults));
  EXPECT_EQ(defaults.port, 5432);
  EXPECT_FALSE(MachineName(defaults).empty());
  // A stored port outside the valid range falls back to 5432.
  config.Set(u"class-port", u"70000");
  EXPECT_EQ(ReadClassSettings(config).port, 5432);

  const ConnectionParameters parameters = ClassConnectionParameters(settings, std::string("pw"));
  EXPECT_EQ(ParameterValue(parameters, "host"), "school.example");
  EXPECT_EQ(ParameterValue(parameters, "port"), "6543");
  EXPECT_EQ(ParameterValue(parameters, "dbname"), "класс");
  EXPECT_EQ(ParameterValue(parameters, "password"), "pw");
  // Without a password file libpq looks in ~/.pgpass itself.
  for (const ConnectionParameter& p : ClassConnectionParameters(settings, std::nullopt))
    EXPECT_NE(p.keyword, "password");
}

// A missing file returns nothing with kNone, so having no password is not an error.
TEST(ClassPasswordTest, OnlyTheOwnerMayReadTheFile) {
  TempFolder folder;
  const std::string path = ClassPasswordPath(folder.dir());
  ClassError error;
  EXPECT_FALSE(ReadClassPassword(path, &error));
  EXPECT_EQ(error.code, ClassErrorCode::kNone);

  ASSERT_TRUE(WriteClassPassword(path, "s3cret pass", &error));
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // The file is written with owner read and write only.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(ReadClassPassword(path, &error), "s3cret pass");

  ::chmod(path.c_str(), 0640);
  EXPECT_FALSE(ReadClassPassword(path, &error));
  EXPECT_EQ(error.code, ClassErrorCode::kUnsafePassword);

  const std::string link = folder / "link";
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  // A symlink is refused even when its target has mode 0600.
  ASSERT_EQ(::symlink(path.c_str(), link.c_str()), 0);
  error = {};
  EXPECT_FALSE(ReadClassPassword(link, &error));
  EXPECT_EQ(error.code, ClassErrorCode::kUnsafePassword);

  // A file someone wrote by hand: its first line is the password.
  std::ofstream(path) << "typed\r\nsecond line\n";
  ::chmod(path.c_str(), 0600);
  EXPECT_EQ(ReadClassPassword(path, &error), "typed");

  // A multi-line password is refused, while an empty one removes the file.
  EXPECT_FALSE(WriteClassPassword(path, "two\nlines", &error));
  EXPECT_TRUE(WriteClassPassword(path, "", &error));
  EXPECT_NE(::access(path.c_str(), F_OK), 0);
}

}  // namespace
}  // namespace lumiread
