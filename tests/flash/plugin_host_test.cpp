/*
 * Drives the plug-in host with the test library through PluginTest and asserts on the exact calls
 * the library logs. The tests cover loading and shutting down the library, refusing unsafe paths,
 * and starting, replacing, resizing and stopping movies. They also cover the movie's URL requests,
 * which are answered only when the host is pumped: file reads, posts, blank targets, commands
 * forwarded to a handler, and script queries. Requests and bytes are limited per pump, so large
 * work spreads over several pumps. A stop cuts pending work with reason=2.
 */
#include "flash/plugin_host.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>

#include "flash/plugin_library.h"
#include "plugin_fixture.h"
#include "support/temp_folder.h"

namespace lumiread {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// With flashvars in front, these ten make the argc=11 seen in the New line.
const std::string kArgs =
    "menu=false;allowscriptaccess=sameDomain;name=test;quality=best;wmode=direct;allowFullScreen=true;"
    "width=1280;height=720;scale=;bgcolor=#000000";

size_t CountStarting(const std::vector<std::string>& log, std::string_view prefix) {
  return std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l.starts_with(prefix); });
}

using PluginHostTest = PluginTest;

TEST_F(PluginHostTest, LibraryGetsBothTablesAndIsShutDownOnce) {
  ASSERT_TRUE(LoadPluginLibrary(TEST_PLUGIN, messages_, scheduler_));
  EXPECT_THAT(TakeLog(), ElementsAre("NP_GetEntryPoints size=168",
                                     "NP_Initialize size=4 version=20 functions=40 empty=18"));
  // A second load is refused without any message box, and only the first shutdown succeeds.
  EXPECT_FALSE(LoadPluginLibrary(TEST_PLUGIN, messages_, scheduler_));  // loaded once per process
  EXPECT_THAT(messages_.shown, IsEmpty());
  EXPECT_TRUE(ShutdownPluginLibrary());
  EXPECT_THAT(TakeLog(), ElementsAre("NP_Shutdown"));
  EXPECT_FALSE(ShutdownPluginLibrary());
}

TEST_F(PluginHostTest, LibrariesThatCannotServeAreNotFound) {
  // A missing file and a library without an initialize entry each produce exactly one error. Its
  // text is the path widened byte by byte, and its caption is "Not found".
  for (std::string path : {std::string("/nonexistent/fp.so"), std::string(TEST_PLUGIN_NO_INITIALIZE)}) {
    messages_.shown.clear();
    EXPECT_FALSE(LoadPluginLibrary(path, messages_, scheduler_)) << path;
    ASSERT_EQ(messages_.shown.size(), 1u) << path;
    EXPECT_EQ(messages_.shown[0].first, std::u16string(path.begin(), path.end()));
    EXPECT_EQ(messages_.shown[0].second, u"Not found");
  }
  PluginInstance* instance = Create();
  files_["movie.swf"] = "FWS";
  EXPECT_FALSE(LoadMovie(instance, "movie.swf", ""));  // no library: no movies
}

// The library runs in the player's process: nothing another user could plant or redirect loads.
TEST_F(PluginHostTest, OnlyAPrivateFileOfThisUserLoads) {
  testing::TempFolder folder;
  const std::filesystem::path link = std::filesystem::path(folder.path()) / "link.so";
  std::filesystem::create_symlink(TEST_PLUGIN, link);
  const std::filesystem::path shared = std::filesystem::path(folder.path()) / "shared.so";
  std::filesystem::copy_file(TEST_PLUGIN, shared);
  std::filesystem::permissions(shared, std::filesystem::perms::group_write,
                               std::filesystem::perm_options::add);
  const std::string relative = std::filesystem::path(TEST_PLUGIN).filename().string();
  // A symlink, a group-writable copy and a bare relative name are all refused before the library
  // is entered, so the log stays empty.
  for (const std::string& path : {link.string(), shared.string(), relative}) {
    EXPECT_FALSE(LoadPluginLibrary(path, messages_, scheduler_)) << path;
  }
  EXPECT_THAT(TakeLog(), IsEmpty());
}

TEST_F(PluginHostTest, LibraryWithoutShutdownStaysLoaded) {
  ASSERT_TRUE(LoadPluginLibrary(TEST_PLUGIN_NO_SHUTDOWN, messages_, scheduler_));
  // With no shutdown entry, the library cannot be shut down, and no error is shown.
  EXPECT_FALSE(ShutdownPluginLibrary());
  EXPECT_THAT(messages_.shown, IsEmpty());
}

