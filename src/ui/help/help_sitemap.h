// The text side of a book's help: the table of contents (the ".hhc" sitemap), page addresses
// and the help file's name as the book gives it. No toolkit and no file access here.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lumiread {

// One entry of the table of contents: its title, the page it opens ("html/About.htm", may be
// empty for a heading) and its depth (0 top level).
struct HelpTopic {
  std::u16string name;
  std::string local;
  int depth = 0;
  friend bool operator==(const HelpTopic&, const HelpTopic&) = default;
};

// The topics of a sitemap text (the ".hhc" HTML: nested <UL> lists of <OBJECT
// type="text/sitemap"> with "Name" and "Local" parameters). Names are windows-1251 with the
// basic character entities; at most kMaxHelpTopics topics, depth at most kMaxHelpDepth.
inline constexpr size_t kMaxHelpTopics = 20000;
inline constexpr int kMaxHelpDepth = 32;
std::vector<HelpTopic> ParseSitemap(std::string_view text);

// Whether an object of the help file is a page (".htm", ".html") or a sitemap (".hhc"), by
// its name in any letter case.
bool IsHelpPagePath(std::string_view path);
bool IsSitemapPath(std::string_view path);

// The path inside the help file of a page address: "::/html/About.htm" and "html/About.htm"
// give "/html/About.htm"; a fragment or query is dropped.
std::string HelpObjectPath(std::string_view address);

// The help file the book names ("help-file") as a file name in UTF-8; empty when it is not a
// plain file name (a folder part or ".." would place it outside the run folder).
std::string HelpFileName(std::u16string_view book_value);

}  // namespace lumiread
