// The text rules of the page view that read what pages contain: an element's value
// taken from its HTML text, and the encoding a page declares at its start.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/text_codec.h"
#include "ui/web/content_types.h"
#include "ui/web/element_value.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace lumiread;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::u16string html = Utf8ToUtf16(bytes);
  const std::u16string value = ValueFromElementHtml(html);
  if (value.size() > html.size()) __builtin_trap();
  const std::u16string decoded = DecodeAttributeEscapes(value);
  if (decoded.size() > value.size()) __builtin_trap();
  HtmlDeclaresCharset(bytes.substr(0, kCharsetPrescanBytes));
  const size_t cut = bytes.find('\n');
  const std::string_view name = cut == std::string_view::npos ? bytes : bytes.substr(0, cut);
  ContentTypeForFile(name, bytes.substr(name.size()));
  return 0;
}
