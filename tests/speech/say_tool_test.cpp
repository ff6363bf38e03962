// lumiread-book say run as a program on small books: the page's visible text spoken in the
// book's language, the same sound espeak-ng's own program makes, and the tool's failures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "search/search_book.h"
#include "support/run_command.h"
#include "support/temp_folder.h"
#include "text/text_codec.h"

namespace lumiread {
namespace {

using nlohmann::json;

// Runs the built lumiread-book binary with LUMIREAD_HOME set to a folder inside dir and stderr
// thrown away, so a test sees only the exit status and stdout.
testing::CommandResult Say(const testing::TempFolder& dir, const std::string& arguments) {
  return testing::RunCommand("LUMIREAD_HOME='" + (dir / "home") + "' '" + LUMIREAD_BIN_DIR +
                             "/lumiread-book' say " + arguments + " 2>/dev/null");
}

// Wraps body in a whole page with a title and a script, encoded as CP1251; the expected texts
// below hold neither, so only the body's visible text is spoken.
std::string Page(std::u16string_view body) {
  return Utf16ToCp1251(u"<html><head><title>Заголовок</title></head><body>" + std::u16string(body) +
                       u"<script>alert('нет')</script></body></html>");
}

// The page's text, its words in order inside the sound, and the sound itself: espeak-ng's own
// program speaking the same sentence makes the same samples, which Python's wave module reads
// from both files.
TEST(SayToolTest, SpeaksThePageAsEspeakNgsOwnProgramDoes) {
  if (::access("/usr/bin/python3", X_OK) != 0 || ::access("/usr/bin/espeak-ng", X_OK) != 0) {
    GTEST_SKIP() << "no /usr/bin/python3 or /usr/bin/espeak-ng";
  }
  struct Case {
    std::u16string info;
    std::u16string body;
    const char* voice;
    const char* text;
    std::vector<std::string> words;
  };
  // The first book has no language line and is spoken with "ru"; "language=ua" picks "uk". Tags
  // and &nbsp; become single spaces, and the two divs are joined by one space.
  const Case cases[] = {
      {u"disktitle=Say\r\n",
       u"<p>Мама <b>мыла</b>&nbsp;раму.</p>",
       "ru",
       "Мама мыла раму.",
       {"Мама", "мыла", "раму"}},
      {u"disktitle=Say\r\nlanguage=ua\r\n",
       u"<div>Добрий</div><div>день!</div>",
       "uk",
       "Добрий день!",
       {"Добрий", "день"}},
  };
  testing::TempFolder dir;
  const std::string script = dir / "compare.py";
  // Reads the tool's file as 4-byte stereo frames, splits each into its left and right 2-byte
  // samples, and prints "same" only if both channels match each other and the reference file's
  // samples.
  std::ofstream(script) << R"(import sys, wave
ours, theirs = wave.open(sys.argv[1], "rb"), wave.open(sys.argv[2], "rb")
frames = ours.readframes(ours.getnframes())
left = b"".join(frames[i:i + 2] for i in range(0, len(frames), 4))
right = b"".join(frames[i + 2:i + 4] for i in range(0, len(frames), 4))
print(ours.getnchannels(), ours.getframerate(), ours.getnframes(),
      "same" if left == right == theirs.readframes(theirs.getnframes()) else "differ")
)";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_TRUE(search_test::WritePagesBook(dir / "book.vfs", {{u"Страница", Page(c.body)}}, c.info));
    const std::string wav = dir / "say.wav";
    const testing::CommandResult said =
        Say(dir, "'" + (dir / "book.vfs") + "' /Страница --json --wav '" + wav + "'");
    ASSERT_EQ(said.status, 0);
    const json out = json::parse(said.out);
    EXPECT_EQ(out["voice"], c.voice);
    EXPECT_EQ(out["rate"], 22050);
    EXPECT_EQ(out["text"], c.text);
    ASSERT_EQ(out["sentences"].size(), 1U);
    const json& sentence = out["sentences"][0];
    EXPECT_EQ(sentence["text"], c.text);
    // The only sentence starts the sound, so its first sample is 0.
    EXPECT_EQ(sentence["sample"], 0);
    std::vector<std::string> words;
    // Starting at -1 lets the first word begin at sample 0; each later word must start after the
    // one before and before the total sample count.
    int64_t previous = -1;
    for (const json& word : sentence["words"]) {
      words.push_back(word["text"]);
      EXPECT_GT(word["sample"].get<int64_t>(), previous);
      EXPECT_LT(word["sample"].get<int64_t>(), out["samples"].get<int64_t>());
      previous = word["sample"];
    }
    EXPECT_EQ(words, c.words);

