// Runs the host against the test plug-in library: records what the host asks of its owner (pumps,
// message boxes, commands, file reads) and reads back every call the plug-in received.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "flash/plugin_host.h"
#include "flash/plugin_library.h"
#include "flash/url_requests.h"

namespace lumiread {

// Counts RequestPump calls, so tests can compare them with the pumps actually run.
class RecordingScheduler : public PumpScheduler {
 public:
  void RequestPump() override { ++requests; }
  int requests = 0;
};

class RecordingMessages : public UserMessages {
 public:
  // Keeps each text and caption pair in order, and tests match them exactly.
  void ShowError(std::u16string_view text, std::u16string_view caption) override {
    shown.emplace_back(text, caption);
  }
  std::vector<std::pair<std::u16string, std::u16string>> shown;
};

class RecordingCommands : public CommandHandler {
 public:
  void HandleCommand(std::string_view command) override { commands.emplace_back(command); }
  std::vector<std::string> commands;
};

class PluginTest : public ::testing::Test {
 protected:
  // The fixture opens the library itself, so the three exported log functions can be reached.
  // Clearing the log drops anything left over by an earlier test while the library stayed loaded.
  void SetUp() override {
    plugin_ = dlopen(TEST_PLUGIN, RTLD_NOW);
    ASSERT_NE(plugin_, nullptr) << dlerror();
    log_ = reinterpret_cast<const char* (*)()>(dlsym(plugin_, "TestPluginLog"));
    clear_ = reinterpret_cast<void (*)()>(dlsym(plugin_, "TestPluginClearLog"));
    run_ = reinterpret_cast<void (*)(const char*)>(dlsym(plugin_, "TestPluginRun"));
    clear_();
  }

  // Instances are destroyed before the host is reset, and the fixture's own library handle is
  // closed last.
  void TearDown() override {
    for (PluginInstance* instance : instances_) DestroyPluginInstance(instance);
    ResetPluginHostForTest();
    dlclose(plugin_);
  }

  // The initialization calls are discarded, so later TakeLog calls show only what the test caused.
  void Load() {
    ASSERT_TRUE(LoadPluginLibrary(TEST_PLUGIN, messages_, scheduler_));
    TakeLog();
  }

  // The calls the plug-in received since the last look.
  std::vector<std::string> TakeLog() {
    // Clearing after reading means each call returns only what arrived since the previous call.
    std::vector<std::string> lines;
    std::istringstream text(log_());
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    clear_();
    return lines;
  }

  ContentLoader Loader() {
    // Captures this, so TearDown must destroy instances while the fixture lives. Every requested
    // URL is recorded in loads_. An unknown URL gets a default FileBuffer, which the host treats
    // as missing. An empty file gets a zero-size buffer and no copy.
    return [this](std::string_view url) {
      loads_.emplace_back(url);
      auto found = files_.find(std::string(url));
      if (found == files_.end()) return FileBuffer();
      FileBuffer buffer = FileBuffer::Allocate(found->second.size());
      if (!found->second.empty()) std::memcpy(buffer.data(), found->second.data(), found->second.size());
      return buffer;
    };
  }

  PluginInstance* Create(int32_t width = 640, int32_t height = 480, CommandHandler* handler = nullptr) {
    PluginInstance* instance =
        CreatePluginInstance(window_, width, height, Loader(), handler ? handler : &commands_);
    instances_.push_back(instance);
    return instance;
  }

  // Starts a movie whose flashvars make it act, and returns the calls it caused.
  std::vector<std::string> Play(PluginInstance* instance, const std::string& flashvars) {
    files_["movie.swf"] = "FWS";
    EXPECT_TRUE(LoadMovie(instance, "movie.swf", flashvars));
    return TakeLog();
  }

  std::vector<std::string> PumpAll() {
    // The cap stops a host that keeps reporting work. Otherwise the loop runs until PumpPluginHost
    // returns false.
    for (int i = 0; i < 100000 && PumpPluginHost(); ++i) {
    }
    return TakeLog();
  }

  void Run(const std::string& lines) { run_(lines.c_str()); }

  static std::string Base() { return std::string(kMovieBaseUrl); }

  void* plugin_ = nullptr;
  const char* (*log_)() = nullptr;
  void (*clear_)() = nullptr;
  void (*run_)(const char*) = nullptr;
  // Any non-null value serves, and the plug-in log shows it as window=1234.
  void* window_ = reinterpret_cast<void*>(0x1234);
  RecordingScheduler scheduler_;
  RecordingMessages messages_;
  RecordingCommands commands_;
  // Maps a URL, exactly as requested, to the content the loader serves.
  std::map<std::string, std::string> files_;
  // Every URL the loader was asked for, in order, served or not.
  std::vector<std::string> loads_;
  // Instances that TearDown still has to destroy. A test that destroys one itself must clear this
  // first.
  std::vector<PluginInstance*> instances_;
};

}  // namespace lumiread
