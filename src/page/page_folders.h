// The archive folders a page is made of, below "/book/data/": the entry's page folders (the
// fourth contents field) and the folder of its shared template.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace lumiread {

struct CommonEntry;

// Where every page folder lies in the archive.
inline constexpr std::u16string_view kPageDataFolder = u"/book/data/";

// The folder text cut at '|', empty pieces dropped, each piece without its last character (the
// contents write folders with a trailing '/'; one written without it loses a real character).
// Pieces that end up empty are dropped too: they would name "/book/data/" itself.
std::vector<std::u16string> SplitPageFolders(std::u16string_view folder_text);

// The shared template's folder: its path without the last character; empty without a template.
std::u16string CommonFolder(const CommonEntry* common);

// "/book/data/" + folder + "/" + name.
std::u16string PageFolderPath(std::u16string_view folder, std::u16string_view name = {});

// Where the template's "f(" rules read files ("/book/data/p01/", ...): every page folder in
// contents order, then the shared template's folder, which is "/book/data/" itself when there is
// no template path (books keep shared files there too).
std::vector<std::u16string> TemplateLookupFolders(const std::vector<std::u16string>& page_folders,
                                                  std::u16string_view common);

// The two page HTML names in the order they are tried: with the large field, "data2.htm" first.
std::array<std::u16string_view, 2> PageHtmlNames(bool large_field);

}  // namespace lumiread
