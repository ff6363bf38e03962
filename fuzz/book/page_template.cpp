// Page templates and replace rules from untrusted bytes. The input is the replace text (windows-1251,
// lines at CR LF), a line "----", then the page HTML; without that line it is all HTML. The build
// runs against a small run folder and an in-memory book, and its result is read as movie markup.
#include "book/page_template.h"

#include <sys/stat.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>

#include "book/book_source.h"
#include "book/movie_markup.h"
#include "platform/process.h"
#include "text/text_codec.h"

namespace lumiread {
namespace {

class MemoryBook : public BookSource {
 public:
  MemoryBook() {
    files_[u"/book/data/p01/one.txt"] =
        "<object id=\"swf\"><param name=\"flashvars\" value=\"a=1\"></object>";
    files_[u"/book/data/common/two.txt"] = "\xcf\xf0\xe8";
    files_[u"/book/data/common/a.swf"] = "FWS";
    info_.Set(u"menu-pipkin", u"true");
  }
  const SettingsStore& BookInfo() override { return info_; }
  FileBuffer ReadFile(const std::u16string& path) override {
    auto it = files_.find(path);
    if (it == files_.end()) return {};
    FileBuffer buffer = FileBuffer::Allocate(it->second.size());
    std::memcpy(buffer.data(), it->second.data(), it->second.size());
    return buffer;
  }
  bool ReadSettings(const std::u16string&, SettingsStore&) override { return false; }

 private:
  std::map<std::u16string, std::string> files_;
  SettingsStore info_;
};

// The run folder: beside the fuzzer program and kept, since libFuzzer ends the process without
// running destructors; made once per process, its files are never written.
std::string MakeRunFolder() {
  const std::string path = ExecutablePath() + "-run/";
  ::mkdir(path.c_str(), 0700);
  for (const char* name : {"a.swf", "b.swf", "one.txt", "Two.TXT"}) {
    FILE* file = std::fopen((path + name).c_str(), "a");
    if (file == nullptr) abort();
    std::fclose(file);
  }
  return path;
}

// Beyond any page of a book written by hand, and far below the size limit.
constexpr size_t kCheckedPageSize = size_t{1} << 20;

}  // namespace
}  // namespace lumiread

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace lumiread;
  static MemoryBook book;
  static SettingsStore user;
  static const std::string run_folder = MakeRunFolder();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find("\n----\n");
  const std::u16string rules = split == std::string_view::npos ? u"" : Cp1251ToUtf16(input.substr(0, split));
  const std::string_view html = split == std::string_view::npos ? input : input.substr(split + 6);

  const TemplateFiles files{run_folder, book, {u"/book/data/p01/", u"/book/data/common/"}};
  TemplateError error = TemplateError::kNone;
  const PageHtml page = BuildPageHtml(html, rules, files, u"stored=1", {book.BookInfo(), user}, &error);
  // Rules that multiply the page past the limit are refused, with nothing built.
  if (error != TemplateError::kNone) {
    if (!page.html.empty() || !page.movie_swf_name.empty()) abort();
    return 0;
  }
  // A page the rules grew to megabytes is checked only for what the build promises above: its
  // markup checks would spend the run in the sanitizers' string interceptors, not in the build
  // (the markup parser has a target of its own).
  if (page.html.size() > kCheckedPageSize) return 0;
  // Whatever the page, the frame the browser needs is there.
  std::string lowered = page.html;
  for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* tag : {"<html>", "<head>", "<body"}) {
    if (lowered.find(tag) == std::string::npos) abort();
  }
  ParseObjectParams(page.html);
  ParseObjectParams(html);
  return 0;
}
