// lumiread-book: the book model without a window. Shows the merged book settings, the
// table of contents, and what navigation addresses and movie messages do, saving the
// reader's state as the player does.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/book_stores.h"
#include "book/address_handler.h"
#include "book/archive_book_source.h"
#include "book/content_tree.h"
#include "book/navigation.h"
#include "book/page_sound.h"
#include "folders/user_folders.h"
#include "stats/answer_log.h"
#include "text/text_codec.h"
#include "vfs/book_archive.h"
#include "vfs/vfs_error.h"

namespace lumiread {
namespace {

using nlohmann::json;

constexpr int kUsageError = 1;

std::string U8(std::u16string_view text) { return Utf16ToUtf8(text); }

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// The program around navigation when no window exists: the page is "assembled" as
// soon as an entry becomes current, which is when the player remembers the position.
class ToolHost : public NavigationHost {
 public:
  explicit ToolHost(std::string programFolder) : programFolder_(std::move(programFolder)) {}

  void PostFrameCommand(FrameCmd code, ContentNode*) override {
    if (code == FrameCmd::kEntryCurrent) assemblyPending_ = true;
  }
  void PlayWave(std::string_view) override {}
  bool OpenFile(const std::string& path) override {
    std::cerr << "lumiread-book: would open " << path << "\n";
    return true;
  }
  void ShowMessage(const std::u16string& text, const std::u16string& caption) override {
    std::cerr << U8(caption) << ": " << U8(text) << "\n";
  }
  SettingsStore& BookState() override { return GetBookState(); }
  void SaveBookState() override {
    if (!lumiread::SaveBookState()) std::cerr << "lumiread-book: cannot save " << BookStatePath() << "\n";
  }
  std::string ProgramFolder() override { return programFolder_; }
  bool Closing() override { return false; }

  // True once after an entry became current.
  bool TakeAssembly() { return std::exchange(assemblyPending_, false); }