TEST_F(PluginHostTest, MovieStartsWithElevenArgumentsAndOneStream) {
  Load();
  PluginInstance* instance = Create(640, 480);
  files_["movie.swf"] = "FWS movie bytes";
  ASSERT_TRUE(LoadMovie(instance, "movie.swf", ""));
  EXPECT_THAT(loads_, ElementsAre("movie.swf"));
  EXPECT_THAT(TakeLog(),
              ElementsAre("New movie type=application/x-shockwave-flash mode=1 argc=11 saved=null pdata=null "
                          "args=flashvars=;" +
                              kArgs,
                          "SetWindow movie window=1234 x=0 y=0 size=640x480 clip=0,0,0,0 type=1",
                          "NewStream movie type=application/x-shockwave-flash url=" + Base() +
                              "movie.swf end=99782 modified=1201822722 notify=0 headers='' seekable=0",
                          "WriteReady movie", "Write movie offset=0 len=15 data='FWS movie bytes'",
                          "DestroyStream movie url=" + Base() + "movie.swf reason=0"));
  // The movie's own stream is written within LoadMovie, so no pump is requested.
  EXPECT_EQ(scheduler_.requests, 0);
}

TEST_F(PluginHostTest, FlashvarsComeFirstAndNewMovieReplacesOldOne) {
  Load();
  PluginInstance* instance = Create();
  files_["a.swf"] = "A";
  files_["b.swf"] = "B";
  ASSERT_TRUE(LoadMovie(instance, "a.swf", "label=a"));
  TakeLog();
  ASSERT_TRUE(LoadMovie(instance, "b.swf", "label=b\nuser=1"));
  std::vector<std::string> log = TakeLog();
  ASSERT_GE(log.size(), 2u);
  // The old movie is destroyed before the new one is created. The newline in flashvars shows in
  // the log as \x0A.
  EXPECT_EQ(log[0], "Destroy a save=empty");
  EXPECT_THAT(log[1], HasSubstr("args=flashvars=label=b\\x0Auser=1;" + kArgs));
  // A movie the loader cannot supply leaves the running one alone.
  EXPECT_FALSE(LoadMovie(instance, "missing.swf", ""));
  EXPECT_THAT(TakeLog(), IsEmpty());
}

TEST_F(PluginHostTest, RefusedInstanceGetsNoFurtherCalls) {
  Load();
  PluginInstance* instance = Create();
  files_["movie.swf"] = "FWS";
  // new=fail makes the library refuse creation. The host then sends the refused instance nothing,
  // not even a Destroy on stop.
  EXPECT_FALSE(LoadMovie(instance, "movie.swf", "label=x\nnew=fail"));
  EXPECT_EQ(CountStarting(TakeLog(), "New x"), 1u);
  StopPluginInstance(instance);
  EXPECT_THAT(TakeLog(), IsEmpty());
}

TEST_F(PluginHostTest, ResizeReachesRunningMovieAtOnceOtherwiseAtNextStart) {
  Load();
  PluginInstance* instance = Create(100, 100);
  // A null instance is refused. A size given before any movie runs is stored and applied when the
  // next movie starts.
  EXPECT_FALSE(ResizePluginInstance(nullptr, 1, 1));
  EXPECT_TRUE(ResizePluginInstance(instance, 800, 600));
  EXPECT_THAT(TakeLog(), IsEmpty());
  EXPECT_THAT(Play(instance, ""),
              Contains("SetWindow movie window=1234 x=0 y=0 size=800x600 clip=0,0,0,0 type=1"));
  // A negative height reaches the movie as 0, so 1024x-5 becomes 1024x0.
  EXPECT_TRUE(ResizePluginInstance(instance, 1024, -5));
  EXPECT_THAT(TakeLog(), ElementsAre("SetWindow movie window=1234 x=0 y=0 size=1024x0 clip=0,0,0,0 type=1"));
}

TEST_F(PluginHostTest, StopEndsMovieOnceAndKeepsInstance) {
  Load();
  PluginInstance* instance = Create();
  Play(instance, "");
  StopPluginInstance(instance);
  EXPECT_THAT(TakeLog(), ElementsAre("Destroy movie save=empty"));
  StopPluginInstance(instance);
  EXPECT_THAT(TakeLog(), IsEmpty());
  Play(instance, "label=again");  // the record is still usable
  // Cleared first, because the instance is destroyed here and TearDown must not destroy it again.
  instances_.clear();
  DestroyPluginInstance(instance);
  EXPECT_THAT(TakeLog(), ElementsAre("Destroy again save=empty"));
}

