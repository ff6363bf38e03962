// Descriptions against the same movie written through the writer's own calls, and the
// mistakes an author makes, each reported with its line.
#include "swf-writer/swf_description.h"

#include <gtest/gtest.h>

#include <string>

#include "swf-writer/swf_writer.h"

namespace lumiread {
namespace {

// The description and the hand-built movie must match byte for byte. The description mixes a
// comment, a blank line, a CRLF ending, indented actions and non-ASCII text, and all of these must
// parse to the same writer calls.
TEST(SwfDescriptionTest, BuildsTheMovieTheWriterWouldWrite) {
  const SwfDescriptionResult built = BuildSwfFromDescription(
      "# a quiz\n"
      "stage 400 300 24\n"
      "background 2050A0\n"
      "\n"
      "rect FFFF00 10 20 30 40\r\n"
      "button FF0000 50 60 70 80\n"
      "  geturl fscmd:StoreInfo=Type=right&Text=два слова\n"
      "  play\n"
      "end\n"
      "actions\n"
      "  loadvariables data.txt\n"
      "  if answer = один два\n"
      "    push a\n"
      "    if ready\n"
      "      stop\n"
      "    end\n"
      "  else\n"
      "    goto 3\n"
      "  end\n"
      "  push fscmd%3A\n"
      "  push v\n"
      "  getvariable\n"
      "  stringadd\n"
      "  geturl-stack\n"
      "end\n"
      "frame\n");
  ASSERT_TRUE(built.ok) << built.message;

  // The stage's "400 300 24" gives the size and frame rate, and the description names no version,
  // so the builder must also write version 8.
  SwfWriter movie(400, 300, 8, 24);
  movie.SetBackground({0x20, 0x50, 0xA0});
  movie.PlaceRectangle({0xFF, 0xFF, 0x00}, 10, 20, 30, 40);
  movie.PlaceButton({0xFF, 0, 0}, 50, 60, 70, 80,
                    SwfActions().GetUrl("fscmd:StoreInfo=Type=right&Text=два слова").Play());
  SwfActions frame;
  // "if answer = один два" expands to pushing the name, reading the variable, pushing the text and
  // comparing, all before the If; the text after "=" keeps its inner space.
  frame.LoadVariables("data.txt").Push("answer").GetVariable().Push("один два").StringEquals();
  SwfActions then;
  // A bare "if ready" with no "else" maps to IfVariable with an empty otherwise branch.
  then.Push("a").IfVariable("ready", SwfActions().Stop(), SwfActions());
  ASSERT_TRUE(frame.If(then, SwfActions().GotoFrame(3)));
  // Push keeps "%3A" exactly as written; nothing is decoded.
  frame.Push("fscmd%3A").Push("v").GetVariable().StringAdd().GetUrlFromStack();
  movie.DoAction(frame);
  movie.ShowFrame();
  EXPECT_EQ(built.movie, movie.Finish());
}

// Line numbers count from 1 and include blank and comment lines. An unclosed block is reported at
// the line that opened it. Numbers must fit the writer's fields, so a frame rate of 256 overflows
// 8 bits and a width of 70000 overflows 16.
TEST(SwfDescriptionTest, ReportsMistakesWithTheirLine) {
  const struct {
    const char* description;
    const char* message;
  } cases[] = {
      {"", "line 1: the first statement must be \"stage\""},
      {"background 000000\nstage 10 10\n", "line 1: the first statement must be \"stage\""},
      {"stage 10\n", "line 1: stage WIDTH HEIGHT [FPS]"},
      {"stage 10 10 256\n", "line 1: stage WIDTH HEIGHT [FPS]"},
      {"stage 70000 10\n", "line 1: stage WIDTH HEIGHT [FPS]"},
      {"stage 10 10\nbackground 12345\n", "line 2: background RRGGBB"},
      {"stage 10 10\nbackground 12345G\n", "line 2: background RRGGBB"},
      {"stage 10 10\n\nrect 000000 1 2 3\n", "line 3: rect RRGGBB X Y WIDTH HEIGHT"},
      {"stage 10 10\nbutton 000000 1 2 3 -4\n", "line 2: button RRGGBB X Y WIDTH HEIGHT"},
      {"stage 10 10\nactions\n  stop\n", "line 2: no \"end\" closes this block"},
      {"stage 10 10\nactions\n  jump 3\nend\n", "line 3: unknown or malformed action \"jump\""},
      {"stage 10 10\nactions\n  goto x\nend\n", "line 3: unknown or malformed action \"goto\""},
      {"stage 10 10\nactions\n  else\nend\n", "line 3: unknown or malformed action \"else\""},
      {"stage 10 10\nactions\nend now\n", "line 3: nothing may follow \"end\""},
      {"stage 10 10\nframes\n", "line 2: unknown statement \"frames\""},
  };
  for (const auto& c : cases) {
    const SwfDescriptionResult result = BuildSwfFromDescription(c.description);
    EXPECT_FALSE(result.ok) << c.description;
    EXPECT_EQ(result.message, c.message) << c.description;
  }
}

TEST(SwfDescriptionTest, RefusesWhatTheFormatCannotHold) {
  std::string deep = "stage 10 10\nactions\n";
  for (int i = 0; i < 100; ++i) deep += "if a\n";
  EXPECT_EQ(BuildSwfFromDescription(deep).message, "line 35: \"if\" blocks nest too deep");

  // A branch longer than a jump reaches.
  std::string longer = "stage 10 10\nactions\nif a\npush " + std::string(40000, 'x') + "\nend\nend\n";
  // The 40000-byte push is longer than a jump's 0x7FFF reach, so If returns false and the error
  // names the "if" line rather than the push.
  EXPECT_EQ(BuildSwfFromDescription(longer).message, "line 3: this \"if\" is too long");
}

}  // namespace
}  // namespace lumiread
