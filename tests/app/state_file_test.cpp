/*
 * Tests the enciphered state file. DeriveSettingsKey makes a key from an identifier and a number.
 * EncodeStateFile writes a 32-byte SHA-256 digest over IV and plaintext, an 8-byte IV, the
 * ciphertext in 8-byte blocks, and one more byte when the text does not fill whole blocks.
 * DecodeStateFile refuses any change, truncation or wrong key and then leaves the target store
 * untouched. File saving and loading and BookFileStem naming are covered too.
 */
#include "app/state_file.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "text/text_codec.h"

namespace lumiread {
namespace {

namespace fs = std::filesystem;

// A fixed identifier and number make the key the same in every run, unlike SettingsKey(), which
// depends on the machine.
SecureBuffer KeyA() { return DeriveSettingsKey("0123456789abcdef0123456789abcdef", 1000); }

void Fill(SettingsStore& store) {
  store.Set(u"last-page", u"/Глава 1/Задание 2");
  store.Set(u"info:/Глава 1", u"Type=1&Text=Ответ&Answer=1&Enter=1");
  store.SetInt(u"count", 7);
}

// A failed encode is reported and yields an empty vector, which every decode refuses.
std::vector<uint8_t> Encode(const SettingsStore& store, const SecureBuffer& key) {
  std::optional<std::vector<uint8_t>> file = EncodeStateFile(store, key);
  EXPECT_TRUE(file);
  return file.value_or(std::vector<uint8_t>{});
}

TEST(SettingsKeyTest, DependsOnMachineAndUserAndIsStable) {
  SecureBuffer a = KeyA();
  ASSERT_TRUE(a.valid());
  ASSERT_EQ(a.size(), kSettingsKeySize);
  auto same = [](const SecureBuffer& x, const SecureBuffer& y) {
    return std::memcmp(x.data(), y.data(), kSettingsKeySize) == 0;
  };
  EXPECT_TRUE(same(a, KeyA()));
  EXPECT_FALSE(same(a, DeriveSettingsKey("0123456789abcdef0123456789abcdee", 1000)));
  EXPECT_FALSE(same(a, DeriveSettingsKey("0123456789abcdef0123456789abcdef", 1001)));
  // Only the identifier's first 32 characters count.
  EXPECT_TRUE(same(a, DeriveSettingsKey("0123456789abcdef0123456789abcdefXYZ", 1000)));

  // The machine key is stable across calls and differs from the fixed test key.
  SecureBuffer machine = SettingsKey();
  ASSERT_TRUE(machine.valid());
  EXPECT_TRUE(same(machine, SettingsKey()));
  EXPECT_FALSE(same(machine, a));
}

TEST(StateFileTest, RoundTripsAndLaysOutDigestIvAndCiphertext) {
  SecureBuffer key = KeyA();
  SettingsStore store;
  Fill(store);
  std::vector<uint8_t> file = Encode(store, key);

  std::string plain = EncodeUtf16Le(store.ToText());
  size_t blocks = (plain.size() + 7) / 8;
  // For example, 18 plaintext bytes give 3 blocks, and 32 + 8 + 24 + 1 = 65 bytes; 16 bytes give
  // 56 with no extra byte.
  EXPECT_EQ(file.size(), 32 + 8 + blocks * 8 + (plain.size() % 8 ? 1 : 0));
  // The digest, checked with OpenSSL: SHA-256 over the stored IV and the plaintext.
  std::string digested(reinterpret_cast<const char*>(file.data()) + 32, 8);
  digested += plain;
  uint8_t reference[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const uint8_t*>(digested.data()), digested.size(), reference);
  EXPECT_EQ(std::memcmp(file.data(), reference, 32), 0);
  // Checks that the first 16 plaintext bytes do not appear anywhere in the file.
  EXPECT_EQ(std::search(file.begin(), file.end(), plain.begin(), plain.begin() + 16), file.end())
      << "the text is enciphered";

  SettingsStore loaded;
  ASSERT_TRUE(DecodeStateFile(file.data(), file.size(), key, loaded));
  EXPECT_TRUE(loaded.IsLoaded());
  EXPECT_EQ(loaded.entries(), store.entries());

  // A fresh IV each time.
  std::vector<uint8_t> second = Encode(store, key);
  EXPECT_NE(std::vector<uint8_t>(file.begin() + 32, file.begin() + 40),
            std::vector<uint8_t>(second.begin() + 32, second.begin() + 40));
}

TEST(StateFileTest, EmptyStoreAndWholeBlockTextsRoundTrip) {
  SecureBuffer key = KeyA();
  // As UTF-16LE, "k=" plus the value plus CR LF is 10, 12, 14 or 16 bytes, and the empty store
  // gives no text at all. The last case fills exactly two blocks.
  for (std::u16string value : {u"", u"x", u"xx", u"xxx", u"xxxx"}) {  // lengths around the block size
    SettingsStore store;
    if (!value.empty()) store.Set(u"k", value);
    std::vector<uint8_t> file = Encode(store, key);
    SettingsStore loaded;
    ASSERT_TRUE(DecodeStateFile(file.data(), file.size(), key, loaded)) << file.size();
    EXPECT_EQ(loaded.entries(), store.entries());
  }
}

TEST(StateFileTest, ForeignKeyDamageAndTruncationAreRefused) {
  SecureBuffer key = KeyA();
  SettingsStore store;
  Fill(store);
  std::vector<uint8_t> file = Encode(store, key);

  // A refusal must fail, keep IsLoaded false and keep the store's earlier entry.
  auto refused = [&](const std::vector<uint8_t>& bytes, const SecureBuffer& k) {
    SettingsStore target;
    target.Set(u"before", u"1");
    bool ok = DecodeStateFile(bytes.data(), bytes.size(), k, target);
    return !ok && !target.IsLoaded() && target.entries() == SettingsStore::Entries{{u"before", u"1"}};
  };
  EXPECT_TRUE(refused(file, DeriveSettingsKey("another machine", 1000)));
  EXPECT_TRUE(refused(file, SecureBuffer()));
  // Flips the low bit of each byte in turn, covering digest, IV and ciphertext.
  for (size_t i = 0; i < file.size(); ++i) {
    std::vector<uint8_t> damaged = file;
    damaged[i] ^= 0x01;
    EXPECT_TRUE(refused(damaged, key)) << "flipped byte " << i;
  }
  // Every proper prefix is refused, including the empty one.
  for (size_t n = 0; n < file.size(); ++n) {
    EXPECT_TRUE(refused(std::vector<uint8_t>(file.begin(), file.begin() + n), key)) << "cut to " << n;
  }
  // A zero byte after whole blocks would otherwise read as a trailer that removes nothing.
  SettingsStore whole;
  whole.Set(u"k", u"xxxx");  // "k=xxxx" CR LF: 16 bytes
  std::vector<uint8_t> longer = Encode(whole, key);
  ASSERT_EQ(longer.size(), 40u + 16u);
  longer.push_back(0);
  EXPECT_TRUE(refused(longer, key));
  EXPECT_FALSE(EncodeStateFile(store, SecureBuffer()));
}

TEST(StateFileTest, SavesAndLoadsFiles) {
  fs::path dir = fs::temp_directory_path() / ("lumiread-state-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string path = (dir / (BookFileStem(u"Book") + ".i")).string();
  SecureBuffer key = KeyA();
  SettingsStore store;
  Fill(store);
  ASSERT_TRUE(SaveStateFile(store, path, key));
  SettingsStore loaded;
  ASSERT_TRUE(LoadStateFile(path, key, loaded));
  EXPECT_EQ(loaded.entries(), store.entries());

  SettingsStore missing;
  EXPECT_FALSE(LoadStateFile((dir / "missing.i").string(), key, missing));
  EXPECT_FALSE(missing.IsLoaded());
  EXPECT_FALSE(SaveStateFile(store, (dir / "no-such-folder" / "x.i").string(), key));
  fs::remove_all(dir);
}

// The stem is upper-case hex of the UTF-16LE bytes, low byte first, so "Ж" gives "1604". Only the
// last 130 digits are kept: 100 characters make 400 digits and the stem is substr(270). 32
// characters fit in 128 digits, while 33 make 132, which is cut to 130.
TEST(BookFileStemTest, HexOfUtf16LeBytesCutToTheLast130Digits) {
  EXPECT_EQ(BookFileStem(u"abc"), "610062006300");
  EXPECT_EQ(BookFileStem(u"Ж"), "1604");
  EXPECT_EQ(BookFileStem(u""), "");
  std::u16string title;
  for (int i = 0; i < 100; ++i) title += static_cast<char16_t>(u'A' + i % 26);
  std::string full;
  for (char16_t c : title) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%02X00", static_cast<unsigned>(c));
    full += digits;
  }
  ASSERT_EQ(full.size(), 400u);
  EXPECT_EQ(BookFileStem(title), full.substr(270));
  EXPECT_EQ(BookFileStem(title.substr(0, 32)).size(), 128u);
  EXPECT_EQ(BookFileStem(title.substr(0, 33)).size(), 130u);
}

}  // namespace
}  // namespace lumiread
