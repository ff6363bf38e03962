// Text a movie hands the host: the whole input is evaluated as a script and percent-decoded as a
// requested URL, and each of its lines is interned as a name and evaluated again, all through the
// browser function table the plug-in receives. Results the plug-in would own are released as it
// would release them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "flash/browser_functions.h"
#include "flash/identifier_table.h"
#include "flash/percent_decode.h"
#include "flash/script_eval.h"

namespace lumiread {
namespace {

NPNetscapeFuncs& Table() {
  static NPNetscapeFuncs table = [] {
    NPNetscapeFuncs t;
    FillBrowserFunctions(t);
    return t;
  }();
  return table;
}

void Evaluate(std::string_view script) {
  NPString text = {script.data(), static_cast<uint32_t>(script.size())};
  NPVariant result{};
  if (Table().evaluate(nullptr, nullptr, &text, &result) && result.type == kNPVariantString &&
      result.value.stringValue.UTF8Length > script.size()) {
    abort();  // unescaping only ever shortens
  }
  Table().releasevariantvalue(&result);
}

void Intern(const std::string& name) {
  NPIdentifier id = Table().getstringidentifier(name.c_str());
  NPUTF8* back = Table().utf8fromidentifier(id);
  if (back == nullptr || std::string_view(back) != name.c_str()) abort();
  Table().memfree(back);
}

}  // namespace
}  // namespace lumiread

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace lumiread;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  Evaluate(input);
  if (PercentDecode(input).size() > input.size()) abort();
  size_t quote = FindClosingQuote(input);
  if (quote != std::string_view::npos && input[quote] != '"') abort();
  while (!input.empty()) {
    size_t end = input.find('\n');
    std::string_view line = input.substr(0, end);
    Intern(std::string(line));
    Evaluate(line);
    if (end == std::string_view::npos) break;
    input.remove_prefix(end + 1);
  }
  ResetIdentifierTableForTest();  // each input starts from an empty table
  return 0;
}
