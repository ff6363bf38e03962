// Addresses from arbitrary bytes (read as UTF-8, as pages write them) with the engine's escapes
// of non-ASCII text undone: the text never grows, decoding twice changes nothing more (what
// is decoded is beyond ASCII, so it never completes another escape), and text without '%'
// stays as it is.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "text/text_codec.h"
#include "ui/web/escaped_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace lumiread;
  const std::u16string address = Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::u16string decoded = DecodeUtf8Escapes(address);
  if (decoded.size() > address.size() || DecodeUtf8Escapes(decoded) != decoded) std::abort();
  if (address.find(u'%') == std::u16string::npos && decoded != address) std::abort();
  return 0;
}