TEST_F(PluginHostTest, RequestsAreAnsweredOnlyWhenPumped) {
  Load();
  PluginInstance* instance = Create();
  files_["a.txt"] = "text";
  std::vector<std::string> log = Play(instance, "get=a.txt\nget=b.txt");
  // Nothing is answered inside LoadMovie. Both requests wait for the pump.
  EXPECT_EQ(CountStarting(log, "NewStream movie type=text/plain"), 0u);
  EXPECT_EQ(scheduler_.requests, 1);  // one pump asked for both
  // A served file ends with DestroyStream and no URLNotify. The missing b.txt gets URLNotify
  // reason=1. notify ids count requests in order.
  EXPECT_THAT(PumpAll(), ElementsAre("NewStream movie type=text/plain url=" + Base() +
                                         "a.txt end=0 modified=0 notify=1 headers=null seekable=0",
                                     "WriteReady movie", "Write movie offset=0 len=4 data='text'",
                                     "DestroyStream movie url=" + Base() + "a.txt reason=0",
                                     "URLNotify movie url=b.txt reason=1 notify=2"));
}

TEST_F(PluginHostTest, FileRequestsAreDecodedCutAndTyped) {
  struct Case {
    std::string request;
    std::string looked_up;
    std::string type;
  };
  // %XX is decoded, a malformed escape stays as it is, and '+' is not turned into a space. The
  // name looked up is cut at the first '?' found after decoding. In both flash-typed cases the
  // request contains ".swf", and for data.txt?v=.swf it appears only in the query.
  const Case cases[] = {
      {"clip.swf?x=1", "clip.swf", "application/x-shockwave-flash"},
      {"a%41b", "aAb", "text/plain"},
      {"a%4", "a%4", "text/plain"},
      {"%6a", "`", "text/plain"},    // lower-case hex digits count as 0
      {"x%3Fy", "x", "text/plain"},  // the cut is made after decoding
      {"one+two%20", "one+two ", "text/plain"},
      {"data.txt?v=.swf", "data.txt", "application/x-shockwave-flash"},
  };
  Load();
  PluginInstance* instance = Create();
  Play(instance, "");
  for (const Case& c : cases) {
    files_[c.looked_up] = "content";
    loads_.clear();
    Run("get=" + c.request);
    std::vector<std::string> log = PumpAll();
    EXPECT_THAT(loads_, ElementsAre(c.looked_up)) << c.request;
    ASSERT_FALSE(log.empty()) << c.request;
    // The stream URL is the raw request behind Base(), not the decoded name.
    EXPECT_THAT(log[0], HasSubstr("type=" + c.type + " url=" + Base() + c.request + " end=0")) << c.request;
    EXPECT_THAT(log, Not(Contains(HasSubstr("URLNotify")))) << c.request;
  }
}

TEST_F(PluginHostTest, PostAndBlankAndMissingFiles) {
  Load();
  PluginInstance* instance = Create();
  files_["p.txt"] = "posted";
  Play(instance, "post=p.txt\nblank=page.txt\nget=none.txt");
  loads_.clear();
  std::vector<std::string> log = PumpAll();
  // The posted file is served like a get. The missing file still reaches the loader.
  EXPECT_THAT(loads_, ElementsAre("p.txt", "none.txt"));  // "_blank" never reaches the loader
  EXPECT_THAT(log, Contains("Write movie offset=0 len=6 data='posted'"));
  // The blank target is notified as done (reason=0), and the missing file as failed (reason=1).
  // Their ids 2 and 3 follow request order.
  EXPECT_THAT(log, Contains("URLNotify movie url=page.txt reason=0 notify=2"));
  EXPECT_THAT(log, Contains("URLNotify movie url=none.txt reason=1 notify=3"));
}

