// AssemblePage of an HTML page whose folder holds 20 files (2 MiB in all), against ReadNode of
// the same 20 files: the decoding every content-mode page needs anyway. Both run in one program
// on the same archive, so the ratio compares like with like.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "book/book_source.h"
#include "book/content_tree.h"
#include "book/navigation.h"
#include "lumiread-vfs/archive_writer.h"
#include "page/page_assembler.h"
#include "redirect/placeholders.h"
#include "text/text_codec.h"

namespace lumiread {
namespace {

constexpr int kFiles = 20;
// 2 << 20 is 2,097,152 bytes, split over the 19 .bin files: 2,097,152 / 19 is 110,376 bytes each,
// 2,097,144 in all. The counted bytes still use the full 2,097,152.
constexpr size_t kTotalBytes = size_t{2} << 20;

// The bytes FF FE are the UTF-16LE byte order mark, followed by the text in UTF-16LE.
std::string BookText(const std::u16string& lines) { return "\xFF\xFE" + EncodeUtf16Le(lines); }

// Half text-like (compresses), half noise (stored), as pictures and sounds beside page text.
std::string FileContent(int index, size_t size) {
  // Seeding with the index makes each file's content the same on every run. Even indexes draw from
  // the 8 letters a to h, and odd indexes draw full random bytes.
  std::mt19937 random(static_cast<unsigned>(index));
  std::string content(size, ' ');
  for (size_t i = 0; i < size; ++i) {
    content[i] = index % 2 == 0 ? static_cast<char>('a' + (random() % 8)) : static_cast<char>(random());
  }
  return content;
}

// Serves the book's files straight from the archive, converting each UTF-16 path to UTF-8.
// ReadSettings parses a file only when it was read, and reports whether it was.
class BenchBook : public BookSource {
 public:
  explicit BenchBook(VfsArchive& archive) : archive_(archive) {}
  const SettingsStore& BookInfo() override { return info_; }
  FileBuffer ReadFile(const std::u16string& path) override {
    return ReadArchiveFile(archive_, Utf16ToUtf8(path));
  }
  bool ReadSettings(const std::u16string& path, SettingsStore& store) override {
    FileBuffer file = ReadFile(path);
    if (file) store.ParseUtf16Le(file.data(), file.size());
    return file.valid();
  }

 private:
  VfsArchive& archive_;
  SettingsStore info_;
};

// Every callback does nothing or answers as if it succeeded, and Closing is always false, so
// navigation never stops.
class QuietHost : public NavigationHost {
 public:
  void EntryBecameCurrent(ContentNode*) override {}
  void PlayWave(std::string_view) override {}
  bool OpenFile(const std::string&) override { return true; }
  void ShowMessage(const std::u16string&, const std::u16string&) override {}
  SettingsStore& BookState() override { return state_; }
  void SaveBookState() override {}
  std::string ProgramFolder() override { return {}; }
  bool Closing() override { return false; }

 private:
  SettingsStore state_;
};

// Reports an HTML view and accepts every navigation while showing nothing.
class QuietView : public PageView {
 public:
  bool HasHtmlView() const override { return true; }
  void LoadMainMovie(const std::string&, const std::string&) override {}
  void LoadLeftButtonMovie(const std::string&, const std::string&) override {}
  void LoadRightButtonMovie(const std::string&, const std::string&) override {}
  void SetAspectRatio(int, int) override {}
  void SetButtonLayout(bool) override {}
  void ShowMovie() override {}
  void ShowHtml() override {}
  void StopMainMovie() override {}
  bool NavigateHtml(const std::string&) override { return true; }
};

class QuietFrame : public PageFrame {
 public:
  void StartDelayTimer(int) override {}
  void HideContentPane() override {}
  void ShowContentPane() override {}
};

// Members are built in declaration order and destroyed in reverse. The archive comes before the
// book, and tree, book and host come before navigation. The assembler, which refers to all of
// them, is built last and destroyed first.
struct Setting {
  std::string folder;
  std::unique_ptr<VfsArchive> archive;
  std::unique_ptr<BenchBook> book;
  SettingsStore user_config;
  CommandLine command_line;
  ContentTree tree;
  QuietHost host;
  std::unique_ptr<Navigation> navigation;
  QuietView view;
  QuietFrame frame;
  PageState state;
  std::unique_ptr<PageAssembler> assembler;

