// The scripting side of the browser function table, as the test plug-in sees it.
#include <gmock/gmock.h>

#include "flash/browser_functions.h"
#include "plugin_fixture.h"

namespace lumiread {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Each test starts with one instance already created and played with the flashvars "label=m", so
// every Act call below is acted out by that movie and recorded under it.
class ScriptBridgeTest : public PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    Load();
    instance_ = Create();
    Play(instance_, "label=m");
  }

  // The movie acts out the lines; returns what it recorded.
  std::vector<std::string> Act(const std::string& lines) {
    Run(lines);
    return TakeLog();
  }

  PluginInstance* instance_ = nullptr;
};

// Interned names get consecutive numbers from 1 in the order they are first seen, and a repeated
// name gets its earlier number back. swhxCall always gets the same fixed number, wherever it
// appears. After three names, 0 and 4 are not in the table, so they report no string and a null
// name, while 3 maps back to gamma.
TEST_F(ScriptBridgeTest, IdentifiersArePositionsInTableWithOneReservedName) {
  EXPECT_THAT(Act("intern=alpha\nintern=swhxCall\nintern=beta\nintern=alpha\nintern=gamma\nintern=swhxCall"),
              ElementsAre("intern alpha -> 1 string=1 name=alpha",
                          "intern swhxCall -> 267303884 string=1 name=swhxCall",
                          "intern beta -> 2 string=1 name=beta", "intern alpha -> 1 string=1 name=alpha",
                          "intern gamma -> 3 string=1 name=gamma",
                          "intern swhxCall -> 267303884 string=1 name=swhxCall"));
  EXPECT_THAT(Act("identifier=0\nidentifier=4\nidentifier=3"),
              ElementsAre("identifier 0 string=0 name=(null)", "identifier 4 string=0 name=(null)",
                          "identifier 3 string=1 name=gamma"));
}

// Each call's result starts as "int 77", so "int 77" in an answer means the host left the result
// untouched. __flash__request takes one or three strings, and _DoFSCommand takes exactly two. The
// top object answers toString with a 35-byte string and accepts any other identifier, even the raw
// 999. The window object and a null object refuse toString.
TEST_F(ScriptBridgeTest, InvokeAnswersThePageModel) {
  const std::pair<std::string, std::string> cases[] = {
      {"none:__flash__request:s", "true int 77"},
      {"none:__flash__request:s,s,s", "true int 77"},
      {"none:__flash__request:s,s", "false int 77"},
      {"none:__flash__request:i", "false int 77"},
      {"none:_DoFSCommand:s,s", "true int 77"},
      {"none:_DoFSCommand:s,i", "false int 77"},
      {"top:toString", "true string 'chrome://global/content/console.xul' len=35"},
      {"top:reload", "true int 77"},
      {"top:#999", "true int 77"},
      {"window:toString", "false int 77"},
      {"none:toString", "false int 77"},
      {"none:#999", "false int 77"},
      {"window:__flash_getTopLocation", "true object refs=2"},
  };
  for (const auto& [call, answer] : cases) {
    std::vector<std::string> log = Act("invoke=" + call);
    // ASSERT rather than EXPECT, so log[0] is never read from an empty record.
    ASSERT_FALSE(log.empty()) << call;
    EXPECT_EQ(log[0], "invoke " + call + " -> " + answer);
  }
  // Fetching a location adds a reference the movie gives back; the host's own stays.
  EXPECT_THAT(Act("invoke=none:__flash_getWindowLocation\ninvoke=window:toString"),
              ElementsAre("invoke none:__flash_getWindowLocation -> true object refs=2",
                          "invoke window:toString -> false int 77", "page object refs=2"));
  // Both page objects answer 0 when asked for href, through the host's getproperty and through
  // their own class's getProperty alike.
  EXPECT_THAT(Act("property=window\nproperty=top"),
              ElementsAre("property window -> 0 class 0", "property top -> 0 class 0"));
}

