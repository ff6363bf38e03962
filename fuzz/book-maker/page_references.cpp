// The references check reads from page HTML, from untrusted bytes: every address starts with one
// of the schemes looked for, no reference is longer than the page, and a file reference's path
// never keeps a backslash, and resolves from a subfolder to a place that never climbs out.
#include "book-maker/page_references.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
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
    const std::u16string path = FileReferencePath(file);
    if (path.find(u'\\') != std::u16string::npos) abort();
    // Resolved from a folder below the page's, a place is a path of plain parts that never climbs.
    if (const std::optional<std::u16string> place = ResolvePageReference(u"nav/sub", path)) {
      if (place->starts_with(u'/') || place->find(u"//") != std::u16string::npos || place->ends_with(u'/') ||
          *place == u".." || place->starts_with(u"../") || place->find(u"/../") != std::u16string::npos ||
          place->ends_with(u"/..") || place->size() > path.size() + 8) {
        abort();
      }
    }
  }
  return 0;
}