TEST_F(PluginHostTest, CommandsReachHandlerOfInstanceCreatedLast) {
  Load();
  RecordingCommands first;
  RecordingCommands second;
  PluginInstance* a = Create(10, 10, &first);
  PluginInstance* b = Create(10, 10, &second);
  Play(a, "label=a\nget=fscmd%3AStoreInfo%3DType%3Dright");
  Play(b, "label=b\nget=fscmd%3Acmd%3Dgo://next?page=2");
  // Commands travel as fscmd: requests and are decoded, so StoreInfo%3DType%3Dright reaches the
  // handler as StoreInfo=Type=right. Notify ids keep counting across the two instances.
  EXPECT_THAT(PumpAll(), ElementsAre("URLNotify a url=fscmd%3AStoreInfo%3DType%3Dright reason=0 notify=1",
                                     "URLNotify b url=fscmd%3Acmd%3Dgo://next?page=2 reason=0 notify=2"));
  EXPECT_THAT(first.commands, IsEmpty());
  // Both commands went to the handler of the last instance created. Neither went to the first
  // instance's own handler.
  EXPECT_THAT(second.commands, ElementsAre("StoreInfo=Type=right", "cmd=go://next?page=2"));
}

TEST_F(PluginHostTest, CommandsWithoutHandlerAreDroppedButDone) {
  Load();
  PluginInstance* instance = CreatePluginInstance(window_, 1, 1, Loader(), nullptr);
  instances_.push_back(instance);
  Play(instance, "get=fscmd%3Asession%3D1");
  // A command with no handler is dropped, but its request is still notified as done.
  EXPECT_THAT(PumpAll(), ElementsAre("URLNotify movie url=fscmd%3Asession%3D1 reason=0 notify=1"));
  EXPECT_THAT(commands_.commands, IsEmpty());
}

// A handler that moves to another page while the movie's command is being answered.
class NavigatingHandler : public CommandHandler {
 public:
  void HandleCommand(std::string_view command) override {
    commands.emplace_back(command);
    // Stops the instance from inside the host's own command delivery.
    StopPluginInstance(instance);
  }
  PluginInstance* instance = nullptr;
  std::vector<std::string> commands;
};

TEST_F(PluginHostTest, MovieEndedByItsCommandHearsNothingMore) {
  Load();
  NavigatingHandler handler;
  handler.instance = Create(10, 10, &handler);
  Play(handler.instance, "get=fscmd%3Acmd%3Dgo://next\nget=later.txt");
  EXPECT_THAT(PumpAll(),
              ElementsAre("URLNotify movie url=later.txt reason=2 notify=2", "Destroy movie save=empty"));
  EXPECT_THAT(handler.commands, ElementsAre("cmd=go://next"));
}

TEST_F(PluginHostTest, StoppedMovieStillHandsOnItsCommands) {
  Load();
  PluginInstance* instance = Create();
  files_["a.txt"] = "a";
  Play(instance, "get=a.txt\nget=fscmd%3AStoreInfo%3DType%3Dright");
  StopPluginInstance(instance);
  // Each pending request is notified as cut (reason=2) before the Destroy, inside
  // StopPluginInstance.
  EXPECT_THAT(TakeLog(), ElementsAre("URLNotify movie url=a.txt reason=2 notify=1",
                                     "URLNotify movie url=fscmd%3AStoreInfo%3DType%3Dright reason=2 notify=2",
                                     "Destroy movie save=empty"));
  EXPECT_THAT(PumpAll(), IsEmpty());
  // Even though its request was cut, the command still reached the handler, and no pump work
  // remains.
  EXPECT_THAT(commands_.commands, ElementsAre("StoreInfo=Type=right"));
}

TEST_F(PluginHostTest, JavascriptRequestIsAnsweredWithInstanceName) {
  Load();
  PluginInstance* instance = Create();
  std::vector<std::string> started = Play(instance, "writeready=10\nget=javascript:window.location.href");
  ASSERT_FALSE(started.empty());
  std::vector<std::string> log = PumpAll();
  ASSERT_GE(log.size(), 5u);
  EXPECT_THAT(log[0], HasSubstr("NewStream movie type=text/html url=javascript:window.location.href end="));
  EXPECT_THAT(log[0], HasSubstr("notify=1 headers=null"));
  std::string written;
  for (const std::string& line : log) {
    if (!line.starts_with("Write movie")) continue;
    EXPECT_THAT(line, HasSubstr("offset=" + std::to_string(written.size()) + " "));
    // The text between "data='" and the closing quote: it starts 6 past the marker, and the count
    // leaves off the final quote.
    written += line.substr(line.find("data='") + 6, line.size() - line.find("data='") - 7);
  }
  EXPECT_TRUE(written.ends_with("__flashplugin_unique__")) << written;
  // The answer is upper-case hex with no leading zero followed by the 22-character
  // "__flashplugin_unique__". For example, "1A2B__flashplugin_unique__" leaves "1A2B".
  std::string hex = written.substr(0, written.size() - 22);
  EXPECT_FALSE(hex.empty());
  EXPECT_NE(hex[0], '0');
  EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos);
  // The stream's announced end equals the total number of bytes written across all Write calls.
  EXPECT_THAT(log[0], HasSubstr("end=" + std::to_string(written.size()) + " "));
  EXPECT_EQ(log[log.size() - 2], "URLNotify movie url=javascript:window.location.href reason=0 notify=1");
  EXPECT_EQ(log.back(), "DestroyStream movie url=javascript:window.location.href reason=0");
}

