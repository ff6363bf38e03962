// Contents files, title paths, page addresses and movie commands from untrusted bytes: the bytes are
// read as a contents file, every entry's title path is resolved back, and each line of the input is
// then handled as an address (UTF-16) and as a movie message (8-bit).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "book/book_source.h"
#include "session/book_session.h"

namespace lumiread {
namespace {

// Serves the fuzz bytes as the contents file and nothing else. Other paths get an empty buffer,
// and settings reads always fail.
class InputBook : public BookSource {
 public:
  InputBook(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  const SettingsStore& BookInfo() override { return info_; }
  FileBuffer ReadFile(const std::u16string& path) override {
    if (path != u"/book/content.txt") return {};
    FileBuffer buffer = FileBuffer::Allocate(size_);
    // An empty input skips the copy, leaving a zero-size buffer.
    if (size_ > 0) std::memcpy(buffer.data(), data_, size_);
    return buffer;
  }
  bool ReadSettings(const std::u16string&, SettingsStore&) override { return false; }

 private:
  const uint8_t* data_;
  size_t size_;
  SettingsStore info_;
};

class CountingTree : public ContentTreeSink {
 public:
  ContentTreeItem InsertItem(ContentTreeItem, const std::u16string&, ContentNode* node) override {
    if (node == nullptr) abort();
    // Handles are a counter cast to pointers (1, 2, 3, ...), never dereferenced, and never null,
    // so a null item passed back to Expand means the session invented one.
    return reinterpret_cast<ContentTreeItem>(++items_);
  }
  void Expand(ContentTreeItem item) override {
    if (item == nullptr) abort();
  }
  void SelectItem(ContentTreeItem) override {}
  void EnsureVisible(ContentTreeItem) override {}

 private:
  uintptr_t items_ = 0;
};

class QuietHost : public NavigationHost {
 public:
  void EntryBecameCurrent(ContentNode*) override {}
  void PlayWave(std::string_view) override {}
  bool OpenFile(const std::string&) override { return false; }
  void ShowMessage(const std::u16string&, const std::u16string&) override {}
  SettingsStore& BookState() override { return state_; }
  void SaveBookState() override {}
  // A folder that does not exist, so nothing from the program folder can be found.
  std::string ProgramFolder() override { return "/nonexistent-lumiread-program"; }
  bool Closing() override { return false; }

 private:
  SettingsStore state_;
};

}  // namespace
}  // namespace lumiread

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace lumiread;
  InputBook book(data, size);
  CountingTree sink;
  QuietHost host;
  // The clock is fixed at zero so every run is the same.
  BookSession session(book, host, [] { return std::time_t{0}; });
  // Loading must succeed whatever the bytes are; bad lines may not make the whole load fail.
  if (!session.LoadContents(&sink)) abort();
  const ContentTree& tree = session.contents();
  Navigation& navigation = session.navigation();
  for (const ContentNode& node : tree.nodes()) {
    // Equal or '/'-holding titles may lead elsewhere, but whatever is found is a real entry.
    const ContentNode* found = navigation.FindByTitlePath(tree.GetTitlePath(&node));
    // Whatever entry a title path finds must be the node stored at its own index in the tree.
    if (found != nullptr && (found->index < 0 || found->index >= static_cast<int32_t>(tree.nodes().size()) ||
                             &tree.nodes()[found->index] != found)) {
      abort();
    }
  }

  AddressHandler& handler = session.addresses();
  // Addresses are then handled with the start page open.
  navigation.OpenStartPage(u"");
  std::u16string text;
  for (size_t i = 0; i + 1 < size; i += 2)
    text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  // Each line of the input, including an empty last one, is handled as an address.
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find(u'\n', start);
    if (end == std::u16string::npos) end = text.size();
    handler.HandleUrl(std::u16string_view(text).substr(start, end - start));
    start = end + 1;
  }
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (size_t start = 0; start <= bytes.size();) {
    size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    // The same input is read again as 8-bit movie messages, one per line.
    handler.HandleMovieMessage(bytes.substr(start, end - start));
    start = end + 1;
  }
  return 0;
}
