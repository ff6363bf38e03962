// Name checks for archive names and the archive key.
#include "vfs/archive_name.h"

#include <gtest/gtest.h>

#include <cstring>

#include "vfs/archive_key.h"

namespace lumiread {
namespace {

// Names with dots other than a bare "." or "..", and non-ASCII names, are accepted; an empty name,
// either dot name, a name holding either separator, and a lone slash are refused.
TEST(ArchiveNameTest, SafeEntryNames) {
  for (std::u16string_view name : {u"info.txt", u"..a", u"a..", u"...", u"книга"})
    EXPECT_TRUE(IsSafeEntryName(name));
  for (std::u16string_view name : {u"", u".", u"..", u"a/b", u"a\\b", u"/"})
    EXPECT_FALSE(IsSafeEntryName(name));
  // An embedded NUL is refused too; the explicit length of 3 keeps the view from ending at the
  // NUL.
  EXPECT_FALSE(IsSafeEntryName(std::u16string_view(u"a\0b", 3)));
}

TEST(ArchiveKeyTest, HexParsingAndResolutionOrder) {
  const std::string hex = "00112233445566778899aabbccddeeff00112233445566778899AABBCCDDEEFF";
  const std::optional<ArchiveKey> key = ParseArchiveKeyHex(hex);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->data()[1], 0x11);
  EXPECT_EQ(key->data()[31], 0xFF);
  // Refused in turn: 63 digits, 65 digits, a first digit that is not hex, and empty input.
  for (std::string bad : {hex.substr(1), hex + "0", "g" + hex.substr(1), std::string()}) {
    EXPECT_FALSE(ParseArchiveKeyHex(bad)) << bad;
  }
  const std::optional<ArchiveKey> built_in = ArchiveKey::BuiltIn();
  ASSERT_TRUE(built_in);
  EXPECT_EQ(std::memcmp(ArchiveKey::BuiltIn()->data(), built_in->data(), ArchiveKey::kSize), 0);

  ::unsetenv(kArchiveKeyVariable);
  // With the variable unset, an empty argument resolves to the built-in key, and a variable of 64
  // sevens then gives bytes of 0x77.
  EXPECT_EQ(std::memcmp(ResolveArchiveKey("")->data(), built_in->data(), ArchiveKey::kSize), 0);
  ::setenv(kArchiveKeyVariable, std::string(64, '7').c_str(), 1);
  EXPECT_EQ(ResolveArchiveKey("")->data()[0], 0x77);
  EXPECT_EQ(ResolveArchiveKey(hex)->data()[0], 0x00);  // explicit beats the environment
  ::setenv(kArchiveKeyVariable, "short", 1);
  // A variable that is set but is not a valid key makes resolution fail rather than fall back to
  // the built-in key.
  EXPECT_FALSE(ResolveArchiveKey(""));
  ::unsetenv(kArchiveKeyVariable);
}

}  // namespace
}  // namespace lumiread
