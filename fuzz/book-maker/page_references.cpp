// The references check reads from page HTML, from untrusted bytes: every address starts with one
// of the schemes looked for, no reference is longer than the page, and a file reference's path
// never keeps a backslash.
#include "book-maker/page_references.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "text/case_fold.h"
#include "text/text_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace lumiread;
  const std::u16string html = Cp1251ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
  const PageReferences references = ExtractPageReferences(html);
  for (const std::u16string& address : references.addresses) {
    const std::u16string lowered = LowerCase(address);
    if (!lowered.starts_with(u"inner://") && !lowered.starts_with(u"go://") &&
        !lowered.starts_with(u"start:")) {
      abort();
    }
    if (address.size() > html.size()) abort();
  }
  for (const std::u16string& file : references.files) {
    if (file.empty() || file.size() > html.size()) abort();
    if (FileReferencePath(file).find(u'\\') != std::u16string::npos) abort();
  }
  return 0;
}
