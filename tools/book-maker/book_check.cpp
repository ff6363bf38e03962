/*
 * Checks a built book image the way the player would read it and returns a list of findings, each
 * an error or warning, with duplicates dropped. Checker::Run first checks every settings file's
 * encoding and keys, then loads the contents tree through a BookSession that reads from the image
 * (ImageSource) and reports selections to a windowless host (CheckHost). It then checks link.txt,
 * the shared templates and each contents entry in turn. For an entry it finds the page folders,
 * page settings and page files, builds each page with its template rules against a temporary run
 * folder, and scans the result for file references and addresses. The per-entry checks fill
 * used_folders_, reached_files_ and moves_, which CheckUnreached reads at the end, so it must run
 * last.
 */
#include "book-maker/book_check.h"

#include <fnmatch.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "app/settings_store.h"
#include "book-maker/page_references.h"
#include "book-maker/source_conversion.h"
#include "book/address_handler.h"
#include "book/content_tree.h"
#include "book/movie_markup.h"
#include "book/page_template.h"
#include "book/text_ops.h"
#include "page/page_folders.h"
#include "session/book_session.h"
#include "text/case_fold.h"
#include "text/text_codec.h"

namespace lumiread {

namespace fs = std::filesystem;

namespace {

// Names in the image are UTF-16; messages and name endings are handled in UTF-8, so every such use
// converts here.
std::string U8(std::u16string_view text) { return Utf16ToUtf8(text); }

bool EndsWith(std::u16string_view name, std::string_view ending) { return NameEndsWith(U8(name), ending); }

// Both endings count as pages, both for marking a file reached and for following it as a linked
// page or frame.
bool IsPageName(std::u16string_view name) { return EndsWith(name, ".htm") || EndsWith(name, ".html"); }

// The book read from an image: what the template and navigation code of the player read through.
class ImageSource : public BookSource {
 public:
  // Both info files are read into the one store, info2.txt before info.txt. A missing file is
  // passed over, because ReadSettings then returns false without touching the store.
  explicit ImageSource(const BookImage& image) : image_(image) {
    ReadSettings(u"/book/info2.txt", info_);
    ReadSettings(u"/book/info.txt", info_);
  }
  const SettingsStore& BookInfo() override { return info_; }
  // A missing path or a folder gives an empty buffer. If allocation fails, the falsy buffer is
  // returned as it is and nothing is copied.
  FileBuffer ReadFile(const std::u16string& path) override {
    const BookNode* node = image_.Find(path);
    if (node == nullptr || node->folder) return {};
    FileBuffer buffer = FileBuffer::Allocate(node->content.size());
    if (buffer) std::copy(node->content.begin(), node->content.end(), buffer.data());
    return buffer;
  }
  // The file's raw bytes go straight to the UTF-16LE parser. The result is false only when the
  // path is missing or names a folder.
  bool ReadSettings(const std::u16string& path, SettingsStore& store) override {
    const BookNode* node = image_.Find(path);
    if (node == nullptr || node->folder) return false;
    store.ParseUtf16Le(reinterpret_cast<const uint8_t*>(node->content.data()), node->content.size());
    return true;
  }

 private:
  // Held by reference, so the image must outlive this source; Checker keeps both for the whole
  // run.
  const BookImage& image_;
  SettingsStore info_;
};

// Navigation without a window: remembers which entry a move selected.
class CheckHost : public NavigationHost {
 public:
  // This is the only callback that records anything: CheckAddress clears selected, handles an
  // address and then reads which entry the move chose. The other callbacks do nothing, and
  // OpenFile reports success so that handling goes on.
  void EntryBecameCurrent(ContentNode* node) override { selected = node; }
  void PlayWave(std::string_view) override {}
  bool OpenFile(const std::string&) override { return true; }
  void ShowMessage(const std::u16string&, const std::u16string&) override {}
  SettingsStore& BookState() override { return state_; }
  void SaveBookState() override {}
  std::string ProgramFolder() override { return "."; }
  bool Closing() override { return false; }

  ContentNode* selected = nullptr;

