// Settings text, command lines and text conversions from arbitrary bytes: nothing may
// crash, and a parsed store must read back unchanged from its own text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "app/settings_store.h"
#include "text/text_codec.h"

namespace {

// Aborting turns a failed property into a crash the fuzzer records, in any build mode.
void Check(bool condition) {
  if (!condition) std::abort();
}

void FuzzSettings(const uint8_t* data, size_t size) {
  lumiread::SettingsStore store;
  store.ParseUtf16Le(data, size);
  lumiread::SettingsStore again;
  again.Parse(store.ToText());
  // Parsing the store's own text must give back the same entries.
  Check(again.entries() == store.entries());
  for (const auto& [key, value] : store.entries()) {
    // The getters run for every key only to catch crashes; their results are ignored.
    store.GetInt(key, 0);
    store.GetBool(key, false);
    store.GetMultiline(key);
    store.GetNarrow(key);
  }
}

void FuzzCommandLine(const uint8_t* data, size_t size) {
  lumiread::ParseCommandLine(lumiread::DecodeUtf16Le(data, size));
  std::vector<std::string> arguments;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // Pieces end at each NUL. Because start may equal the size, a trailing NUL adds an empty
  // argument and empty input gives one.
  for (size_t start = 0; start <= bytes.size();) {
    size_t end = bytes.find('\0', start);
    if (end == std::string_view::npos) end = bytes.size();
    arguments.emplace_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  lumiread::ParseProcessArguments(arguments);
}

void FuzzConversions(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  Check(lumiread::Utf16ToCp1251(lumiread::Cp1251ToUtf16(bytes)) == bytes);
  std::u16string once = lumiread::Utf8ToUtf16(bytes);
  Check(lumiread::Utf8ToUtf16(lumiread::Utf16ToUtf8(once)) == once);

  const std::string whole = lumiread::Cp1251ToMovieUtf8(bytes);
  // The first byte picks a capacity of 0 to 255. One extra '#' guard byte sits after it.
  const size_t capacity = size > 0 ? data[0] : 0;
  std::vector<char> out(capacity + 1, '#');
  size_t n = lumiread::Cp1251ToMovieUtf8(bytes, out.data(), capacity);
  // With capacity 5, for example, at most 4 bytes are written and followed by a NUL. With capacity
  // 0 nothing is touched.
  Check(capacity == 0 ? n == 0 && out[0] == '#' : n < capacity && out[n] == '\0');
  // The guard must survive, and the bounded output must be a prefix of the whole conversion.
  Check(out[capacity] == '#' && whole.compare(0, n, out.data(), n) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzSettings(data, size);
  FuzzCommandLine(data, size);
  FuzzConversions(data, size);
  return 0;
}