 private:
  std::string programFolder_;
  bool assemblyPending_ = false;
};

struct Options {
  std::string book;
  std::string keyHex;
  bool json = false;
  std::string start;
  std::string from;
  std::vector<std::string> steps;
};

// Mounts the book named on the command line; prints why not and returns the exit status.
int MountBook(const Options& options) {
  SetBookArchivePath(options.book);
  SetBookArchiveKeyHex(options.keyHex);
  if (GetBookArchive() != nullptr) return 0;
  std::cerr << "lumiread-book: " << options.book << ": cannot mount the book archive\n";
  return static_cast<int>(VfsError::kNotArchive);
}

int RunInfo(const Options& options) {
  const SettingsStore& info = GetBookInfo();
  if (options.json) {
    json out = json::object();
    for (const auto& [key, value] : info.entries()) out[U8(key)] = U8(value);
    std::cout << out.dump(2) << "\n";
  } else {
    for (const auto& [key, value] : info.entries()) std::cout << U8(key) << "=" << U8(value) << "\n";
  }
  return 0;
}

int Depth(const ContentNode& node) {
  int depth = 0;
  for (const ContentNode* p = node.parent; p != nullptr; p = p->parent) ++depth;
  return depth;
}

std::string CommonKey(const ContentTree& tree, const ContentNode& node) {
  for (const auto& [key, entry] : tree.commonEntries()) {
    if (&entry == node.common) return U8(key);
  }
  return {};
}

int RunToc(const Options& options) {
  ArchiveBookSource source;
  ContentTree tree;
  if (!tree.Load(source, nullptr)) {
    std::cerr << "lumiread-book: the book has no contents file\n";
    return static_cast<int>(VfsError::kNotFound);
  }
  json out = json::array();
  for (const ContentNode& node : tree.nodes()) {
    const std::string path = U8(tree.GetTitlePath(&node));
    const std::string common = CommonKey(tree, node);
    if (options.json) {
      out.push_back({{"index", node.index},
                     {"depth", Depth(node)},
                     {"title", U8(node.title)},
                     {"path", path},
                     {"common", node.common ? json(common) : json(nullptr)},
                     {"folders", U8(node.folders)}});
    } else {
      std::cout << node.index << "\t" << Depth(node) << "\t" << path << "\t" << common << "\t"
                << U8(node.folders) << "\n";
    }
  }
  if (options.json) std::cout << out.dump(2) << "\n";
  return 0;
}

bool IsMovieMessage(const std::string& step) {
  return step.starts_with("session=") || step.starts_with("cmd=") || step.starts_with("StoreInfo=");
}

int RunNav(const Options& options) {
  ArchiveBookSource source;
  ContentTree tree;
  ToolHost host(FolderOf(options.book));
  Navigation navigation(tree, source, host);
  PageSound sound(source, host);
  AnswerLog answers;
  AddressHandler addresses(tree, navigation, sound, host, answers);

  if (!tree.Load(source, nullptr)) {
    std::cerr << "lumiread-book: the book has no contents file\n";
    return static_cast<int>(VfsError::kNotFound);
  }
  if (!options.from.empty()) {
    if (navigation.FindByTitlePath(Utf8ToUtf16(options.from)) == nullptr) navigation.GoRoot();
  } else {
    navigation.OpenStartPage(Utf8ToUtf16(options.start));
  }
  // The player remembers the position at the end of every page assembly.
  auto assemble = [&] {
    if (host.TakeAssembly()) navigation.RememberPosition();
  };
  assemble();

  json out = {{"start", U8(tree.GetTitlePath())}, {"steps", json::array()}};
  if (!options.json) std::cout << "start\t" << U8(tree.GetTitlePath()) << "\n";
  for (const std::string& step : options.steps) {
    bool taken = true;
    if (IsMovieMessage(step)) {
      addresses.HandleMovieMessage(Utf16ToCp1251(Utf8ToUtf16(step)));
    } else {
      taken = addresses.HandleUrl(Utf8ToUtf16(step));
    }
    assemble();
    const std::string current = U8(tree.GetTitlePath());
    if (options.json) {
      out["steps"].push_back({{"step", step}, {"taken", taken}, {"current", current}});
    } else {
      std::cout << (taken ? "taken" : "not-taken") << "\t" << current << "\n";
    }
  }
  if (options.json) std::cout << out.dump(2) << "\n";
  return 0;
}

int Main(int argc, char** argv) {
  CLI::App app{"The book model of a Lumiread book without a window"};
  app.require_subcommand(1);
  Options options;
  auto common = [&](CLI::App* command) {
    command
        ->add_option("BOOK", options.book, "a .vfs file, the first file of a volume set, or a program file")
        ->required();
    command->add_option("--key", options.keyHex,
                        "archive key as 64 hex digits (default: $LUMIREAD_ARCHIVE_KEY, else built in)");
    command->add_flag("--json", options.json, "print JSON");
    return command;
  };
  CLI::App* info = common(app.add_subcommand("info", "the merged book settings"));
  CLI::App* toc = common(app.add_subcommand("toc", "the table of contents"));
  CLI::App* nav =
      common(app.add_subcommand("nav", "open the start page, then apply addresses and movie messages"));
  nav->add_option("--start", options.start, "name of a start link in /book/link.txt");
  nav->add_option("--from", options.from, "title path to start from instead of the stored position");
  nav->add_option("STEP", options.steps, "go://..., inner://..., session=..., cmd=..., StoreInfo=...");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int status = app.exit(e);
    return status == 0 ? 0 : kUsageError;
  }
  if (const int status = MountBook(options); status != 0) return status;
  int status = kUsageError;
  if (info->parsed()) status = RunInfo(options);
  if (toc->parsed()) status = RunToc(options);
  if (nav->parsed()) status = RunNav(options);
  ReleaseBookArchive();
  ReleaseUserFolders();
  return status;
}

}  // namespace
}  // namespace lumiread

int main(int argc, char** argv) { return lumiread::Main(argc, argv); }
