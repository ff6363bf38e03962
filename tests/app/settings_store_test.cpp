/*
 * Tests SettingsStore. Parse turns CR LF lines into key/value entries, and typed getters and
 * setters convert to and from the stored text. ToText writes keys sorted by code unit in a form
 * Parse reads back. SaveToDisk and LoadFromDisk exchange UTF-16LE files that start with a
 * byte-order mark. IsLoaded becomes true only through parsing or loading and stays true after
 * Clear. ReadBytes and WriteBytes move raw file bytes so whole files can be compared exactly.
 */
#include "app/settings_store.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/temp_folder.h"
#include "text/text_codec.h"

namespace lumiread {
namespace {

namespace fs = std::filesystem;
using Entries = SettingsStore::Entries;
using testing::TempFolder;

// Reads the whole file as bytes; a missing file yields an empty string.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Only CR LF ends a line, and blanks and tabs are trimmed around key and value. A line without '='
// becomes a key with an empty value. ';' starts a comment only in the first column. Only one
// leading mark is skipped. The explicit length 12 keeps the U+0000 and "c=3" in the string, so it
// is the parser that stops there.
TEST(SettingsParseTest, ReadsTheTextFormat) {
  struct Case {
    const char* what;
    std::u16string text;
    Entries entries;
  } cases[] = {
      {"LF-only lines are one line", u"a=1\nb=2\n", {{u"a", u"1\nb=2"}}},
      {"lone CR does not end a line", u"a=1\rb=2", {{u"a", u"1\rb=2"}}},
      {"trimmed around '='", u"key = value \r\n", {{u"key", u"value"}}},
      {"split at the first '='", u"a=b=c", {{u"a", u"b=c"}}},
      {"tabs trimmed, inner blanks kept", u"\tmy key\t=\t a  b \t", {{u"my key", u"a  b"}}},
      {"blank-only line", u"   \r\n", {{u"", u""}}},
      {"no '='", u"word\r\n", {{u"word", u""}}},
      {"empty lines skipped", u"\r\n\r\nx=1\r\n\r\n", {{u"x", u"1"}}},
      {"comment only at the first character", u";c=1\r\n ;d=2\r\n", {{u";d", u"2"}}},
      {"byte-order mark skipped", u"\uFEFFk=v\r\n", {{u"k", u"v"}}},
      {"only the first mark", u"\uFEFF\uFEFFk=v", {{u"\uFEFFk", u"v"}}},
      {"last occurrence wins", u"a=1\r\nb=2\r\na=3", {{u"a", u"3"}, {u"b", u"2"}}},
      {"case-sensitive keys", u"Key=1\r\nkey=2", {{u"Key", u"1"}, {u"key", u"2"}}},
      {"text ends at U+0000", std::u16string(u"a=1\r\nb=2\0c=3", 12), {{u"a", u"1"}, {u"b", u"2"}}},
      {"empty text", u"", {}},
  };
  // Each case uses a fresh store, and even an empty text marks it loaded.
  for (const Case& c : cases) {
    SettingsStore store;
    store.Parse(c.text);
    EXPECT_EQ(store.entries(), c.entries) << c.what;
    EXPECT_TRUE(store.IsLoaded()) << c.what;
  }
}

// Parse merges into what is already held: a later text overrides the keys it repeats and keeps the
// others.
TEST(SettingsParseTest, LaterFilesOverrideAndLoadedStaysSet) {
  SettingsStore store;
  EXPECT_FALSE(store.IsLoaded());
  store.Parse(u"a=info2\r\nonly2=x");
  store.Parse(u"a=info");
  EXPECT_EQ(store.entries(), (Entries{{u"a", u"info"}, {u"only2", u"x"}}));
  store.Clear();
  EXPECT_TRUE(store.entries().empty());
  EXPECT_TRUE(store.IsLoaded());
}

// On raw bytes, a leading FF FE is skipped and an odd last byte is dropped. A zero code unit (two
// zero bytes) ends the text. Explicit lengths keep the embedded zero bytes in the strings.
TEST(SettingsParseTest, FileBytesAreSafeWithoutTerminatorOrWithOddLength) {
  struct Case {
    std::string bytes;
    Entries entries;
  } cases[] = {
      {std::string("\xFF\xFE"
                   "a\0=\0"
                   "1\0",
                   8),
       {{u"a", u"1"}}},
      {std::string("a\0=\0"
                   "1\0"
                   "x",
                   7),
       {{u"a", u"1"}}},  // odd last byte
      {std::string("a\0=\0"
                   "1\0\0\0"
                   "b\0=\0"
                   "2\0",
                   14),
       {{u"a", u"1"}}},
      {std::string("a", 1), {}},
      {std::string(), {}},
  };
  for (const Case& c : cases) {
    SettingsStore store;
    store.ParseUtf16Le(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size());
    EXPECT_EQ(store.entries(), c.entries);
  }
}

// Exactly "0" and lower-case "false" read false. Each '!' before "true" negates it, so "!true" and
// "!!!true" read false and "!!true" reads true. Other non-empty text such as "FALSE", "no", "off"
// or "00" reads true. Empty or missing values give the default.
TEST(SettingsGetTest, BooleansFollowTheirExactRules) {
  SettingsStore store;
  store.Parse(
      u"f1=0\r\nf2=false\r\nf3=!true\r\nf4=!!!true\r\n"
      u"t1=FALSE\r\nt2=no\r\nt3=off\r\nt4=!!true\r\nt5=00\r\nt6=1\r\nempty=");
  for (auto key : {u"f1", u"f2", u"f3", u"f4"}) {
    EXPECT_FALSE(store.GetBool(key, true)) << Utf16ToUtf8(key);
  }
  for (auto key : {u"t1", u"t2", u"t3", u"t4", u"t5", u"t6"}) {
    EXPECT_TRUE(store.GetBool(key, false)) << Utf16ToUtf8(key);
  }
  EXPECT_TRUE(store.GetBool(u"empty", true));
  EXPECT_FALSE(store.GetBool(u"empty", false));
  EXPECT_TRUE(store.GetBool(u"missing", true));
}

// Whitespace including \v is skipped, one sign is taken, and digits are read up to the first
// non-digit. Overflow clamps to INT_MIN or INT_MAX. "--1" gives 0, while an empty value gives the
// default rather than 0.
TEST(SettingsGetTest, IntegersReadLikeWtoiAndClampOnOverflow) {
  struct Case {
    std::u16string value;
    int expected;
  } cases[] = {
      {u"12abc", 12},
      {u"abc", 0},
      {u"-7", -7},
      {u"+5", 5},
      {u"1 2", 1},
      {u"\v 3", 3},
      {u"2147483647", INT_MAX},
      {u"2147483648", INT_MAX},
      {u"-2147483648", INT_MIN},
      {u"-2147483649", INT_MIN},
      {u"99999999999999999999999", INT_MAX},
      {u"--1", 0},
  };
  for (const Case& c : cases) {
    SettingsStore store;
    store.Set(u"n", c.value);
    EXPECT_EQ(store.GetInt(u"n", 99), c.expected) << Utf16ToUtf8(c.value);
  }
  SettingsStore store;
  store.Parse(u"empty=");
  EXPECT_EQ(store.GetInt(u"empty", 99), 99);
  EXPECT_EQ(store.GetInt(u"missing", -1), -1);
}

// GetMultiline replaces each separator ('|' by default) with CR LF, so with "||" as separator a
// single '|' stays. The default text is converted the same way. GetNarrow gives one byte per
// character here, and returns its default for a missing key.
TEST(SettingsGetTest, StringsMultilineAndNarrowText) {
  SettingsStore store;
  store.Parse(u"x=\r\nlines=one|two||three\r\nru=Привет, мир");
  EXPECT_EQ(store.GetString(u"x", u"default"), u"");
  EXPECT_EQ(store.GetString(u"missing", u"default"), u"default");
  EXPECT_EQ(store.GetString(u"missing"), u"");
  EXPECT_EQ(store.GetMultiline(u"lines"), u"one\r\ntwo\r\n\r\nthree");
  EXPECT_EQ(store.GetMultiline(u"lines", u"", u"||"), u"one|two\r\nthree");
  EXPECT_EQ(store.GetMultiline(u"missing", u"a|b"), u"a\r\nb");
  EXPECT_EQ(store.GetNarrow(u"ru"), "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0");
  EXPECT_EQ(store.GetNarrow(u"missing", "fallback"), "fallback");
}

TEST(SettingsSetTest, SettersStoreTheirTextForms) {
  SettingsStore store;
  store.SetInt(u"neg", -42);
  store.SetInt(u"min", INT_MIN);
  store.SetBool(u"yes", true);
  store.SetBool(u"no", false);
  store.SetNarrow(u"narrow", "\xC0\xE1\xE2 \xA8\xB8");
  // SetMultiline turns only CR LF into the separator and leaves a lone LF as it is.
  // "a\r\nb\nc\r\n" is stored as "a|b\nc|" and reads back unchanged.
  store.SetMultiline(u"multi", u"a\r\nb\nc\r\n");
  store.SetMultiline(u"multi2", u"a\r\nb", u"##");
  store.Set(u"gone", u"x");
  store.Remove(u"gone");
  store.Remove(u"never");
  EXPECT_EQ(store.entries(), (Entries{{u"min", u"-2147483648"},
                                      {u"multi", u"a|b\nc|"},
                                      {u"multi2", u"a##b"},
                                      {u"narrow", u"Абв Ёё"},
                                      {u"neg", u"-42"},
                                      {u"no", u"false"},
                                      {u"yes", u"true"}}));
  EXPECT_EQ(store.GetMultiline(u"multi"), u"a\r\nb\nc\r\n");
  EXPECT_FALSE(store.IsLoaded());  // setters never mark a file as read
}

// Toggle reads the current boolean (the given default when the key is missing), stores the
// negation as "true" or "false" and returns it. "FALSE" reads true, so toggling it gives false.
TEST(SettingsSetTest, ToggleStoresTheNegationOfTheCurrentValue) {
  SettingsStore store;
  EXPECT_FALSE(store.Toggle(u"pipkin", true));
  EXPECT_EQ(store.GetString(u"pipkin"), u"false");
  EXPECT_TRUE(store.Toggle(u"pipkin", true));
  EXPECT_EQ(store.GetString(u"pipkin"), u"true");
  store.Set(u"odd", u"FALSE");
  EXPECT_FALSE(store.Toggle(u"odd", false));
}

// Keys sort by UTF-16 code unit: the empty key, ";semi", "B", "a", "b", then the key that begins
// with U+FEFF. A key starting with ';' or U+FEFF is written after a blank, which Parse trims when
// reading back. Without the blank the line would be a comment, or the mark would be skipped at the
// start of the text.
TEST(SettingsTextTest, ToTextListsKeysInCodeUnitOrderAndReadsBack) {
  SettingsStore store;
  store.Parse(u"b=2\r\na=1\r\nB=3\r\n=empty key\r\n ;semi=4\r\n\uFEFFmark=5");
  EXPECT_EQ(store.ToText(), u"=empty key\r\n ;semi=4\r\nB=3\r\na=1\r\nb=2\r\n \uFEFFmark=5\r\n");
  SettingsStore again;
  again.Parse(store.ToText());
  EXPECT_EQ(again.entries(), store.entries());
}

// 'Z' sorts before 'a', so "Zeta" is written first.
TEST(SettingsDiskTest, SavedFileHasMarkSortedKeysAndCrLf) {
  TempFolder dir;
  SettingsStore store;
  store.Set(u"audio-volume", u"80");
  store.Set(u"Zeta", u"Ж");
  ASSERT_TRUE(SaveToDisk(store, dir / "config.txt"));
  EXPECT_EQ(ReadBytes(dir / "config.txt"), "\xFF\xFE" + EncodeUtf16Le(u"Zeta=Ж\r\naudio-volume=80\r\n"));

  SettingsStore loaded;
  ASSERT_TRUE(LoadFromDisk(loaded, dir / "config.txt"));
  EXPECT_TRUE(loaded.IsLoaded());
  EXPECT_EQ(loaded.entries(), store.entries());
}

// A missing path and a folder both fail and leave the entries and IsLoaded as they were.
TEST(SettingsDiskTest, MissingOrUnreadableFileLeavesTheStoreAlone) {
  TempFolder dir;
  SettingsStore store;
  store.Set(u"kept", u"1");
  EXPECT_FALSE(LoadFromDisk(store, dir / "missing.txt"));
  EXPECT_FALSE(LoadFromDisk(store, dir.path()));  // a folder
  EXPECT_FALSE(store.IsLoaded());
  EXPECT_EQ(store.entries(), (Entries{{u"kept", u"1"}}));
}

TEST(SettingsDiskTest, FailedSaveKeepsThePreviousFile) {
  TempFolder dir;
  const std::string path = dir / "config.txt";
  const std::string old_bytes = "\xFF\xFE" + EncodeUtf16Le(u"old=1\r\n");
  WriteBytes(path, old_bytes);
  SettingsStore store;
  store.Set(u"new", std::u16string(4096, u'x'));

  // A file-size limit makes the write fail even for root; the signal it raises is ignored.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  // The 4096-unit value alone is far beyond the 64-byte limit, so the write cannot complete.
  bool saved_ok = SaveToDisk(store, path);
  // The limit and the signal handler are restored before any check, so later writes in the test
  // run are unaffected.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, old_handler);

  EXPECT_FALSE(saved_ok);
  EXPECT_EQ(ReadBytes(path), old_bytes);
  // One entry in the folder means only the original file is left.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
      << "no temporary file is left behind";

  // A folder that is really a file: nothing can be created there.
  WriteBytes(dir / "file", "x");
  // The parent of this path is a regular file, so no file can be created inside it.
  EXPECT_FALSE(SaveToDisk(store, dir / "file/config.txt"));
  EXPECT_EQ(ReadBytes(dir / "file"), "x");
}

}  // namespace
}  // namespace lumiread
