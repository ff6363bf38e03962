// The text search indexes of a page: the page bytes come from the book. Whatever they hold, the
// text is decoded without reading past them, has no blank at either end and no two in a row, and
// the same bytes read as UTF-16 text (lone surrogates and all) are taken apart the same way.
#include "search/page_text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "text/text_codec.h"

namespace {

void CheckBlanks(const std::u16string& text) {
  if (text.empty()) return;
  if (text.front() == u' ' || text.back() == u' ') std::abort();
  if (text.find(u"  ") != std::u16string::npos) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::u16string text = lumiread::ExtractPageText(bytes);
  CheckBlanks(text);
  // Every character of the text comes from a character of the page or a reference in it, and a
  // reference is never longer as text than as markup.
  if (text.size() > lumiread::DecodePage(bytes).size()) std::abort();
  CheckBlanks(lumiread::ExtractVisibleText(lumiread::DecodeUtf16Le(data, size)));
  return 0;
}