 private:
  SettingsStore state_;
};

// Known keys of each kind of settings file; a trailing '#' stands for a number (text1, text2...).
constexpr std::array<std::u16string_view, 49> kBookKeys = {u"caption",
                                                           u"disktitle",
                                                           u"help-file",
                                                           u"language",
                                                           u"content",
                                                           u"page-prop-x",
                                                           u"page-prop-y",
                                                           u"wide-content",
                                                           u"no-hide-content",
                                                           u"hide-content",
                                                           u"content-font-name",
                                                           u"content-font-size",
                                                           u"hidden-seconds",
                                                           u"screen-update",
                                                           u"start-delay",
                                                           u"titlebar",
                                                           u"taskbar",
                                                           u"menu",
                                                           u"hidden-menu",
                                                           u"statusbar",
                                                           u"toolbar",
                                                           u"allow-param-titlebar",
                                                           u"allow-param-menu",
                                                           u"search",
                                                           u"allow-pagesize",
                                                           u"allow-fullscreen",
                                                           u"allow-return",
                                                           u"pipkin",
                                                           u"advertisement-link",
                                                           u"advertisement-link-force",
                                                           u"menu-advertisement",
                                                           u"menu-main-return-text",
                                                           u"menu-pipkin",
                                                           u"menu-exit",
                                                           u"menu-fullscreen",
                                                           u"menu-options",
                                                           u"menu-turnoff",
                                                           u"contentfile",
                                                           u"expand",
                                                           u"bgpage",
                                                           u"store-content",
                                                           u"page-sound",
                                                           u"sensor-alpha-bt",
                                                           u"sensor-switch",
                                                           u"sensor-type",
                                                           u"vscroll",
                                                           u"audio-file",
                                                           u"audio-volume",
                                                           u"open"};
// Keys of a page folder's PageConfig.txt.
constexpr std::array<std::u16string_view, 9> kPageKeys = {u"base-swf",  u"bt-swf",       u"prop-x",
                                                          u"prop-y",    u"remap-data",   u"remap-enter",
                                                          u"swf-focus", u"hide-content", u"show-content"};
constexpr std::array<std::u16string_view, 2> kCommonKeys = {u"path", u"replace"};
// Keys of /title/info.txt; an entry ending in '#' is matched against NumberedForm of the key, so
// "text3" is known as "text#".
constexpr std::array<std::u16string_view, 20> kTitleKeys = {
    u"show",   u"swf",     u"html", u"path", u"width", u"height", u"top",   u"bottom", u"border", u"extra",
    u"scroll", u"caption", u"bt",   u"btx",  u"bty",   u"text#",  u"flag#", u"size#",  u"font#",  u"y#"};
// Kept outside kTitleKeys and appended to the suggestion list separately in CheckSettingsFiles.
constexpr std::u16string_view kTitleColourKey = u"color#";

// Levenshtein distance with transpositions, for short keys; 3 stands for "3 or more".
size_t EditDistance(std::u16string_view a, std::u16string_view b) {
  // Lengths apart by more than that are never close: no table for a hostile long key.
  if (a.size() > b.size() + 2 || b.size() > a.size() + 2) return 3;
  // The table has (|a|+1) by (|b|+1) cells; the length guard above keeps it from growing for keys
  // that could never be close.
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      d[i][j] =
          std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      // A swap of two neighbouring letters costs 1 rather than 2: "captoin" against "caption"
      // gives 1.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  // When the lengths are within 2 the result is uncapped and may exceed 3; callers only compare it
  // with 1 or 2.
  return d[a.size()][b.size()];
}

// "text12" -> "text#".
std::u16string NumberedForm(std::u16string_view key) {
  // The trailing digits are stripped: "text12" ends the loop with end=4. A key that is all digits
  // ("12", end=0) or has no trailing digit ("text") comes back unchanged.
  size_t end = key.size();
  while (end > 0 && key[end - 1] >= u'0' && key[end - 1] <= u'9') --end;
  return end == key.size() || end == 0 ? std::u16string(key) : std::u16string(key.substr(0, end)) + u"#";
}

class Checker {
 public:
  Checker(const BookImage& image, std::string book_folder)
      : image_(image), book_folder_(std::move(book_folder)), source_(image) {}
  // The run folder exists only if PrepareRunFolder was called; removal errors are ignored.
  ~Checker() {
    std::error_code code;
    if (!run_folder_.empty()) fs::remove_all(run_folder_, code);
  }

  std::vector<Finding> Run();

 private:
  // Per-entry state, also built for the title page with a null entry.
  struct Page {
    const ContentNode* entry;
    std::string title_path;
    std::vector<const BookNode*> folders;  // the page folders in contents order, then the common one
    // Files already scanned for this page, so that frames or style sheets which refer to each
    // other are read once.
    std::set<const BookNode*> scanned;
    // The page file and the fragments its rules put in it: where a reference in the built page
    // was written.
    std::vector<const BookNode*> sources = {};
    // The shared template's folder, the last of folders; null without one.
    const BookNode* common = nullptr;
  };

  // The key is kind, path and detail without the level: the same message from several files of one
  // entry, or from several entries with the same title path, is reported once.
  void Add(FindingLevel level, FindingKind kind, const std::string& path, const std::string& detail) {
    if (seen_.insert({static_cast<int>(kind), path, detail}).second) {
      findings_.push_back({level, kind, path, detail});
    }
  }

  void CheckSettingsFiles();
  void CheckSettingsFile(const BookNode& node, std::function<bool(std::u16string_view)> known,
                         const std::vector<std::u16string_view>& suggestions);
  void CheckLinks();
  void CheckCommonEntries();
  void CheckEntry(const ContentNode& entry);
  void CheckTitle();
  void CheckCodePage(const BookNode& file, std::string_view built);
  void ScanPage(Page& page, const BookNode& file, const std::u16string& html);
  const BookNode* FindReference(const Page& page, std::u16string_view reference, const BookNode& file,
                                std::u16string_view from = {}, std::u16string* place = nullptr);
  void CheckAddress(Page& page, const std::u16string& address, const BookNode& file);
  void CheckStartAddress(const Page& page, const std::u16string& address, const BookNode& file);
  void MarkMaskMatches(const std::vector<const BookNode*>& folders, std::u16string_view mask,
                       std::vector<const BookNode*>* matched = nullptr);
  static const BookNode& WrittenIn(const Page& page, std::u16string_view reference, const BookNode& file);
  std::string PrepareRunFolder(const std::vector<const BookNode*>& folders);
  void CheckUnreached();

