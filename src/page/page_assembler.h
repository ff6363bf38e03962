// Builds the page of the entry that became current: its settings, its files made visible in the
// run folder, its HTML rewritten from the template, and either the browser sent to it or the
// movie windows started with the page movie and its flashvars.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "app/command_line.h"
#include "app/settings_store.h"
#include "book/book_source.h"
#include "book/content_tree.h"
#include "book/navigation.h"
#include "book/navigation_host.h"
#include "book/page_template.h"
#include "page/limited_book_reader.h"
#include "page/page_file.h"
#include "page/page_frame.h"
#include "page/page_state.h"
#include "page/page_view.h"
#include "vfs/archive.h"

namespace lumiread {

// What assembly reads and drives. In the player: the book archive, ArchiveBookSource, the user's
// config, the command line, the frame's contents and navigation, and the run folder.
struct PageServices {
  VfsArchive& archive;  // folders exposed, movie files read
  // BookInfo. "PageConfig.txt", the page HTML and the template files are read from archive,
  // whose recorded sizes let oversized files be refused before they are decoded.
  BookSource& book;
  const SettingsStore& user_config;  // "sensor-type", "pipkin"
  const CommandLine& command_line;   // keyboard, delay
  ContentTree& tree;
  Navigation& navigation;  // remembers the reader's position after each page
  NavigationHost& host;    // the book state and message boxes
  PageView& view;
  PageFrame& frame;
  std::string run_folder;  // ends with '/'; each page's files go in a fresh folder made in it
};

class PageAssembler {
 public:
  PageAssembler(const PageServices& services, PageState& state) : s_(services), state_(state) {}

  // Run when an entry became current (null: an empty page). Withdraws the previous page's
  // files, makes the page a folder of its own in the run folder, exposes the entry's folders (one zero byte
  // per file for movie pages, whose files are read through ReadPageFile; the contents otherwise), finds and
  // rewrites the page HTML, shows the page, advances the page file name and remembers the reader's position.
  // A page whose files cannot be read (damaged, on a missing volume), that is too large, or for which memory
  // runs out is shown as a short error page naming it (state.error says why; without a browser the text goes
  // to the host's message box); nothing is thrown.
  void AssemblePage(const ContentNode* entry);

  // The content loader of the movie windows: a file of the page's folders (page_file_reader.h).
  PageFile ReadPageFile(std::string_view name, size_t* size = nullptr) const;

  // The page browser finished navigating: arms the start delay, then applies the page settings
  // "hide-content" and "show-content" to the contents pane, in that order.
  void NavigationComplete();

 private:
  PageError AssembleEntry(const ContentNode& entry, LimitedBookReader& reader);
  // Withdraws the last page's files (its folder is removed in the background) and makes the
  // folder this page's files go in; sets the page's path in it.
  void StartPageFolder();
  void CollectFolders(const std::u16string& common, const std::vector<std::u16string>& page_folders,
                      LimitedBookReader& reader);
  void ReadPageConfig(const std::u16string& folder, LimitedBookReader& reader);
  void ExposePageFolder(const std::u16string& folder);
  std::string BuildHtml(const ContentNode& entry, std::string_view raw, const std::u16string& common,
                        const std::vector<std::u16string>& page_folders, LimitedBookReader& reader,
                        TemplateError* error);
  void ShowErrorPage(const ContentNode& entry, PageError error);
  // The template's view of the page's folder: the names of the exposed records.
  TemplateFiles RunFolderFiles(LimitedBookReader& reader) const;
  void ShowMoviePage(const std::string& html);
  void ShowHtmlPage();
  void ArmStartDelay();

  PageServices s_;
  PageState& state_;
};

}  // namespace lumiread