TEST_F(PluginHostTest, JavascriptAnswerThatCannotBeWrittenFails) {
  const std::string settings[] = {"writeready=0", "write=0", "streams=refuse"};
  Load();
  PluginInstance* instance = Create();
  Play(instance, "");
  for (const std::string& setting : settings) {
    Run(setting + "\nget=javascript:x");
    std::vector<std::string> log = PumpAll();
    ASSERT_GE(log.size(), 2u) << setting;
    // Each setting makes the answer fail with reason=1, yet the stream is still destroyed.
    EXPECT_THAT(log[log.size() - 2], HasSubstr("URLNotify movie url=javascript:x reason=1")) << setting;
    EXPECT_EQ(log.back(), "DestroyStream movie url=javascript:x reason=0") << setting;
    if (setting == "streams=refuse") {
      EXPECT_EQ(CountStarting(log, "Write"), 0u);
    }
    // Restores the library settings that the next case starts from.
    Run("writeready=1000\nwrite=-100\nstreams=accept");
  }
}

TEST_F(PluginHostTest, ThousandsOfRequestsAreSpreadOverPumps) {
  Load();
  PluginInstance* instance = Create();
  for (int i = 0; i < 3000; ++i) files_["f" + std::to_string(i)] = "x";
  Play(instance, "many=5000:f");
  loads_.clear();
  EXPECT_TRUE(PumpPluginHost());
  // The first pump asks the loader for exactly kRequestsPerPump requests.
  EXPECT_EQ(loads_.size(), kRequestsPerPump);
  int pumps = 1;
  while (PumpPluginHost()) ++pumps;
  std::vector<std::string> log = TakeLog();
  EXPECT_EQ(loads_.size(), 5000u);
  // Only f0 to f2999 exist, so 3000 requests are streamed and 2000 are notified as failed.
  EXPECT_EQ(CountStarting(log, "DestroyStream movie url=" + Base() + "f"), 3000u);
  EXPECT_EQ(CountStarting(log, "URLNotify movie url=f"), 2000u);
  EXPECT_GE(pumps, static_cast<int>(5000 / kRequestsPerPump));
  EXPECT_EQ(scheduler_.requests, pumps + 1);  // the first request, then each pump that left work
}

TEST_F(PluginHostTest, HugeFileIsWrittenAcrossPumpsAndStopBreaksIt) {
  Load();
  PluginInstance* instance = Create();
  files_["big.bin"] = std::string(3 * kBytesPerPump + 5, 'b');
  Play(instance, "writeready=100000\nget=big.bin");
  EXPECT_TRUE(PumpPluginHost());
  std::vector<std::string> log = TakeLog();
  // writeready=100000 limits each Write to 100000 bytes. A pump writes kBytesPerPump bytes, so
  // that is rounded up to whole writes. For example, 250000 per pump would give 3 writes, the last
  // one 50000 long.
  EXPECT_EQ(CountStarting(log, "Write movie"), (kBytesPerPump + 99999) / 100000);
  EXPECT_THAT(log.back(), HasSubstr("len=" + std::to_string(kBytesPerPump % 100000)));
  EXPECT_TRUE(PumpPluginHost());
  EXPECT_THAT(TakeLog(),
              Contains(HasSubstr("Write movie offset=" + std::to_string(kBytesPerPump) + " len=100000")));
  StopPluginInstance(instance);
  // Stopping mid-file destroys the stream with reason=2, and after that no pump has work left.
  EXPECT_THAT(TakeLog(), ElementsAre("DestroyStream movie url=" + Base() + "big.bin reason=2",
                                     "Destroy movie save=empty"));
  EXPECT_FALSE(PumpPluginHost());
}

}  // namespace
}  // namespace lumiread