    const std::string reference = dir / "reference.wav";
    // The reference is spoken at speed 140 and pitch 50, so a "same" verdict means the tool spoke
    // with these same settings.
    ASSERT_EQ(testing::RunCommand(std::string("/usr/bin/espeak-ng -v ") + c.voice + " -s 140 -p 50 -w '" +
                                  reference + "' '" + c.text + "'")
                  .status,
              0);
    const testing::CommandResult python =
        testing::RunCommand("/usr/bin/python3 '" + script + "' '" + wav + "' '" + reference + "'");
    ASSERT_EQ(python.status, 0);
    std::istringstream read(python.out);
    int channels = 0, rate = 0;
    int64_t frames = 0;
    std::string verdict;
    read >> channels >> rate >> frames >> verdict;
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(rate, 22050);
    // The frame count Python reads must equal the "samples" figure the tool printed.
    EXPECT_EQ(frames, out["samples"].get<int64_t>());
    EXPECT_EQ(verdict, "same");
  }
}

TEST(SayToolTest, PrintsLinesAndFailsWithItsOwnStatus) {
  testing::TempFolder dir;
  const std::string book = "'" + (dir / "book.vfs") + "'";
  ASSERT_TRUE(search_test::WritePagesBook(
      dir / "book.vfs", {{u"Текст", Page(u"Раз, два. Три!")}, {u"Пусто", Page(u"&nbsp;")}}));
  const testing::CommandResult said = Say(dir, book + " /Текст");
  ASSERT_EQ(said.status, 0);
  std::istringstream lines(said.out);
  std::vector<std::string> kinds;
  // A line's kind is its text up to the first tab.
  for (std::string line; std::getline(lines, line);) kinds.push_back(line.substr(0, line.find('\t')));
  EXPECT_EQ(kinds, (std::vector<std::string>{"voice", "rate", "text", "sentence", "word", "word", "sentence",
                                             "word", "samples"}));
  // "Раз, два." is 9 characters long and starts the text, so this line reads sample 0, offset 0,
  // length 9; "Три!" follows one space later, at offset 10, with length 4.
  EXPECT_NE(said.out.find("\nsentence\t0\t0\t9\tРаз, два.\n"), std::string::npos) << said.out;
  EXPECT_NE(said.out.find("\t10\t4\tТри!\n"), std::string::npos) << said.out;

  // A page of only &nbsp; still prints valid JSON, with empty text and an empty sentence list.
  const json empty = json::parse(Say(dir, book + " /Пусто --json").out);
  EXPECT_EQ(empty["text"], "");
  EXPECT_EQ(empty["sentences"], json::array());

  struct Case {
    std::string arguments;
    int status;
  };
  // A missing page and a missing book both exit with 5, a WAV path in a missing folder exits with
  // 11, and a book with no page argument exits with 1.
  const Case cases[] = {
      {book + " /Нет", 5},
      {book + " /Текст --wav /nonexistent/folder/say.wav", 11},
      {"'" + (dir / "none.vfs") + "' /Текст", 5},
      {book, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(Say(dir, c.arguments).status, c.status) << c.arguments;
}

}  // namespace
}  // namespace lumiread
