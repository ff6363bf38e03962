/*
 * Turns a book's contents tree into BookPage copies and builds the visible text of each page.
 * BuildPageText sets up a LimitedBookReader over the archive and finds the page's HTML as page
 * assembly does, taking the large field's page. It applies the shared template with BuildPageHtml
 * and extracts the text unless the page is a movie page. Template failures and reader failures are
 * mapped onto SearchError; a template failure is reported ahead of any reader failure.
 * ReadPageText turns std::bad_alloc from anywhere in the build into kNoMemory. Other exceptions
 * pass through.
 */
#include "search/book_pages.h"

#include <algorithm>
#include <new>

#include "book/archive_book_source.h"
#include "book/page_template.h"
#include "page/limited_book_reader.h"
#include "page/page_file_reader.h"
#include "page/page_folders.h"
#include "page/page_html_lookup.h"
#include "search/page_text.h"
#include "text/text_codec.h"
#include "vfs/archive.h"

namespace lumiread {
namespace {

constexpr char16_t kPageConfigName[] = u"PageConfig.txt";

SearchError FromPageError(PageError error) {
  switch (error) {
    case PageError::kNone:
      return SearchError::kNone;
    case PageError::kDamaged:
      return SearchError::kDamaged;
    case PageError::kTooLarge:
      return SearchError::kTooLarge;
    case PageError::kNoMemory:
      return SearchError::kNoMemory;
  }
  // This covers a value outside the enumerators, which is treated as damage.
  return SearchError::kDamaged;
}

SearchError FromTemplateError(TemplateError error) {
  // Only kTooLarge is told apart; every other template error is reported as kNoMemory.
  return error == TemplateError::kTooLarge ? SearchError::kTooLarge : SearchError::kNoMemory;
}

// The names the run folder holds while the page is shown: the files directly in the template's
// folder and in the page folders (a name in several counts once).
std::vector<std::string> ExposedFileNames(VfsArchive& archive, const std::vector<std::u16string>& folders) {
  std::vector<std::string> names;
  for (const std::u16string& folder : folders) {
    // Folders missing from the archive, or naming a file, are skipped.
    const VfsNode* node = FindNode(archive, nullptr, std::u16string_view(PageFolderPath(folder)));
    if (node == nullptr || !node->is_folder()) continue;
    for (const VfsNode* child = node->first_child; child != nullptr; child = child->next_sibling) {
      // Only plain files that IsPageRelativeName accepts are listed; subfolders are not entered.
      if (!child->is_folder() && IsPageRelativeName(child->name)) names.push_back(Utf16ToUtf8(child->name));
    }
  }
  std::sort(names.begin(), names.end());
  // Sorting first lets unique drop repeats across folders: "a.png" in both the page and the
  // template folder appears once.
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

// Whether the page is shown by the movie windows: the setting "base-swf" of the last page folder
// with a "PageConfig.txt", else of the template's folder.
bool IsMoviePage(LimitedBookReader& reader, const std::u16string& common,
                 const std::vector<std::u16string>& page_folders) {
  std::vector<std::u16string> order;
  // The template's folder goes first, so a page folder's "PageConfig.txt" later in the order
  // overrides it.
  if (!common.empty()) order.push_back(common);
  order.insert(order.end(), page_folders.begin(), page_folders.end());
  SettingsStore settings;
  for (const std::u16string& folder : order) {
    const FileBuffer file = reader.ReadFile(PageFolderPath(folder, kPageConfigName));
    if (!file) continue;
    // Clearing before each parse makes the last file found decide alone. If the template's file
    // sets "base-swf" and a later page file omits it, the result falls back to false.
    settings.Clear();
    settings.ParseUtf16Le(file.data(), file.size());
  }
  return settings.GetBool(u"base-swf", false);
}

std::u16string BuildPageText(VfsArchive& archive, const SettingsStore& book_info, const BookPage& page,
                             SearchError* error) {
  ArchiveBookSource source(archive, book_info);
  LimitedBookReader reader(archive, source);
  const std::vector<std::u16string> page_folders = SplitPageFolders(page.folders);
  const std::u16string& common = page.common_folder;
  std::vector<std::u16string> exposed = page_folders;
  // The template's folder is exposed alongside the page folders, matching what the run folder
  // holds.
  if (!common.empty()) exposed.push_back(common);
  TemplateFiles files{std::string(), reader, TemplateLookupFolders(page_folders, common),
                      [&] { return ExposedFileNames(archive, exposed); }};
  // An entry with no page folders searches with an empty primary folder.
  const std::u16string primary = page_folders.empty() ? std::u16string() : page_folders.front();
  // The player starts with the large field on, so the large-field page is what readers see.
  const FileBuffer raw = FindPageHtml(reader, files, primary, common, true);
  std::u16string text;
  if (raw) {
    // An empty user configuration keeps the indexed text independent of any reader's own settings.
    const SettingsStore no_user_config;
    TemplateError template_error = TemplateError::kNone;
    const PageHtml html = BuildPageHtml(raw.view(), page.replace, files, std::u16string_view(),
                                        TemplateSettings{book_info, no_user_config}, &template_error);
    if (template_error != TemplateError::kNone) {
      if (error != nullptr) *error = FromTemplateError(template_error);
      // This returns before the reader's error is consulted, so a template failure takes
      // precedence.
      return {};
    }
    // A movie name alone is not enough; the folders' "base-swf" setting must also say so before
    // the text is dropped.
    if (html.movie_swf_name.empty() || !IsMoviePage(reader, common, page_folders))
      text = ExtractPageText(html.html);
  }
  // This runs even when no HTML was found, so a page whose files could not be read yields an error
  // rather than a quiet empty text.
  if (reader.error() != PageError::kNone) {
    if (error != nullptr) *error = FromPageError(reader.error());
    return {};
  }
  return text;
}

}  // namespace

std::vector<BookPage> ListBookPages(const ContentTree& tree) {
  std::vector<BookPage> pages;
  // There is exactly one page per node.
  pages.reserve(tree.nodes().size());
  for (const ContentNode& node : tree.nodes()) {
    pages.push_back({node.index, node.title, tree.GetTitlePath(&node), node.folders,
                     CommonFolder(node.common),
                     node.common != nullptr ? node.common->replace : std::u16string()});
  }
  return pages;
}

std::u16string ReadPageText(VfsArchive& archive, const SettingsStore& book_info, const BookPage& page,
                            SearchError* error) {
  try {
    return BuildPageText(archive, book_info, page, error);
  } catch (const std::bad_alloc&) {
    if (error != nullptr) *error = SearchError::kNoMemory;
    return {};
  }
}

}  // namespace lumiread
