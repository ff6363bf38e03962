/*
 * Builds and shows the page of the current contents entry. AssemblePage gives each page a fresh
 * folder in the run folder. CollectFolders reads the folders' "PageConfig.txt" files and exposes
 * their files there, FindPageHtml picks the page HTML, and BuildHtml rewrites it through the
 * template. The result is written at state_.page_path and shown in either the movie windows or the
 * browser. A failed read, a template refusal or std::bad_alloc becomes a short windows-1251 error
 * page instead, and all results land in the shared PageState.
 */
#include "page/page_assembler.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>

#include "book/movie_markup.h"
#include "book/page_template.h"
#include "page/movie_flashvars.h"
#include "page/page_file_reader.h"
#include "page/page_folders.h"
#include "page/page_html_lookup.h"
#include "platform/input_file.h"
#include "redirect/placeholders.h"
#include "text/text_codec.h"

namespace lumiread {
namespace {

constexpr char16_t kPageConfigName[] = u"PageConfig.txt";
constexpr char kDarkPageFolder[] = "/const/ie";
constexpr char kDarkPageName[] = "black.htm";
// The start delay counts tenths of a second: a delay of 25 becomes 2500 ms in ArmStartDelay.
constexpr int kDelayUnitMs = 100;

constexpr char16_t kMessageCaption[] = u"Internet Explorer";

// A failed allocation leaves the buffer invalid and the copy is skipped; callers pass it on as it
// is.
FileBuffer CopyToBuffer(std::string_view bytes) {
  FileBuffer buffer = FileBuffer::Allocate(bytes.size());
  if (buffer) std::memcpy(buffer.data(), bytes.data(), bytes.size());
  return buffer;
}

// kNone shares the damaged-files wording; a value outside the enum gets the opening clause alone.
std::u16string PageErrorText(std::u16string_view title, PageError error) {
  std::u16string text = u"Страницу «" + std::u16string(title) + u"» нельзя показать: ";
  switch (error) {
    case PageError::kNone:
    case PageError::kDamaged:
      return text + u"файлы книги повреждены или недоступны.";
    case PageError::kTooLarge:
      return text + u"страница слишком велика.";
    case PageError::kNoMemory:
      return text + u"не хватает памяти.";
  }
  return text;
}

// Titles come from the book's contents, so a title such as "A<B" becomes "A&lt;B" and stays text
// inside the paragraph.
std::u16string EscapeHtml(std::u16string_view text) {
  std::u16string out;
  for (char16_t c : text) {
    switch (c) {
      case u'&':
        out += u"&amp;";
        break;
      case u'<':
        out += u"&lt;";
        break;
      case u'>':
        out += u"&gt;";
        break;
      case u'"':
        out += u"&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

PageError FromTemplateError(TemplateError error) {
  switch (error) {
    case TemplateError::kNone:
      return PageError::kNone;
    case TemplateError::kTooLarge:
      return PageError::kTooLarge;
    case TemplateError::kNoMemory:
      return PageError::kNoMemory;
  }
  return PageError::kNoMemory;
}

}  // namespace

void PageAssembler::AssemblePage(const ContentNode* entry) {
  // Cleared first so that a page shown after an error page no longer reports the old error.
  state_.error = PageError::kNone;
  PageError error = PageError::kNone;
  // A folder of a great many files, or a page near the limit, can still find memory short:
  // that is a page that cannot be shown, not a crash.
  try {
    StartPageFolder();
    if (entry == nullptr) {
      // An empty page exposes nothing, but arming the delay still lets the main window appear.
      ArmStartDelay();
    } else {
      LimitedBookReader reader(s_.archive, s_.book);
      error = AssembleEntry(*entry, reader);
    }
  } catch (const std::bad_alloc&) {
    error = PageError::kNoMemory;
  }
  // An empty page that ran out of memory gets no error page, having no title to name.
  if (entry != nullptr && error != PageError::kNone) ShowErrorPage(*entry, error);
  // Advanced after success and failure alike, so the next page goes under a name the browser has
  // not cached.
  state_.page_file_name = NextPageFileName(std::move(state_.page_file_name));
  s_.navigation.RememberPosition();
}

// Folders are exposed before the HTML lookup because the "*.htm" fallback and the template rules
// list the exposed records. The page is shown only when the template and every read succeeded;
// otherwise the error returns to AssemblePage with nothing shown.
PageError PageAssembler::AssembleEntry(const ContentNode& entry, LimitedBookReader& reader) {
  const std::u16string common = CommonFolder(entry.common);
  const std::vector<std::u16string> page_folders = SplitPageFolders(entry.folders);
  CollectFolders(common, page_folders, reader);
  // A page without HTML names no movie: an earlier page's movie must not come back.
  state_.movie_swf_name.clear();
  // The first page folder in contents order; page_folder_list holds them reversed, so its front is
  // a different folder.
  const std::u16string primary = page_folders.empty() ? std::u16string() : page_folders.front();
  std::string html;
  if (const FileBuffer raw =
          FindPageHtml(reader, RunFolderFiles(reader), primary, common, state_.large_field)) {
    TemplateError error = TemplateError::kNone;
    html = BuildHtml(entry, raw.view(), common, page_folders, reader, &error);
    if (error != TemplateError::kNone) return FromTemplateError(error);
  }
  // A read that failed during the lookup or the template leaves the HTML incomplete, so the
  // reader's recorded error makes this an error page even when HTML was built.
  if (reader.error() != PageError::kNone) return reader.error();
  if (!html.empty()) ExposeBuffer(state_.page_path, CopyToBuffer(html));
  // A named movie goes to the movie windows only when "base-swf" is set or there is no browser;
  // otherwise the page is shown as HTML.
  const bool movie = !state_.movie_swf_name.empty() &&
                     (state_.page_settings.GetBool(u"base-swf", false) || !s_.view.HasHtmlView());
  state_.is_html_page = !movie;
  if (movie) {
    ShowMoviePage(html);
  } else {
    ShowHtmlPage();
  }
  return PageError::kNone;
}

void PageAssembler::StartPageFolder() {
  WithdrawAll();
  state_.page_folder = MakeExposureFolder(s_.run_folder);
  // Without a folder of its own (no room in the run folder, say) the page goes in the run folder
  // itself, whose placeholders a withdrawal deletes one by one.
  if (state_.page_folder.empty()) state_.page_folder = s_.run_folder;
  state_.page_path = state_.page_folder + Utf16ToUtf8(state_.page_file_name);
}

void PageAssembler::CollectFolders(const std::u16string& common,
                                   const std::vector<std::u16string>& page_folders,
                                   LimitedBookReader& reader) {
  state_.page_folder_list.clear();
  state_.page_settings.Clear();
  if (!common.empty()) {
    // Each folder's config is read just before that folder is exposed, so its exposure mode
    // follows "base-swf" as set by the configs read so far, its own included.
    ReadPageConfig(common, reader);
    ExposePageFolder(common);
  }
  // Searched even when empty: then it is "/book/data/" itself, where books keep shared files too.
  state_.page_folder_list.push_back(common);
  // The last page folder with a "PageConfig.txt" decides the page settings; the common one
  // counts only when no page folder has one.
  for (const std::u16string& folder : page_folders) {
    // Inserting at the front leaves the page folders last to first before the common one: folders
    // p01|p02 with common c give p02, p01, c.
    state_.page_folder_list.insert(state_.page_folder_list.begin(), folder);
    ReadPageConfig(folder, reader);
    ExposePageFolder(folder);
  }
}

void PageAssembler::ReadPageConfig(const std::u16string& folder, LimitedBookReader& reader) {
  const FileBuffer file = reader.ReadFile(PageFolderPath(folder, kPageConfigName));
  if (!file) return;
  // Held while the settings are cleared and refilled, so others taking the same lock never see
  // them half parsed.
  std::lock_guard lock(SettingsLock());
  state_.page_settings.Clear();
  // A folder's config replaces, rather than merges with, any read before it.
  state_.page_settings.ParseUtf16Le(file.data(), file.size());
}

void PageAssembler::ExposePageFolder(const std::u16string& folder) {
  // A movie page's files are read through ReadPageFile; its placeholders only let the template
  // rules find file names.
  const ExposeMode mode =
      state_.page_settings.GetBool(u"base-swf", false) ? ExposeMode::kEmpty : ExposeMode::kContent;
  // The files are written in the background: the web engine's reader serves records whose file
  // is not written yet, an intercepted open waits for it, and the template rules list the
  // records, not the folder.
  ExposeFolder(s_.archive, Utf16ToUtf8(PageFolderPath(folder)), state_.page_folder, mode,
               PlaceholderWriting::kInBackground);
}

std::string PageAssembler::BuildHtml(const ContentNode& entry, std::string_view raw,
                                     const std::u16string& common,
                                     const std::vector<std::u16string>& page_folders,
                                     LimitedBookReader& reader, TemplateError* error) {
  TemplateFiles files = RunFolderFiles(reader);
  files.lookup_folders = TemplateLookupFolders(page_folders, common);
  // Stored before building so the template and, on a movie page, the flashvars use the same text,
  // keyed by the entry's title path.
  state_.exchange.stored_info = s_.host.BookState().GetString(s_.tree.GetTitlePath(&entry));
  const std::u16string replace = entry.common != nullptr ? entry.common->replace : std::u16string();
  PageHtml page = BuildPageHtml(raw, replace, files, state_.exchange.stored_info,
                                TemplateSettings{s_.book.BookInfo(), s_.user_config}, error);
  state_.movie_swf_name = std::move(page.movie_swf_name);
  return std::move(page.html);
}

TemplateFiles PageAssembler::RunFolderFiles(LimitedBookReader& reader) const {
  // The lambda lists the exposed names only when called, so it sees records exposed later;
  // lookup_folders stays empty here and BuildHtml fills it.
  return {state_.page_folder, reader, {}, [this] { return ExposedNames(state_.page_folder); }};
}

void PageAssembler::ShowMoviePage(const std::string& html) {
  const ObjectParams params = ParseObjectParams(html);
  const SettingsStore& settings = state_.page_settings;
  const std::string sensor = SensorFlashvars(s_.book.BookInfo(), s_.user_config);
  const std::string flashvars = ComposeMovieFlashvars({.keyboard = s_.command_line.keyboard,
                                                       .session = state_.exchange.session,
                                                       .stored_info = state_.exchange.stored_info,
                                                       .sensor = sensor,
                                                       .markup = params.swf.value_or(std::string())});
  const std::string button_movie = settings.GetNarrow(u"bt-swf");
  s_.view.SetAspectRatio(settings.GetInt(u"prop-x", 4), settings.GetInt(u"prop-y", 3));
  s_.view.SetButtonLayout(!button_movie.empty());
  if (!button_movie.empty()) {
    // Both button windows load the same movie with the markup's button parameters; only the
    // appended bts value, 5 or 10, tells them apart.
    s_.view.LoadLeftButtonMovie(button_movie, params.bt + "&bts=5");
    s_.view.LoadRightButtonMovie(button_movie, params.bt + "&bts=10");
  }
  s_.view.LoadMainMovie(Utf16ToCp1251(state_.movie_swf_name), flashvars);
  s_.view.ShowMovie();
  // Arming happens once per run, so a later NavigationComplete for the dark page adds nothing.
  ArmStartDelay();
  if (s_.view.HasHtmlView()) {
    // A dark page behind the movie.
    ExposeFolder(s_.archive, kDarkPageFolder, state_.page_folder, ExposeMode::kContent);
    s_.view.NavigateHtml(state_.page_folder + kDarkPageName);
  }
}

void PageAssembler::ShowHtmlPage() {
  // Stopped before the browser takes over, so a movie page's movie does not go on behind an HTML
  // page.
  s_.view.StopMainMovie();
  s_.view.ShowHtml();
  if (s_.view.HasHtmlView() && !s_.view.NavigateHtml(state_.page_path)) {
    s_.host.ShowMessage(u"Ошибка при загрузке страницы", kMessageCaption);
  }
}

void PageAssembler::ShowErrorPage(const ContentNode& entry, PageError error) {
  state_.error = error;
  state_.movie_swf_name.clear();
  state_.is_html_page = true;
  std::u16string text;
  try {
    // A fresh folder withdraws whatever the failed assembly had exposed.
    StartPageFolder();
    text = PageErrorText(entry.title, error);
    const std::u16string html = u"<html><head>" + std::u16string(kCharsetMetaLine) + u"</head><body><p>" +
                                EscapeHtml(text) + u"</p></body></html>";
    ExposeBuffer(state_.page_path, CopyToBuffer(Utf16ToCp1251(html)));
  } catch (const std::bad_alloc&) {
    // Too little memory even for a few lines: the browser shows the load error instead.
  }
  ShowHtmlPage();
  // Without a browser the text goes to a message box; if memory ran out before the text was made,
  // nothing is shown.
  if (!s_.view.HasHtmlView() && !text.empty()) s_.host.ShowMessage(text, kMessageCaption);
}

void PageAssembler::ArmStartDelay() {
  if (state_.start_delay_armed) return;
  state_.start_delay_armed = true;
  const int tenths =
      s_.command_line.delay >= 0 ? s_.command_line.delay : s_.book.BookInfo().GetInt(u"start-delay", 0);
  // Widened to 64 bits before multiplying, then clamped: a negative book value gives 0 ms and a
  // huge one stops at INT32_MAX ms.
  const int64_t ms = std::clamp<int64_t>(int64_t{tenths} * kDelayUnitMs, 0, INT32_MAX);
  s_.frame.StartDelayTimer(static_cast<int>(ms));
}

PageFile PageAssembler::ReadPageFile(std::string_view name, size_t* size) const {
  return lumiread::ReadPageFile(s_.archive, state_, name, size);
}

void PageAssembler::NavigationComplete() {
  ArmStartDelay();
  // Hide runs before show, so a page that sets both ends with the pane shown.
  if (state_.page_settings.GetBool(u"hide-content", false)) s_.frame.HideContentPane();
  if (state_.page_settings.GetBool(u"show-content", false)) s_.frame.ShowContentPane();
}

}  // namespace lumiread