// An external call is accepted only as one double-quoted argument with known escapes, and it
// answers an empty string. A temp variable answers its decoded value: "a\tb" becomes three
// characters, with the tab logged as \x09. A space before the semicolon, a missing closing quote
// or an unknown escape makes the call fail. Any other script, even an empty one, answers true
// void.
TEST_F(ScriptBridgeTest, EvaluateAnswersExternalCallsAndTempVariables) {
  const std::pair<std::string, std::string> cases[] = {
      {R"(try { __flash__toXML(f("a\"b")) ; } catch (e) { "<undefined/>"; })", "true string '' len=0"},
      {R"(try { __flash__toXML(f("a","b")) ; })", "false int 77"},
      {R"(try { __flash__toXML(f('a')) ; })", "false int 77"},
      {R"(try { __flash__toXML(f("a\qb")) ; })", "false int 77"},
      {R"(try { __flash__toXML(f("open)", "false int 77"},
      {R"(try { __flash__toXML(nothing)", "false int 77"},
      {R"(var __flash_temp = "a\tb";)", "true string 'a\\x09b' len=3"},
      {R"(var __flash_temp = "q\"\\\n\r";)", "true string 'q\"\\x5C\\x0A\\x0D' len=5"},
      {R"(var __flash_temp = "";)", "true string '' len=0"},
      {R"(var __flash_temp = "a\\";)", "true string 'a\\x5C' len=2"},
      {R"(var __flash_temp = "ab" ;)", "false int 77"},
      {R"(var __flash_temp = "ab)", "false int 77"},
      {R"(var __flash_temp = "a\x";)", "false int 77"},
      {"alert(1)", "true void"},
      {"", "true void"},
  };
  for (const auto& [script, answer] : cases) {
    std::vector<std::string> log = Act("eval=" + script);
    // Each evaluate leaves exactly one record line.
    ASSERT_EQ(log.size(), 1u) << script;
    // Only the answer is compared, because the line starts with the escaped script.
    EXPECT_TRUE(log[0].ends_with(" -> " + answer)) << log[0];
  }
}

// The own class's allocate and deallocate are used for its object. The plain class, which has no
// allocate, still gets an object of that class, and its invalidate runs on the last release. A
// null class yields no object at all.
TEST_F(ScriptBridgeTest, ObjectsLiveByTheirClass) {
  EXPECT_THAT(Act("object=own\nobject=plain\nobject=none"),
              ElementsAre("class allocate", "object own refs=2 class=1", "object own refs=1",
                          "class deallocate", "object plain refs=2 class=1", "object plain refs=1",
                          "class invalidate", "object none -> null"));
}

// Every getvalue answers 0, even for the unknown 999. The 0xAA prefill shows how many of the eight
// bytes the host wrote: all eight for 3, one for 14, four for 13 and for 999.
TEST_F(ScriptBridgeTest, BrowserAnswersAreFixed) {
  EXPECT_THAT(Act("getvalue=3\ngetvalue=13\ngetvalue=14\ngetvalue=15\ngetvalue=16\ngetvalue=4\ngetvalue=999"),
              ElementsAreArray({"getvalue 3 -> 0 0100000000000000", "getvalue 13 -> 0 02000000AAAAAAAA",
                                "getvalue 14 -> 0 01AAAAAAAAAAAAAA", "getvalue 15 -> 0 0000000000000000",
                                "getvalue 16 -> 0 0000000000000000", "getvalue 4 -> 0 00AAAAAAAAAAAAAA",
                                "getvalue 999 -> 0 00000000AAAAAAAA"}));
  // The user agent is kUserAgent, and geturl answers 0.
  EXPECT_THAT(Act("agent=\ngeturl=http://elsewhere/"),
              ElementsAre("agent " + std::string(kUserAgent), "geturl -> 0"));
  EXPECT_THAT(PumpAll(), ElementsAre());  // NPN_GetURL fetches nothing
}

}  // namespace
}  // namespace lumiread
