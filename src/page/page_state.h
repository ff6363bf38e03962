// The main frame's record of the page being shown: what page assembly writes and what the
// movie's file requests, the key filter and the navigation-complete handler read. One object,
// owned by the main frame and replaced piece by piece by every assembly.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/settings_store.h"
#include "book/address_handler.h"
#include "page/page_file.h"
#include "page/page_file_name.h"

namespace lumiread {

// Why the last page was replaced by a short error page.
enum class PageError : uint8_t {
  kNone = 0,
  kDamaged = 1,   // a file the page needs could not be read: damaged entry, missing volume
  kTooLarge = 2,  // the page HTML, a file its rules read, or the built page passed the size limit
  kNoMemory = 3,  // memory ran out while building the page; says nothing about the book
};

struct PageState {
  // The run-folder file name the next assembled page is written under.
  std::u16string page_file_name = FirstPageFileName();
  // The folder the last assembly exposed the page's files in: a fresh one in the run folder per
  // page (ending in '/'), so the next page never meets a file of this one still being removed.
  std::string page_folder;
  // Where the last assembly put its page (page_folder + the file name it used).
  std::string page_path;
  // The large-field toggle (F10): "data2.htm" is tried before "data.htm" while it is set.
  bool large_field = true;
  // The settings of the page being shown (the last "PageConfig.txt" of its folders).
  SettingsStore page_settings;
  // Folders below "/book/data/" searched for movie files, front to back: the page folders last
  // to first, then the shared template's folder.
  std::vector<std::u16string> page_folder_list;
  // The page movie named by the page's "<swf>" rule; empty when the page names none.
  std::u16string movie_swf_name;
  // The session text and the stored answer text of the page being shown, shared with the
  // handler of movie messages and answers.
  PageExchange exchange;
  // Whether the last page went to the browser rather than to the movie windows.
  bool is_html_page = true;
  // kNone, or why the last page is an error page instead.
  PageError error = PageError::kNone;
  // The start delay is armed once per run.
  bool start_delay_armed = false;
  // Bounds the bytes of the files movies hold at once.
  std::shared_ptr<PageFileBudget> file_budget = std::make_shared<PageFileBudget>();
};

}  // namespace lumiread
