// Stand-ins for the archive, the program around navigation and the contents tree control.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/settings_store.h"
#include "book/book_source.h"
#include "book/content_tree.h"
#include "book/navigation_host.h"

namespace lumiread::book_test {

// UTF-16LE bytes of a text, as book files store it.
inline std::string Utf16Le(std::u16string_view text) {
  // Each code unit becomes its low byte and then its high byte, so u"A" (0x0041) gives "A\0".
  // Characters outside the basic plane pass through as their two surrogate units.
  std::string bytes;
  for (char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return bytes;
}

// Lines joined with CR LF.
inline std::u16string Lines(std::initializer_list<std::u16string_view> lines) {
  std::u16string text;
  // CR LF follows every line, the last one included, so Lines({u"a", u"b"}) is u"a\r\nb\r\n". An
  // empty list gives empty text.
  for (std::u16string_view line : lines) (text += line) += u"\r\n";
  return text;
}

// An archive held in memory; counts the reads of each path.
class FakeBook : public BookSource {
 public:
  // The text is stored as UTF-16LE bytes. Adding the same path again replaces the earlier
  // contents.
  void Add(const std::u16string& path, std::u16string_view text) { files[path] = Utf16Le(text); }
  void AddBytes(const std::u16string& path, std::string bytes) { files[path] = std::move(bytes); }

  const SettingsStore& BookInfo() override { return info; }
  FileBuffer ReadFile(const std::u16string& path) override {
    // The count goes up before the lookup, so asking for a missing path is counted too. Tests rely
    // on this to check that a missing file is asked for only once.
    ++reads[path];
    auto it = files.find(path);
    // A missing path yields a default-constructed FileBuffer.
    if (it == files.end()) return {};
    FileBuffer buffer = FileBuffer::Allocate(it->second.size());
    std::memcpy(buffer.data(), it->second.data(), it->second.size());
    return buffer;
  }
  bool ReadSettings(const std::u16string& path, SettingsStore& store) override {
    ++reads[path];
    auto it = files.find(path);
    // When the path is absent, the caller's store is left untouched.
    if (it == files.end()) return false;
    store.ParseUtf16Le(reinterpret_cast<const uint8_t*>(it->second.data()), it->second.size());
    return true;
  }

  SettingsStore info;
  std::map<std::u16string, std::string> files;
  std::map<std::u16string, int> reads;
};

// Records each call the navigation code makes into public fields. open_succeeds and closing set
// what OpenFile and Closing answer.
class RecordingHost : public NavigationHost {
 public:
  void EntryBecameCurrent(ContentNode* entry) override { current_entries.push_back(entry); }
  void PlayWave(std::string_view wave) override { waves.emplace_back(wave); }
  bool OpenFile(const std::string& path) override {
    opened.push_back(path);
    return open_succeeds;
  }
  void ShowMessage(const std::u16string& text, const std::u16string& caption) override {
    messages.emplace_back(text, caption);
  }
  SettingsStore& BookState() override { return state; }
  // Only counts saves. The saved values themselves are read back from state.
  void SaveBookState() override { ++saves; }
  std::string ProgramFolder() override { return program_folder; }
  bool Closing() override { return closing; }

  std::vector<ContentNode*> current_entries;
  std::vector<std::string> waves;
  std::vector<std::string> opened;
  std::vector<std::pair<std::u16string, std::u16string>> messages;
  SettingsStore state;
  int saves = 0;
  std::string program_folder;
  bool open_succeeds = true;
  bool closing = false;
};

// Records the tree control's items as titles with their parent's index; an item is its index + 1.
class RecordingTree : public ContentTreeSink {
 public:
  struct Item {
    int parent;  // -1 at the top level
    std::u16string title;
    ContentNode* node;
  };
  ContentTreeItem InsertItem(ContentTreeItem parent, const std::u16string& title,
                             ContentNode* node) override {
    items.push_back({Index(parent), title, node});
    // The handle is the new item's index plus one, so the first item is 1 and a null handle means
    // the top level.
    return reinterpret_cast<ContentTreeItem>(static_cast<intptr_t>(items.size()));
  }
  void Expand(ContentTreeItem item) override { expanded.insert(Index(item)); }
  void SelectItem(ContentTreeItem item) override { selected.push_back(Index(item)); }
  void EnsureVisible(ContentTreeItem item) override { visible.push_back(Index(item)); }

  // Reverses the handle encoding: handle 1 gives index 0, and a null handle gives -1.
  static int Index(ContentTreeItem item) { return static_cast<int>(reinterpret_cast<intptr_t>(item)) - 1; }

  std::vector<Item> items;
  // expanded is a set, so an item expanded twice appears once. selected and visible keep every
  // call in order.
  std::set<int> expanded;
  std::vector<int> selected;
  std::vector<int> visible;
};

}  // namespace lumiread::book_test
