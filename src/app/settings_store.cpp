/*
 * Reads and writes the CR LF key=value settings text. Parse splits text into trimmed entries of a
 * sorted map, and ToText writes them back in a form Parse reads as the same keys. The typed
 * getters and setters convert values to and from that text. LoadFromDisk and SaveToDisk add
 * UTF-16LE bytes and a byte-order mark, under the one process-wide recursive lock. The getters and
 * setters do not take that lock themselves.
 */
#include "app/settings_store.h"

#include "folders/whole_file.h"
#include "platform/atomic_file.h"
#include "text/decimal_text.h"
#include "text/text_codec.h"

namespace lumiread {
namespace {

constexpr std::u16string_view kLineEnd = u"\r\n";

std::u16string_view Trim(std::u16string_view s) {
  constexpr std::u16string_view kBlanks = u" \t\r\n";
  size_t first = s.find_first_not_of(kBlanks);
  if (first == std::u16string_view::npos) return {};
  // For u"  a b \t", first is 2 and the last non-blank is 5, giving the 4 characters "a b".
  return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

std::u16string ReplaceAll(std::u16string text, std::u16string_view from, std::u16string_view to) {
  if (from.empty()) return text;
  // The search resumes after the inserted text, so a replacement that contains the searched text
  // is not replaced again. For example, "a\r\nb" with "\r\n" replaced by "|" gives "a|b".
  for (size_t at = text.find(from); at != std::u16string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

}  // namespace

// A function-local static, built on first use and shared by every store.
std::recursive_mutex& SettingsLock() {
  static std::recursive_mutex lock;
  return lock;
}

void SettingsStore::Parse(std::u16string_view text) {
  std::lock_guard lock(SettingsLock());
  // Without a U+0000, find gives npos and the whole text is kept.
  text = text.substr(0, text.find(u'\0'));
  if (!text.empty() && text.front() == u'\uFEFF') text.remove_prefix(1);
  while (!text.empty()) {
    size_t end = text.find(kLineEnd);
    std::u16string_view line = text.substr(0, end);
    // A last line without CR LF is still read. A bare LF does not end a line; it stays inside it
    // and is trimmed only at the line's ends.
    text = end == std::u16string_view::npos ? std::u16string_view{} : text.substr(end + kLineEnd.size());
    // The ';' test comes before trimming, so " ;x=1" (as ToText writes it) is read as the key
    // ";x".
    if (line.empty() || line.front() == u';') continue;
    size_t equals = line.find(u'=');
    std::u16string_view key = Trim(line.substr(0, equals));
    // The split is at the first '=', so "a=b=c" gives key "a" and value "b=c".
    std::u16string_view value = equals == std::u16string_view::npos ? u"" : Trim(line.substr(equals + 1));
    entries_.insert_or_assign(std::u16string(key), std::u16string(value));
  }
  loaded_ = true;
}

void SettingsStore::ParseUtf16Le(const uint8_t* data, size_t size) { Parse(DecodeUtf16Le(data, size)); }

std::u16string SettingsStore::ToText() const {
  std::lock_guard lock(SettingsLock());
  std::u16string text;
  for (const auto& [key, value] : entries_) {
    // Escapes keys that Parse would otherwise take for a comment or a byte-order mark; Parse trims
    // the blank off again.
    if (!key.empty() && (key.front() == u';' || key.front() == u'\uFEFF')) text += u' ';
    text.append(key).append(u"=").append(value).append(kLineEnd);
  }
  return text;
}

std::u16string SettingsStore::GetString(std::u16string_view key, std::u16string_view fallback) const {
  auto it = entries_.find(key);
  // A stored empty value is returned as it is; the fallback is used only when the key is absent.
  return std::u16string(it != entries_.end() ? std::u16string_view(it->second) : fallback);
}

int SettingsStore::GetInt(std::u16string_view key, int fallback) const {
  auto it = entries_.find(key);
  if (it == entries_.end() || it->second.empty()) return fallback;
  return ReadDecimal(it->second);
}

bool SettingsStore::GetBool(std::u16string_view key, bool fallback) const {
  auto it = entries_.find(key);
  if (it == entries_.end() || it->second.empty()) return fallback;
  const std::u16string& v = it->second;
  // Any other non-empty value counts as true, so "no" or "False" reads as true.
  return !(v == u"0" || v == u"false" || v == u"!true" || v == u"!!!true");
}

std::u16string SettingsStore::GetMultiline(std::u16string_view key, std::u16string_view fallback,
                                           std::u16string_view separator) const {
  // With the default separator, "a|b" is returned as "a", CR LF, "b".
  return ReplaceAll(GetString(key, fallback), separator, kLineEnd);
}

std::string SettingsStore::GetNarrow(std::u16string_view key, std::string_view fallback) const {
  auto it = entries_.find(key);
  return it != entries_.end() ? Utf16ToCp1251(it->second) : std::string(fallback);
}

void SettingsStore::Set(std::u16string_view key, std::u16string_view value) {
  entries_.insert_or_assign(std::u16string(key), std::u16string(value));
}

void SettingsStore::SetBool(std::u16string_view key, bool value) { Set(key, value ? u"true" : u"false"); }

void SettingsStore::SetInt(std::u16string_view key, int value) {
  // to_string yields only ASCII digits and '-', so widening each char gives the same UTF-16 text.
  std::string digits = std::to_string(value);
  Set(key, std::u16string(digits.begin(), digits.end()));
}

void SettingsStore::SetNarrow(std::u16string_view key, std::string_view cp1251) {
  Set(key, Cp1251ToUtf16(cp1251));
}

void SettingsStore::SetMultiline(std::u16string_view key, std::u16string_view value,
                                 std::u16string_view separator) {
  // The inverse of GetMultiline, so a value that already held the separator comes back from it as
  // a line break.
  Set(key, ReplaceAll(std::u16string(value), kLineEnd, separator));
}

bool SettingsStore::Toggle(std::u16string_view key, bool fallback) {
  bool value = !GetBool(key, fallback);
  SetBool(key, value);
  return value;
}

void SettingsStore::Remove(std::u16string_view key) {
  auto it = entries_.find(key);
  if (it != entries_.end()) entries_.erase(it);
}

void SettingsStore::Clear() { entries_.clear(); }

bool LoadFromDisk(SettingsStore& store, const std::string& path) {
  // Held across the read and the parse; Parse takes the lock again, which the recursive mutex
  // allows.
  std::lock_guard lock(SettingsLock());
  FileBuffer file = ReadWholeFile(path);
  if (!file) return false;
  store.ParseUtf16Le(file.data(), file.size());
  return true;
}

bool SaveToDisk(const SettingsStore& store, const std::string& path) {
  std::lock_guard lock(SettingsLock());
  // ToText writes no byte-order mark, so FF FE is prepended here; on load it decodes to U+FEFF,
  // which Parse skips.
  std::string bytes = "\xFF\xFE" + EncodeUtf16Le(store.ToText());
  return WriteFileAtomically(path, bytes.data(), bytes.size());
}

}  // namespace lumiread
