// The key/value text format of every settings file, and the store that holds one
// parsed file set with its typed getters and setters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace lumiread {

// Held around every read, parse, conversion to text and write of a settings file,
// for all stores, so that only one such operation runs at a time in the process.
// Recursive, so that a loader may hold it around Parse, which takes it as well.
std::recursive_mutex& SettingsLock();

// A sorted, case-sensitive map of UTF-16 keys to UTF-16 values. Keys are ordered by
// code unit, so upper-case letters sort before lower-case ones.
class SettingsStore {
 public:
  using Entries = std::map<std::u16string, std::u16string, std::less<>>;

  SettingsStore() = default;
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  // Adds the lines of a settings text and marks the store loaded. The text ends at
  // its first U+0000. An optional leading U+FEFF is skipped; lines end only at CR LF;
  // empty lines and lines whose first character is ';' are skipped; a line splits at
  // its first '=' (none: the whole line is the key, the value is empty); key and
  // value are trimmed of blank, TAB, CR and LF; the last occurrence of a key wins.
  void Parse(std::u16string_view text);

  // Parse of UTF-16LE bytes as a file holds them (a FileBuffer's data() and size()).
  // An odd last byte is ignored.
  void ParseUtf16Le(const uint8_t* data, size_t size);

  // Every entry in key order as key, '=', value, CR LF; no byte-order mark. A key that
  // starts with ';' or U+FEFF is written after one blank, which Parse trims, so that
  // it is not read back as a comment or a byte-order mark. A value holding CR LF does
  // not survive: store line breaks with SetMultiline.
  std::u16string ToText() const;

  // The stored value (also when empty), else the default.
  std::u16string GetString(std::u16string_view key, std::u16string_view fallback = {}) const;
  // A non-empty value read with ReadDecimal, else the default.
  int GetInt(std::u16string_view key, int fallback) const;
  // A non-empty value is false when it is exactly "0", "false", "!true" or "!!!true"
  // and true otherwise; an empty or missing value gives the default.
  bool GetBool(std::u16string_view key, bool fallback) const;
  // GetString with every occurrence of the separator replaced by CR LF.
  std::u16string GetMultiline(std::u16string_view key, std::u16string_view fallback = {},
                              std::u16string_view separator = u"|") const;
  // GetString in windows-1251 (characters the code page lacks become '?').
  std::string GetNarrow(std::u16string_view key, std::string_view fallback = {}) const;

  void Set(std::u16string_view key, std::u16string_view value);
  void SetBool(std::u16string_view key, bool value);  // "true" or "false"
  void SetInt(std::u16string_view key, int value);
  void SetNarrow(std::u16string_view key, std::string_view cp1251);
  // Stores the value with every CR LF replaced by the separator.
  void SetMultiline(std::u16string_view key, std::u16string_view value, std::u16string_view separator = u"|");
  // Stores and returns the negation of GetBool(key, fallback).
  bool Toggle(std::u16string_view key, bool fallback);
  void Remove(std::u16string_view key);
  // Empties the entries; the store stays loaded if it was.
  void Clear();

  // True once any text has been parsed into this store; never cleared.
  bool IsLoaded() const { return loaded_; }
  const Entries& entries() const { return entries_; }

 private:
  Entries entries_;
  bool loaded_ = false;
};

// Reads a settings file from disk into the store (under SettingsLock). False when the
// file cannot be read; the store is then unchanged.
bool LoadFromDisk(SettingsStore& store, const std::string& path);

// Writes the store as FF FE and its UTF-16LE text (under SettingsLock). The file is
// replaced atomically: when the write fails the previous file stays as it was.
bool SaveToDisk(const SettingsStore& store, const std::string& path);

}  // namespace lumiread
