/*
 * Tests for AdultPassword, which keeps one password file at AdultPasswordPath inside a fresh
 * temporary folder for each test. Set writes an argon2id hash with a new salt, readable only by
 * the owner. Check compares against it and reports a wrong password apart from a damaged file.
 * Once set, a holder keeps answering even if the file vanishes, and only Remove clears it. Write
 * failures and the exact file format are also checked.
 */
#include "parental/adult_password.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "folders/whole_file.h"
#include "support/temp_folder.h"

namespace lumiread {
namespace {

// An unreadable or missing file comes back as an empty string, so the damage cases can compare the
// text directly.
std::string ReadText(const std::string& path) {
  const FileBuffer bytes = ReadWholeFile(path);
  return bytes ? std::string(bytes.view()) : std::string();
}

// An ASSERT inside this void helper returns only from the helper; the failure is still recorded
// against the test.
void WriteText(const std::string& path, std::string_view text) {
  ASSERT_TRUE(WriteWholeFile(path, text.data(), text.size()));
}

// folder_ is declared before password_, so the folder exists before the holder is built from its
// path.
class AdultPasswordTest : public ::testing::Test {
 protected:
  testing::TempFolder folder_{"lumiread-parental"};
  AdultPassword password_{AdultPasswordPath(folder_.dir())};
};

TEST_F(AdultPasswordTest, StoredAsSaltedHashAndChecked) {
  EXPECT_FALSE(password_.IsSet());
  ASSERT_TRUE(password_.Set("мама-2024"));
  EXPECT_TRUE(password_.IsSet());
  // This first file's text is kept to compare with the file written by the second Set below.
  const std::string first = ReadText(password_.path());
  EXPECT_EQ(first.find("мама"), std::string::npos) << "the password itself is never stored";
  EXPECT_TRUE(first.starts_with("$argon2id$")) << first;

  EXPECT_TRUE(password_.Check("мама-2024"));
  ParentalError error = ParentalError::kNone;
  EXPECT_FALSE(password_.Check("мама-2025", &error));
  EXPECT_EQ(error, ParentalError::kWrongPassword);
  // Checking an empty password is just a wrong password; only Set refuses an empty one, as
  // kEmptyPassword.
  EXPECT_FALSE(password_.Check("", &error));
  EXPECT_EQ(error, ParentalError::kWrongPassword);

  // A new salt each time: the same password stored twice gives two different files, both
  // accepting it.
  ASSERT_TRUE(password_.Set("мама-2024"));
  const std::string second = ReadText(password_.path());
  // Two Sets of the same password giving different files shows that each Set uses a new salt.
  EXPECT_NE(first, second);
  EXPECT_TRUE(password_.Check("мама-2024"));

  // Only the user may read the hash.
  struct stat info {};
  ASSERT_EQ(::stat(password_.path().c_str(), &info), 0);
  // The 0777 mask drops the file-type bits, leaving 0600: read and write for the owner only.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(AdultPasswordTest, EmptyPasswordRefusedAndRemoveTakesItAway) {
  ParentalError error = ParentalError::kNone;
  EXPECT_FALSE(password_.Set("", &error));
  EXPECT_EQ(error, ParentalError::kEmptyPassword);
  EXPECT_FALSE(password_.IsSet());
  EXPECT_TRUE(password_.Remove()) << "nothing to remove is no error";

  ASSERT_TRUE(password_.Set("x"));
  EXPECT_TRUE(password_.Remove());
  EXPECT_FALSE(password_.IsSet());
}

TEST_F(AdultPasswordTest, DamagedFileIsAnErrorAndKeepsThePasswordSet) {
  ASSERT_TRUE(password_.Set("secret"));
  const std::string good = ReadText(password_.path());
  std::string flipped = good;
  // Changing the middle character to 'A', or to '!' when it already is 'A', makes the copy differ
  // from good in exactly one place.
  flipped[flipped.size() / 2] = flipped[flipped.size() / 2] == 'A' ? '!' : 'A';
  // Each text must count as damaged: empty, plain text, cut in half, doubled, very long, another
  // argon2 variant, zero costs with empty fields, an embedded NUL, and a flipped hash with a
  // control byte at index 10.
  const std::string cases[] = {
      "",
      "secret\n",
      good.substr(0, good.size() / 2),
      good + good,
      std::string(100000, '$'),
      "$argon2i$v=19$m=65536,t=2,p=1$c29tZXNhbHQ$RdescudvJCsgt3ub+b+dWRWJTmaaJObG",
      "$argon2id$v=19$m=0,t=0,p=0$$",
      std::string("$argon2id$\0v=19", 15),
      flipped.substr(0, 10) + "\x01" + flipped.substr(11),
  };
  for (const std::string& text : cases) {
    WriteText(password_.path(), text);
    // IsSet stays true for any damaged content, so a broken file never reads as no password.
    EXPECT_TRUE(password_.IsSet()) << text;
    ParentalError error = ParentalError::kNone;
    EXPECT_FALSE(password_.Check("secret", &error)) << text;
    EXPECT_EQ(error, ParentalError::kDamaged) << text;
  }
  // A folder in the file's place is damaged too, never taken for "no password".
  std::filesystem::remove(password_.path());
  std::filesystem::create_directory(password_.path());
  EXPECT_TRUE(password_.IsSet());
  ParentalError error = ParentalError::kNone;
  EXPECT_FALSE(password_.Check("secret", &error));
  EXPECT_EQ(error, ParentalError::kDamaged);
  EXPECT_STREQ(DescribeParentalError(error), "the password file is damaged");
}

TEST_F(AdultPasswordTest, APasswordSetStaysSetWhenItsFileVanishes) {
  ASSERT_TRUE(password_.Set("взрослые"));
  // A holder made after the password was set holds what the file held then.
  AdultPassword started_later(password_.path());
  const std::filesystem::path moved = folder_ / "moved";
  std::filesystem::create_directory(moved);
  // The file is moved rather than deleted, which leaves nothing at the path.
  std::filesystem::rename(password_.path(), moved / "file");
  // Both holders must still accept the right password and reject a wrong one with kWrongPassword.
  for (AdultPassword* holder : {&password_, &started_later}) {
    EXPECT_TRUE(holder->IsSet());
    EXPECT_TRUE(holder->Check("взрослые"));
    ParentalError error = ParentalError::kNone;
    EXPECT_FALSE(holder->Check("дети", &error));
    EXPECT_EQ(error, ParentalError::kWrongPassword);
  }
  // Removed by the adult: no longer set, even with nothing at the path.
  EXPECT_TRUE(password_.Remove());
  EXPECT_FALSE(password_.IsSet());
}

TEST_F(AdultPasswordTest, ParsesOnlyWhatLibsodiumWrites) {
  ASSERT_TRUE(password_.Set("secret"));
  const std::string good = ReadText(password_.path());
  ASSERT_TRUE(good.ends_with('\n'));
  // The hash is the file text without its single trailing '\n'.
  const std::string hash = good.substr(0, good.size() - 1);
  EXPECT_EQ(ParseAdultPasswordFile(good), hash);
  EXPECT_EQ(ParseAdultPasswordFile(hash), hash) << "the line break is optional";
  // A CR LF ending or a leading space is rejected, so only an exact '\n' ending or none passes.
  EXPECT_EQ(ParseAdultPasswordFile(hash + "\r\n"), std::nullopt);
  EXPECT_EQ(ParseAdultPasswordFile(" " + hash), std::nullopt);
}

TEST_F(AdultPasswordTest, WriteFailuresAreReported) {
  // A data folder that does not exist (a run without one).
  AdultPassword nowhere(AdultPasswordPath(folder_ / "missing/"));
  ParentalError error = ParentalError::kNone;
  EXPECT_FALSE(nowhere.Set("secret", &error));
  EXPECT_EQ(error, ParentalError::kCannotWrite);
  EXPECT_FALSE(nowhere.IsSet());

  // Something that is not a file in the password's place is left alone.
  std::filesystem::create_directories(password_.path() + "/inside");
  // A folder with a child at the path makes Set and Remove fail, and the folder survives, as the
  // last line checks.
  EXPECT_FALSE(password_.Set("secret", &error));
  EXPECT_EQ(error, ParentalError::kCannotWrite);
  EXPECT_FALSE(password_.Remove(&error));
  EXPECT_EQ(error, ParentalError::kCannotWrite);
  EXPECT_TRUE(std::filesystem::is_directory(password_.path() + "/inside"));
}

}  // namespace
}  // namespace lumiread