  Setting() {
    // mkdtemp replaces the XXXXXX in place in templ, and folder takes a copy of the result.
    std::string templ = (std::filesystem::temp_directory_path() / "lumiread-page-bench-XXXXXX").string();
    folder = ::mkdtemp(templ.data());
    ArchiveWriter w;
    w.OpenFolder(u"book");
    w.AddFile(u"content.txt", BookText(u"0\tnone\tBench\tbench/\r\n"));
    w.OpenFolder(u"data");
    w.OpenFolder(u"bench");
    w.AddFile(u"data.htm", "<html><head></head><body><img src=\"f00.bin\"></body></html>");
    for (int i = 1; i < kFiles; ++i) {
      // 100 + i with its leading digit dropped gives two-digit names: i = 1 gives "f01.bin" and i
      // = 19 gives "f19.bin".
      const std::string name = "f" + std::to_string(100 + i).substr(1) + ".bin";
      w.AddFile(Utf8ToUtf16(name), FileContent(i, kTotalBytes / (kFiles - 1)));
    }
    // These three closes match the three opens of book, data and bench.
    w.CloseFolder();
    w.CloseFolder();
    w.CloseFolder();
    std::string image, error;
    // The archive is built with the built-in key, which OpenBookArchive uses again to open it.
    w.Build(*ArchiveKey::BuiltIn(), {}, &image, &error);
    WriteArchiveImage(image, folder + "/book.vfs", 0, &error);
    std::filesystem::create_directory(folder + "/run");
    archive = OpenBookArchive(folder + "/book.vfs", *ArchiveKey::BuiltIn());
    book = std::make_unique<BenchBook>(*archive);
    // Loads the content tree through BenchBook, reading content.txt from the archive.
    tree.Load(*book, nullptr);
    navigation = std::make_unique<Navigation>(tree, *book, host);
    assembler =
        std::make_unique<PageAssembler>(PageServices{*archive, *book, user_config, command_line, tree,
                                                     *navigation, host, view, frame, folder + "/run/"},
                                        state);
    // The root is made current once, before either benchmark runs.
    tree.SetCurrent(tree.root());
  }
  // The exposed page files are withdrawn and their background removal is awaited before the
  // temporary folder is deleted, so the remover does not work on a folder that is already gone.
  ~Setting() {
    WithdrawAll();
    AwaitRemovals();  // the page folders are removed in the background
    std::filesystem::remove_all(folder);
  }
};

Setting& Bench() {
  // Built on first use and shared by both benchmarks, so both read the same archive.
  static Setting setting;
  return setting;
}

void BM_AssemblePage(benchmark::State& state) {
  Setting& s = Bench();
  // Each iteration assembles the same root page again.
  for (auto _ : state) s.assembler->AssemblePage(s.tree.root());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotalBytes));
}
BENCHMARK(BM_AssemblePage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadNodeOfTheSameFiles(benchmark::State& state) {
  Setting& s = Bench();
  // The loop reads every child of this folder: data.htm and the 19 .bin files, 20 nodes in all.
  VfsNode* folder = FindNode(*s.archive, nullptr, std::string_view("/book/data/bench"));
  for (auto _ : state) {
    for (VfsNode* node = folder->first_child; node != nullptr; node = node->next_sibling) {
      FileBuffer content = ReadNode(*s.archive, *node);
      benchmark::DoNotOptimize(content.data());
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotalBytes));
}
BENCHMARK(BM_ReadNodeOfTheSameFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace lumiread

BENCHMARK_MAIN();
