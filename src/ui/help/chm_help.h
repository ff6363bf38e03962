// A book's compiled help file (CHM): its pages by path and its table of contents, read with
// chmlib. No toolkit here, so that the reading of these outside bytes is fuzzed.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct chmFile;

namespace lumiread {

enum class HelpError {
  kNotFound,  // no such file, or no such page in it
  kDamaged,   // not a CHM file, or a page that cannot be read back
  kTooLarge,  // a page beyond kMaxHelpObject
  kOutOfMemory,
};

// Pages larger than this are not read: help pages are small, a hostile size field is not.
inline constexpr uint64_t kMaxHelpObject = 64u << 20;

// One entry of the table of contents: its title, the page it opens ("html/About.htm", may be
// empty for a heading) and its depth (0 top level).
struct HelpTopic {
  std::u16string name;
  std::string local;
  int depth = 0;
  friend bool operator==(const HelpTopic&, const HelpTopic&) = default;
};

class ChmHelp {
 public:
  static std::unique_ptr<ChmHelp> Open(const std::string& path, HelpError* error = nullptr);
  ~ChmHelp();
  ChmHelp(const ChmHelp&) = delete;
  ChmHelp& operator=(const ChmHelp&) = delete;

  // A page by its path inside the file ("/html/About.htm"; a missing leading '/' is added).
  std::optional<std::string> Read(std::string_view path, HelpError* error = nullptr) const;
  // The table of contents from the file's first ".hhc" sitemap; empty without one.
  const std::vector<HelpTopic>& contents() const { return contents_; }
  // The page shown without a page named: the first entry of the contents with a page, else
  // "index.htm"-style defaults found in the file, else empty.
  std::string DefaultPage() const;

 private:
  explicit ChmHelp(chmFile* file) : file_(file) {}
  chmFile* file_;
  std::vector<HelpTopic> contents_;
  std::vector<std::string> pages_;  // every ".htm"/".html" object, in the file's order
};

// The topics of a sitemap text (the ".hhc" HTML: nested <UL> lists of <OBJECT
// type="text/sitemap"> with "Name" and "Local" parameters). Names are windows-1251 with the
// basic character entities; at most kMaxHelpTopics topics, depth at most kMaxHelpDepth.
inline constexpr size_t kMaxHelpTopics = 20000;
inline constexpr int kMaxHelpDepth = 32;
std::vector<HelpTopic> ParseSitemap(std::string_view text);

// The path inside the help file of a page address: "::/html/About.htm" and "html/About.htm"
// give "/html/About.htm"; a fragment or query is dropped.
std::string HelpObjectPath(std::string_view address);

// The help file the book names ("help-file") as a file name in UTF-8; empty when it is not a
// plain file name (a folder part or ".." would place it outside the run folder).
std::string HelpFileName(std::u16string_view book_value);

}  // namespace lumiread