  const BookImage& image_;
  const std::string book_folder_;
  ImageSource source_;
  CheckHost host_;
  // Members are built in declaration order, so source_ and host_ must stay above session_; the two
  // references below point into session_.
  BookSession session_{source_, host_};
  ContentTree& tree_ = session_.contents();
  AddressHandler& addresses_ = session_.addresses();
  // Left empty: templates are built as if the reader had no settings of their own.
  SettingsStore user_config_;
  std::string run_folder_;
  std::vector<Finding> findings_;
  std::set<std::tuple<int, std::string, std::string>> seen_;
  std::set<const BookNode*> used_folders_;
  std::set<const BookNode*> reached_files_;
  // Which entries each entry's pages move to. The null key holds the targets of link.txt, which
  // are reachable from outside any entry.
  std::map<const ContentNode*, std::set<const ContentNode*>> moves_;
};

// Settings files are checked even when the contents do not load.
std::vector<Finding> Checker::Run() {
  CheckSettingsFiles();
  // Without a contents tree, the missing file is named from "contentfile" (default "content.txt")
  // and only the title is checked after it.
  if (!tree_.Load(source_, nullptr)) {
    Add(FindingLevel::kError, FindingKind::kMissingFile,
        "/book/" + U8(source_.BookInfo().GetString(u"contentfile", u"content.txt")),
        "the book has no contents file");
    CheckTitle();
    return std::move(findings_);
  }
  CheckLinks();
  CheckCommonEntries();
  for (const ContentNode& entry : tree_.nodes()) CheckEntry(entry);
  CheckTitle();
  CheckUnreached();
  return std::move(findings_);
}

void Checker::CheckSettingsFiles() {
  // Any key starting with "menu-" is accepted, beyond the listed ones.
  const auto book_key = [](std::u16string_view key) {
    return key.starts_with(u"menu-") || std::find(kBookKeys.begin(), kBookKeys.end(), key) != kBookKeys.end();
  };
  const auto page_key = [](std::u16string_view key) {
    return std::find(kPageKeys.begin(), kPageKeys.end(), key) != kPageKeys.end();
  };
  const auto common_key = [](std::u16string_view key) {
    return std::find(kCommonKeys.begin(), kCommonKeys.end(), key) != kCommonKeys.end();
  };
  const auto title_key = [](std::u16string_view key) {
    const std::u16string form = NumberedForm(key);
    return form == kTitleColourKey ||
           std::find(kTitleKeys.begin(), kTitleKeys.end(), form) != kTitleKeys.end();
  };
  const std::vector<std::u16string_view> book(kBookKeys.begin(), kBookKeys.end());
  const std::vector<std::u16string_view> page(kPageKeys.begin(), kPageKeys.end());
  const std::vector<std::u16string_view> common(kCommonKeys.begin(), kCommonKeys.end());
  std::vector<std::u16string_view> title(kTitleKeys.begin(), kTitleKeys.end());
  title.push_back(kTitleColourKey);
  // Keys of the contents file and link.txt are names chosen by the book, so every key is accepted
  // and no suggestion list is given.
  const auto any = [](std::u16string_view) { return true; };

  for (const char16_t* name : {u"/book/info.txt", u"/book/info2.txt"}) {
    if (const BookNode* node = image_.Find(name)) CheckSettingsFile(*node, book_key, book);
  }
  const std::u16string contents = u"/book/" + source_.BookInfo().GetString(u"contentfile", u"content.txt");
  for (const std::u16string& name : {contents, std::u16string(u"/book/link.txt")}) {
    if (const BookNode* node = image_.Find(name)) CheckSettingsFile(*node, any, {});
  }
  if (const BookNode* folder = image_.Find(u"/book/common"); folder != nullptr && folder->folder) {
    for (const auto& [name, node] : folder->children) {
      if (!node.folder && EndsWith(name, ".txt")) CheckSettingsFile(node, common_key, common);
    }
  }
  // Every "PageConfig.txt" below the data folder.
  std::function<void(const BookNode&)> walk = [&](const BookNode& folder) {
    for (const auto& [name, node] : folder.children) {
      if (node.folder) {
        walk(node);
      } else if (name == u"pageconfig.txt") {
        CheckSettingsFile(node, page_key, page);
      }
    }
  };
  // The data folder is walked only when it exists and is a folder.
  if (const BookNode* data = image_.Find(kPageDataFolder); data != nullptr && data->folder) walk(*data);
  if (const BookNode* node = image_.Find(u"/title/info.txt")) CheckSettingsFile(*node, title_key, title);
}

void Checker::CheckSettingsFile(const BookNode& node, std::function<bool(std::u16string_view)> known,
                                const std::vector<std::u16string_view>& suggestions) {
  if (node.folder) return;
  const std::string& bytes = node.content;
  // An odd length or a missing FF FE mark gives one error and no further checks, since the text
  // could not be decoded as the player does.
  if (!bytes.starts_with("\xFF\xFE") || bytes.size() % 2 != 0) {
    Add(FindingLevel::kError, FindingKind::kEncoding, node.origin,
        "a settings file must be UTF-16LE starting with the byte-order mark FF FE; the player cannot read "
        "this one");
    return;
  }
  const std::u16string text =
      DecodeUtf16Le(reinterpret_cast<const uint8_t*>(bytes.data()) + 2, bytes.size() - 2);
  // Only the first lone LF is reported; an LF at the very start of the text (at==0) counts as
  // lone.
  for (size_t at = text.find(u'\n'); at != std::u16string::npos; at = text.find(u'\n', at + 1)) {
    if (at == 0 || text[at - 1] != u'\r') {
      Add(FindingLevel::kError, FindingKind::kEncoding, node.origin,
          "a line ends in LF alone: the player reads lines that end in CR LF only, so it joins this one "
          "with the next");
      break;
    }
  }
  SettingsStore store;
  store.Parse(text);
  for (const auto& [key, value] : store.entries()) {
    if (known(key)) continue;
    for (std::u16string_view candidate : suggestions) {
      // The lower-cased key is compared in numbered form only against entries ending in '#':
      // "Text3" is unknown as written, lowers to "text3", folds to "text#" and matches at distance
      // 0.
      const std::u16string lowered = LowerCase(key);
      const size_t distance =
          EditDistance(candidate.back() == u'#' ? NumberedForm(lowered) : lowered, candidate);
      // Candidates longer than 6 characters allow 2 edits, shorter ones 1. Only the first close
      // candidate is named, and an unknown key with no close candidate is not reported.
      if (distance <= (candidate.size() > 6 ? 2u : 1u)) {
        Add(FindingLevel::kWarning, FindingKind::kUnknownKey, node.origin,
            "unknown key \"" + U8(key) + "\" (did you mean \"" + U8(candidate) + "\"?)");
        break;
      }
    }
  }
}

// Each link's target must name a title in the contents; targets that do are recorded as reachable
// from outside.
void Checker::CheckLinks() {
  const BookNode* node = image_.Find(u"/book/link.txt");
  if (node == nullptr) return;
  SettingsStore links;
  source_.ReadSettings(u"/book/link.txt", links);
  for (const auto& [name, target] : links.entries()) {
    const ContentNode* entry = tree_.Find(target);
    if (entry == nullptr) {
      Add(FindingLevel::kError, FindingKind::kBrokenLink, node->origin,
          "the link \"" + U8(name) + "\" names no title: " + U8(target));
    } else {
      moves_[nullptr].insert(entry);
    }
  }
}

// For each shared template named in the contents, its settings file must exist. Its "path" folder
// must also exist, and a folder that does is marked used.
void Checker::CheckCommonEntries() {
  for (const auto& [key, common] : tree_.common_entries()) {
    const std::u16string file = u"/book/common/" + key + u".txt";
    if (image_.Find(file) == nullptr) {
      Add(FindingLevel::kError, FindingKind::kMissingFile, U8(file),
          "the contents name the shared template \"" + U8(key) + "\", whose file is missing");
      continue;
    }
    // A template with no folder has nothing more to check.
    const std::u16string folder = CommonFolder(&common);
    if (folder.empty()) continue;
    const BookNode* node = image_.Find(PageFolderPath(folder));
    if (node == nullptr || !node->folder) {
      Add(FindingLevel::kError, FindingKind::kMissingFolder, U8(file),
          "path=" + U8(common.path) + ": no folder " + U8(PageFolderPath(folder)) +
              (common.path.ends_with(u'/') ? ""
                                           : " (the path must end with '/': its last character is dropped)"));
    } else {
      used_folders_.insert(node);
    }
  }
}

// The run folder of the player, with an empty file for every name the page's folders expose, so
// that the template's masks match what they match in the player.
std::string Checker::PrepareRunFolder(const std::vector<const BookNode*>& folders) {
  // The temporary folder is created once with mkdtemp and reused for every entry. It is emptied
  // before each entry, so masks only see the current page's folders.
  std::error_code code;
  if (run_folder_.empty()) {
    std::string pattern = (fs::temp_directory_path(code) / "lumiread-check-XXXXXX").string();
    // If the temporary folder cannot be created, the empty string goes to TemplateFiles as its run
    // folder.
    if (::mkdtemp(pattern.data()) == nullptr) return {};
    run_folder_ = pattern;
  }
  for (const fs::directory_entry& entry : fs::directory_iterator(run_folder_, code))
    fs::remove_all(entry, code);
  for (const BookNode* folder : folders) {
    for (const auto& [name, node] : folder->children) {
      // The temporary stream creates an empty file under the stored name and closes it at the end
      // of the statement.
      if (!node.folder) std::ofstream(fs::path(run_folder_) / U8(node.name));
    }
  }
  return run_folder_ + "/";
}

// The mask is lower-cased and matched with fnmatch against each file name of every folder. Every
// match counts as reached and, when asked, is appended to matched.
void Checker::MarkMaskMatches(const std::vector<const BookNode*>& folders, std::u16string_view mask,
                              std::vector<const BookNode*>* matched) {
  const std::string pattern = U8(LowerCase(mask));
  for (const BookNode* folder : folders) {
    for (const auto& [name, node] : folder->children) {
      // FNM_NOESCAPE makes a backslash in the mask an ordinary character.
      if (!node.folder && ::fnmatch(pattern.c_str(), U8(name).c_str(), FNM_NOESCAPE) == 0) {
        reached_files_.insert(&node);
        if (matched != nullptr) matched->push_back(&node);
      }
    }
  }
}

// The first page source whose text contains the reference is the file blamed in messages. If none
// does, the reference came from the page file itself.
const BookNode& Checker::WrittenIn(const Page& page, std::u16string_view reference, const BookNode& file) {
  for (const BookNode* source : page.sources) {
    if (Cp1251ToUtf16(source->content).find(reference) != std::u16string::npos) return *source;
  }
  return file;
}

void Checker::CheckEntry(const ContentNode& entry) {
  // sources and common keep their defaults until set below.
  Page page{&entry, U8(tree_.GetTitlePath(&entry)), {}, {}};
  for (const std::u16string& folder : SplitPageFolders(entry.folders)) {
    const BookNode* node = image_.Find(PageFolderPath(folder));
    if (node != nullptr && node->folder) {
      page.folders.push_back(node);
      used_folders_.insert(node);
      continue;
    }
    // The hint about the trailing slash is left out when the folder's name appears followed by '/'
    // in the contents value, as it was then written correctly.
    const bool slash = entry.folders.find(folder + u"/") != std::u16string::npos;
    Add(FindingLevel::kError, FindingKind::kMissingFolder, page.title_path,
        "no page folder " + U8(PageFolderPath(folder)) +
            (slash ? "" : " (page folders end with '/' in the contents: the last character is dropped)"));
  }
  const std::u16string common_folder = CommonFolder(entry.common);
  const BookNode* common = common_folder.empty() ? nullptr : image_.Find(PageFolderPath(common_folder));
  if (common != nullptr && common->folder) {
    page.folders.push_back(common);
    page.common = common;
  }
  // With a folder missing, what the page lacks is already said.
  const size_t folder_count = SplitPageFolders(entry.folders).size() + (common != nullptr && common->folder);
  if (page.folders.empty()) return;

  // The page settings: the last page folder with a PageConfig.txt, else the common one.
  SettingsStore settings;
  // The common folder's PageConfig.txt is read first. Each page folder that has its own then
  // replaces everything, so the last one wins: with folders "a/ b/" both holding one, only b's
  // keys remain.
  if (common != nullptr) source_.ReadSettings(PageFolderPath(common_folder, u"PageConfig.txt"), settings);
  for (const std::u16string& folder : SplitPageFolders(entry.folders)) {
    SettingsStore own;
    if (source_.ReadSettings(PageFolderPath(folder, u"PageConfig.txt"), own)) {
      settings.Clear();
      for (const auto& [key, value] : own.entries()) settings.Set(key, value);
    }
  }

  const std::u16string buttons = settings.GetString(u"bt-swf");
  // The first folder is the primary one unless it is the common folder, which happens only when no
  // page folder exists.
  const BookNode* primary = page.folders.front() == common ? nullptr : page.folders.front();
  std::set<const BookNode*> pages;
  // One pass for the normal page names and one for the large ones; the set keeps a file found in
  // both passes once.
  for (const bool large : {false, true}) {
    const BookNode* found = nullptr;
    for (std::u16string_view name : PageHtmlNames(large)) {
      for (const BookNode* folder : {primary, common}) {
        // Names are tried in order, and each in the primary folder before the common one; the
        // first hit is kept.
        if (found == nullptr && folder != nullptr) found = folder->Child(name);
      }
    }
    // Names come from every folder and are sorted, but the first name is looked up only in the
    // primary and common folders, so it may find nothing.
    if (found == nullptr) {
      // The player's last resort: the first ".htm" its folders expose.
      std::vector<std::u16string> names;
      for (const BookNode* folder : page.folders) {
        for (const auto& [name, node] : folder->children) {
          if (!node.folder && EndsWith(name, ".htm")) names.push_back(name);
        }
      }
      std::sort(names.begin(), names.end());
      for (const BookNode* folder : {primary, common}) {
        if (found == nullptr && folder != nullptr && !names.empty()) found = folder->Child(names.front());
      }
    }
    if (found != nullptr) pages.insert(found);
  }
  if (pages.empty()) {
    Add(FindingLevel::kError, FindingKind::kMissingFile, page.title_path,
        "no page: neither the first page folder nor the shared template's folder holds data.htm, data2.htm "
        "or another .htm file");
    return;
  }

  // The run folder lets the template's masks match what they match in the player.
  TemplateFiles files{PrepareRunFolder(page.folders), source_,
                      TemplateLookupFolders(SplitPageFolders(entry.folders), common_folder)};
  const std::u16string replace = entry.common != nullptr ? entry.common->replace : std::u16string();
  const TemplateSettings template_settings{source_.BookInfo(), user_config_};

  for (const BookNode* file : pages) {
    reached_files_.insert(file);
    page.sources = {file};
    const std::u16string raw = Cp1251ToUtf16(file->content);
    // The rules whose tag the page uses must find something.
    for (size_t start = 0; start < replace.size();) {
      size_t end = replace.find(u"\r\n", start);
      if (end == std::u16string::npos) end = replace.size();
      const std::u16string_view line = std::u16string_view(replace).substr(start, end - start);
      start = end + 2;
      const size_t eq = line.find(u'=');
      if (eq == std::u16string_view::npos) continue;
      const std::u16string tag = std::u16string(line.substr(0, eq));
      const std::u16string_view value = line.substr(eq + 1);
      // The size limits make the mask at least one character long: "f(x)" has size 4.
      const bool whole = value.starts_with(u"f(") && value.size() > 3;
      const bool name = value.starts_with(u"fn(") && value.size() > 4;
      if ((!whole && !name) || raw.find(tag) == std::u16string::npos) continue;
      // "fn(a*)" has size 6 and gives substr(3, 2), that is "a*". Files matched by an f(...) rule
      // join the page's sources, as their text is put into the built page.
      const std::u16string_view mask = value.substr(whole ? 2 : 3, value.size() - (whole ? 3 : 4));
      MarkMaskMatches(page.folders, mask, whole ? &page.sources : nullptr);
      if (ResolveRuleValue(value, files).empty() && page.folders.size() == folder_count) {
        Add(FindingLevel::kError, FindingKind::kMissingFile, page.title_path,
            file->origin + " uses " + U8(tag) + ", whose rule " + U8(value) +
                " matches no file in the page's folders");
      }
    }
    // Page references are checked in the built page, with the rules applied as the player applies
    // them.
    PageHtml built = BuildPageHtml(file->content, replace, files, {}, template_settings);
    CheckCodePage(*file, built.html);
    // Without a button movie the buttons' addresses are never offered.
    if (buttons.empty()) {
      for (const std::optional<std::string>& flashvars : ParseObjectParams(built.html).buttons) {
        const size_t at = flashvars ? built.html.find(*flashvars) : std::string::npos;
        if (at != std::string::npos) built.html.replace(at, flashvars->size(), flashvars->size(), ' ');
      }
    }
    ScanPage(page, *file, Cp1251ToUtf16(built.html));
  }

  // Files the page settings name.
  if (!buttons.empty()) FindReference(page, buttons, **pages.begin());
  // With remap-data on, data.inc in any of the page's folders counts as reached.
  if (settings.GetBool(u"remap-data", false)) MarkMaskMatches(page.folders, u"data.inc");
}

// The player makes a page declare windows-1251 in front of a quoted declaration, and in front of
// any declaration of a page without a head: the code page the built page declares first is the
// one its text is read in.
void Checker::CheckCodePage(const BookNode& file, std::string_view built) {
  // A page that declares no code page, or whose declaration survives building (the same name, or
  // two names for windows-1251), gives no finding.
  const std::string declared = DeclaredCharset(file.content);
  const std::string read_as = DeclaredCharset(built);
  if (declared.empty() || declared == read_as || (NamesWindows1251(declared) && NamesWindows1251(read_as)))
    return;
  Add(FindingLevel::kWarning, FindingKind::kEncoding, file.origin,
      "declares the code page \"" + declared + "\", but the player reads it as " + read_as +
          " (a quoted declaration, or one without <head>, counts as windows-1251): write the page in "
          "windows-1251 and declare that");
}

// The folder part of a place below the page's folder ("nav" of "nav/menu.htm").
std::u16string_view FolderOf(std::u16string_view place) {
  // "nav/menu.htm" gives "nav"; "menu.htm", with no slash, gives the empty string, the top of the
  // page's folder.
  const size_t slash = place.rfind(u'/');
  return slash == std::u16string_view::npos ? std::u16string_view() : place.substr(0, slash);
}

void Checker::ScanPage(Page& page, const BookNode& file, const std::u16string& html) {
  // Frames, linked pages and style sheets are read in turn, not by recursion, however long their
  // chain; each with the place below the page's folder it is loaded from, against which its own
  // references resolve (the page itself is at the top).
  struct Pending {
    const BookNode* node;
    std::u16string text;
    std::u16string place;
  };
  std::vector<Pending> pending;
  pending.push_back({&file, html, {}});
  while (!pending.empty()) {
    // The stack is taken from the back, so files are read depth-first; the text is moved out
    // before the pop.
    const Pending current = std::move(pending.back());
    pending.pop_back();
    // Each file is scanned once per page, even when several pages of the entry or several frames
    // reach it.
    if (!page.scanned.insert(current.node).second) continue;
    const PageReferences references = ExtractPageReferences(current.text);
    for (const std::u16string& reference : references.files) {
      if (reference.find(u'<') != std::u16string::npos) continue;  // a template tag the page left as it is
      std::u16string place;
      const BookNode* found = FindReference(page, reference, *current.node, FolderOf(current.place), &place);
      if (found == nullptr || found->folder) continue;
      // Only pages count as reached here; style sheets are followed for their own references but
      // are not reported when unreached.
      if (IsPageName(found->name)) reached_files_.insert(found);
      if ((IsPageName(found->name) || EndsWith(found->name, ".css")) && !page.scanned.count(found)) {
        // A found file carries the place it was found at, so its own relative references resolve
        // against its folder.
        pending.push_back({found, Cp1251ToUtf16(found->content), std::move(place)});
      }
    }
    for (const std::u16string& address : references.addresses) CheckAddress(page, address, *current.node);
  }
}

const BookNode* Checker::FindReference(const Page& page, std::u16string_view reference, const BookNode& file,
                                       std::u16string_view from, std::u16string* place) {
  // An empty path is not a file reference and is passed over without a finding.
  const std::u16string written = FileReferencePath(reference);
  if (written.empty()) return nullptr;
  // No value means the reference climbs above the top of the page's folder.
  const std::optional<std::u16string> resolved = ResolvePageReference(from, written);
  if (!resolved) {
    Add(FindingLevel::kError, FindingKind::kMissingFile, page.title_path,
        WrittenIn(page, reference, file).origin + " names " + U8(reference) +
            ", which leads out of the page's folders (the page and its files are in a folder of their own)");
    return nullptr;
  }
  const std::u16string& path = *resolved;
  if (place != nullptr) *place = path;
  // The player exposes the shared folder first and the page folders after it in contents order,
  // each replacing the files of the same name: the last folder that has the file is the one seen.
  std::vector<const BookNode*> lookup(page.folders.rbegin(), page.folders.rend());
  if (page.common != nullptr) std::rotate(lookup.begin(), lookup.begin() + 1, lookup.end());
  for (const BookNode* folder : lookup) {
    const BookNode* found = image_.Find(path, folder);
    if (found == nullptr) continue;
    // Compare with the stored spelling, component by component.
    std::string spelled;
    const BookNode* node = folder;
    bool exact = true;
    // The path is walked again from the folder where it was found, comparing each part with the
    // stored spelling; empty and "." parts are passed over.
    for (size_t start = 0; start <= path.size();) {
      size_t end = path.find(u'/', start);
      if (end == std::u16string::npos) end = path.size();
      const std::u16string_view part = std::u16string_view(path).substr(start, end - start);
      start = end + 1;
      if (part.empty() || part == u".") continue;
      node = node->Child(part);
      if (node == nullptr) break;
      exact = exact && U8(part) == node->spelled;
    }
    if (!exact) {
      Add(FindingLevel::kWarning, FindingKind::kCaseMismatch, page.title_path,
          WrittenIn(page, reference, file).origin + " names " + U8(reference) + ", stored as " +
              found->origin + " (it works, letter case aside)");
    }
    return found;
  }
  Add(FindingLevel::kError, FindingKind::kMissingFile, page.title_path,
      WrittenIn(page, reference, file).origin + " names " + U8(reference) +
          ", which none of the page's folders holds");
  return nullptr;
}

void Checker::CheckAddress(Page& page, const std::u16string& address, const BookNode& file) {
  // "start:" addresses open files beside the book rather than titles, so they are checked on disk.
  if (LowerCase(address).starts_with(u"start:")) return CheckStartAddress(page, address, file);
  ContentNode* entry = const_cast<ContentNode*>(page.entry);
  const bool move = LowerCase(address).starts_with(u"go://");
  // A move starts from the entry; a title is looked up from nowhere, so that even the entry itself
  // counts as selected.
  tree_.SetCurrent(move ? entry : nullptr);
  host_.selected = nullptr;
  // HandleUrl reports a chosen entry back through CheckHost::EntryBecameCurrent, which sets
  // host_.selected.
  addresses_.HandleUrl(address);
  if (host_.selected != nullptr) {
    // The move is recorded as an edge for the reachability walk in CheckUnreached.
    moves_[entry].insert(host_.selected);
  } else if (move) {
    Add(FindingLevel::kWarning, FindingKind::kDeadMove, page.title_path,
        WrittenIn(page, address, file).origin + ": " + U8(address) + " goes nowhere from this entry");
  } else {
    Add(FindingLevel::kError, FindingKind::kBrokenLink, page.title_path,
        WrittenIn(page, address, file).origin + ": " + U8(address) + " names no title");
  }
  // The current entry is cleared so the next address starts without one.
  tree_.SetCurrent(nullptr);
}

// A file beside the book, each name matched without regard to case as on the book's own system.
bool ExistsBeside(const std::string& folder, std::u16string_view relative) {
  // Each part of the path is matched without regard to case by listing the folder. A failed
  // listing yields no entries and so false, and ".." is refused, so the search never climbs out of
  // the book's folder.
  fs::path at = folder;
  std::error_code code;
  for (size_t start = 0; start <= relative.size();) {
    size_t end = relative.find(u'/', start);
    if (end == std::u16string_view::npos) end = relative.size();
    const std::u16string part = LowerCase(relative.substr(start, end - start));
    start = end + 1;
    if (part.empty() || part == u".") continue;
    if (part == u"..") return false;
    bool found = false;
    for (const fs::directory_entry& entry : fs::directory_iterator(at, code)) {
      if (LowerCase(Utf8ToUtf16(entry.path().filename().string())) == part) {
        at = entry.path();
        found = true;
        break;
      }
    }
    if (!found) return false;
  }
  return true;
}

void Checker::CheckStartAddress(const Page& page, const std::u16string& address, const BookNode& file) {
  if (book_folder_.empty() || address.size() <= 8) return;
  // As the player opens it: the text after "start://", "%20" for a blank, separators collapsed.
  std::u16string path = ReplaceAll(address.substr(8), u"%20", u" ");
  std::replace(path.begin(), path.end(), u'\\', u'/');
  if (!ExistsBeside(book_folder_, path)) {
    Add(FindingLevel::kError, FindingKind::kMissingFile, page.title_path,
        WrittenIn(page, address, file).origin + ": " + U8(address) + " names no file beside the book in " +
            book_folder_);
  }
}

// The files named by "html" and "swf" must be in /title/<path>. An html page is then scanned for
// file references only, with the title folder as its one folder and no entry.
void Checker::CheckTitle() {
  SettingsStore title;
  if (!source_.ReadSettings(u"/title/info.txt", title)) return;
  const std::u16string folder_path = u"/title/" + title.GetString(u"path");
  const BookNode* folder = image_.Find(folder_path);
  for (const char16_t* key : {u"html", u"swf"}) {
    const std::u16string name = title.GetString(key);
    if (name.empty()) continue;
    const BookNode* file = folder != nullptr && folder->folder ? image_.Find(name, folder) : nullptr;
    if (file == nullptr) {
      Add(FindingLevel::kError, FindingKind::kMissingFile, "/title/info.txt",
          U8(key) + std::string("=") + U8(name) + ": no such file in " + U8(folder_path));
    } else if (IsPageName(file->name)) {
      Page page{nullptr, "/title/info.txt", {folder}, {}};
      const PageReferences references = ExtractPageReferences(Cp1251ToUtf16(file->content));
      for (const std::u16string& reference : references.files) FindReference(page, reference, *file);
    }
  }
}

void Checker::CheckUnreached() {
  // Page folders and the page files in them.
  const BookNode* data = image_.Find(kPageDataFolder);
  // A top-level data folder counts as used when it or any folder below it is used by some entry or
  // template.
  std::function<bool(const BookNode&)> holds_used = [&](const BookNode& folder) {
    if (used_folders_.count(&folder)) return true;
    for (const auto& [name, node] : folder.children) {
      if (node.folder && holds_used(node)) return true;
    }
    return false;
  };
  if (data != nullptr && data->folder) {
    for (const auto& [name, node] : data->children) {
      if (node.folder && !holds_used(node)) {
        Add(FindingLevel::kWarning, FindingKind::kUnreachable, node.origin,
            "no contents entry uses this folder");
      }
    }
  }
  // Pages in used folders that no entry showed, no reference followed and no rule matched.
  for (const BookNode* folder : used_folders_) {
    for (const auto& [name, node] : folder->children) {
      if (!node.folder && IsPageName(name) && !reached_files_.count(&node)) {
        Add(FindingLevel::kWarning, FindingKind::kUnreachable, node.origin,
            "no entry shows this page and no page or template rule names it");
      }
    }
  }
  // Without a contents pane, entries are reached only through links and moves.
  if (source_.BookInfo().GetBool(u"content", true) || tree_.root() == nullptr) return;
  // The walk starts at the root and the link.txt targets and follows recorded moves until no new
  // entry is found.
  std::set<const ContentNode*> reached = {tree_.root()};
  std::vector<const ContentNode*> pending = {tree_.root()};
  for (const ContentNode* target : moves_[nullptr]) {
    if (reached.insert(target).second) pending.push_back(target);
  }
  while (!pending.empty()) {
    const ContentNode* node = pending.back();
    pending.pop_back();
    for (const ContentNode* target : moves_[node]) {
      if (reached.insert(target).second) pending.push_back(target);
    }
  }
  for (const ContentNode& entry : tree_.nodes()) {
    if (!reached.count(&entry)) {
      Add(FindingLevel::kWarning, FindingKind::kUnreachable, U8(tree_.GetTitlePath(&entry)),
          "the book has no contents pane (content=false) and no link or move leads here");
    }
  }
}

}  // namespace

// The Checker lives only for this call; its destructor removes the temporary run folder.
std::vector<Finding> CheckBook(const BookImage& image, const std::string& book_folder) {
  Checker checker(image, book_folder);
  return checker.Run();
}

}  // namespace lumiread
