// The references check reads from page HTML, from untrusted bytes: every address is text of the
// page, and a file reference's path never keeps a backslash.
#include "book-maker/page_references.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "text/text_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace lumiread;
  const std::u16string html = Cp1251ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
  const PageReferences references = ExtractPageReferences(html);
  for (const std::u16string& address : references.addresses) {
    if (html.find(address) == std::u16string::npos) abort();
  }
  for (const std::u16string& file : references.files) {
    if (html.find(file) == std::u16string::npos) abort();
    if (FileReferencePath(file).find(u'\\') != std::u16string::npos) abort();
  }
  return 0;
}
