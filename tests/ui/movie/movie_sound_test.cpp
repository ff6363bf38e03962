#include "ui/movie/movie_sound.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "swf-writer/swf_writer.h"

namespace lumiread {
namespace {

std::string U16(uint16_t value) { return {static_cast<char>(value & 0xff), static_cast<char>(value >> 8)}; }

// A movie with a stage, a button that asks for a page and frame actions, plus the given tags.
std::string Movie(const std::vector<std::pair<uint16_t, std::string>>& tags = {}) {
  SwfWriter writer(100, 80);
  writer.SetBackground({10, 20, 30});
  writer.PlaceButton({200, 0, 0}, 5, 5, 20, 20, SwfActions().GetUrl("fscmd:next"));
  SwfActions actions;
  actions.LoadVariables("data.txt").Stop();
  writer.DoAction(actions);
  for (const auto& [code, body] : tags) writer.Tag(code, body);
  writer.ShowFrame();
  return writer.Finish();
}

// A clip (DefineSprite) of one frame holding the given tag.
std::string Clip(uint16_t code, const std::string& body) {
  return U16(7) + U16(1) + U16(static_cast<uint16_t>(code << 6 | body.size())) + body + U16(0);
}

TEST(MovieSoundTest, MoviesWithoutSoundAreSilentPlainOrCompressed) {
  const std::string silent = Movie({{39, Clip(12, "\x07")}, {20, std::string(300, 'x')}});
  EXPECT_FALSE(MayMakeSound(silent));
  EXPECT_FALSE(MayMakeSound(CompressMovie(silent)));
}

TEST(MovieSoundTest, SoundTagsAndActionScript3MaySoundAlsoInsideAClip) {
  const std::string sound(4, '\x01');
  for (const uint16_t code : {14, 15, 17, 18, 19, 45, 89, 72, 82}) {
    SCOPED_TRACE(code);
    EXPECT_TRUE(MayMakeSound(Movie({{code, sound}})));
    EXPECT_TRUE(MayMakeSound(CompressMovie(Movie({{code, sound}}))));
    EXPECT_TRUE(MayMakeSound(Movie({{39, Clip(code, sound)}})));
  }
  // Long-form tag headers are read as well.
  EXPECT_TRUE(MayMakeSound(Movie({{14, std::string(5000, '\x02')}})));
}

TEST(MovieSoundTest, DamagedOrUnreadableMoviesMaySound) {
  const std::string silent = Movie();
  const std::string compressed = CompressMovie(silent);
  std::string corrupt = compressed;
  corrupt[10] = static_cast<char>(corrupt[10] ^ 0x55);
  std::string huge = compressed;
  huge[7] = '\x7f';  // a header that claims 2 GiB
  const std::string cases[] = {
      silent.substr(0, silent.size() - 6),  // a tag cut off
      corrupt,
      huge,
      "ZWS" + silent.substr(3),                                   // LZMA, not read here
      Movie({{39, Clip(39, Clip(12, "\x07"))}}),                  // a clip inside a clip
      Movie({{39, std::string("\x07\x00\x01\x00\x3f\x03", 6)}}),  // a clip's tag past its end
      std::string("FWS\x08\x08\x00\x00\x00", 8),                  // no stage rectangle
  };
  for (const std::string& file : cases) EXPECT_TRUE(MayMakeSound(file)) << testing::PrintToString(file);
}

TEST(MovieSoundTest, PicturesAndTextAreSilentSoundFilesAreNot) {
  EXPECT_FALSE(MayMakeSound(""));
  EXPECT_FALSE(MayMakeSound("\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR"));
  EXPECT_FALSE(MayMakeSound(std::string("\xff\xd8\xff\xe0\x00\x10JFIF", 10)));
  EXPECT_FALSE(MayMakeSound("GIF89a\x01\x00\x01\x00"));
  EXPECT_FALSE(MayMakeSound("&answer=\xcf\xf0\xe8\xe2\xe5\xf2&next=go://2\r\n"));  // windows-1251
  EXPECT_TRUE(MayMakeSound(std::string("ID3\x03\x00\x00\x00\x00\x00\x0a", 10)));
  EXPECT_TRUE(MayMakeSound("\xff\xfb\x90\x64"));  // an MPEG audio frame
  EXPECT_TRUE(MayMakeSound(std::string("FLV\x01\x05\x00\x00\x00\x09", 9)));
  EXPECT_TRUE(MayMakeSound(std::string("RIFF\x24\x08\x00\x00WAVE", 12)));
}

// The colour a movie's stage shows before its first frame is drawn, plain or compressed.
TEST(MovieSoundTest, TheBackgroundOfTheFirstFrame) {
  const std::string movie = Movie();
  EXPECT_EQ(MovieBackground(movie), 0x0A141EU);
  EXPECT_EQ(MovieBackground(CompressMovie(movie)), 0x0A141EU);
  // Set only after the first frame, or not at all: none.
  SwfWriter late(100, 80);
  late.ShowFrame();
  late.SetBackground({1, 2, 3});
  late.ShowFrame();
  EXPECT_EQ(MovieBackground(late.Finish()), std::nullopt);
  for (const std::string& bad : {std::string("FWS"), std::string("not a movie"), movie.substr(0, 12),
                                 std::string("CWS\x08\x10\x00\x00\x00xyz", 11)})
    EXPECT_EQ(MovieBackground(bad), std::nullopt) << bad.size();
}

}  // namespace
}  // namespace lumiread
