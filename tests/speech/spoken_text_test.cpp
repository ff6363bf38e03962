// Outside text taken apart for the synthesizer: sentences, the synthesizer's characters and the
// way back to the text's offsets.
#include "speech/spoken_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumiread {
namespace {

std::vector<std::u16string> Sentences(std::u16string_view text) {
  std::vector<std::u16string> out;
  for (TextRange s = FindSentence(text, 0); !s.empty(); s = FindSentence(text, s.end())) {
    out.emplace_back(text.substr(s.offset, s.length));
  }
  return out;
}

TEST(FindSentenceTest, SplitsWhereAReaderPauses) {
  struct Case {
    std::u16string text;
    std::vector<std::u16string> sentences;
  };
  const Case cases[] = {
      {u"Мама мыла раму. Папа читал газету!", {u"Мама мыла раму.", u"Папа читал газету!"}},
      {u"  Что?! Да… Ну и ну  ", {u"Что?!", u"Да…", u"Ну и ну"}},
      // An abbreviation's full stop before a lower-case word, and a number's point, end nothing.
      {u"Купи хлеба и т. д. Потом иди домой.", {u"Купи хлеба и т. д.", u"Потом иди домой."}},
      {u"Пи равно 3.14, а е — 2.71. Да.", {u"Пи равно 3.14, а е — 2.71.", u"Да."}},
      // Closing quotes and brackets stay with their sentence; a line break ends one.
      {u"Он сказал: «Иди.» (Она ушла.) Всё", {u"Он сказал: «Иди.»", u"(Она ушла.)", u"Всё"}},
      {u"Заголовок\nПервая строка\r\n\r\nвторая", {u"Заголовок", u"Первая строка", u"вторая"}},
      {u" \t\u00A0 ", {}},
      {u"", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Sentences(c.text), c.sentences) << ::testing::PrintToString(c.sentences);
}

TEST(FindSentenceTest, CutsLongTextAtBlanksElseAnywhereButInsidePairs) {
  std::u16string words;
  while (words.size() < 2 * kMaxSentenceLength) words += u"слово ";
  for (const std::u16string& s : Sentences(words)) {
    EXPECT_LE(s.size(), kMaxSentenceLength);
    EXPECT_TRUE(s.ends_with(u"слово")) << s.size();
  }

  const std::u16string letters(kMaxSentenceLength * 5 / 2, u'ж');
  const std::vector<std::u16string> pieces = Sentences(letters);
  ASSERT_EQ(pieces.size(), 3U);
  EXPECT_EQ(pieces[0].size(), kMaxSentenceLength);
  EXPECT_EQ(pieces[2].size(), kMaxSentenceLength / 2);

  // A pair across the limit goes whole to the next piece.
  const std::u16string pair = std::u16string(kMaxSentenceLength - 1, u'ж') + u"😀" + u"ж";
  const std::vector<std::u16string> split = Sentences(pair);
  ASSERT_EQ(split.size(), 2U);
  EXPECT_EQ(split[0].size(), kMaxSentenceLength - 1);
  EXPECT_EQ(split[1], u"😀ж");
  // Starting inside a pair starts after it.
  EXPECT_EQ(FindSentence(u"😀 да", 1), (TextRange{3, 2}));
}

TEST(SpokenPartTest, KeepsTheFirstUnitsWithoutSplittingAPair) {
  const std::u16string long_text(kMaxSpokenText + 10, u'а');
  EXPECT_EQ(SpokenPart(long_text).size(), kMaxSpokenText);
  std::u16string paired(kMaxSpokenText - 1, u'а');
  paired += u"😀😀";
  EXPECT_EQ(SpokenPart(paired).size(), kMaxSpokenText - 1);
  EXPECT_EQ(SpokenPart(u"коротко"), u"коротко");
}

TEST(PrepareSynthesisTextTest, OneCharacterPerCodePointWithCommandsBlanked) {
  const std::u16string text = std::u16string(u"a\u0001b\0c", 5) + u"\xD800" + u"😀" + u"\uFFFE\u0085\xDC00я";
  const SynthesisText prepared = PrepareSynthesisText(text);
  EXPECT_EQ(prepared.chars, (std::wstring{L'a', L' ', L'b', L' ', L'c', L' ', wchar_t{0x1F600}, L' ', L' ',
                                          L' ', wchar_t{0x44F}}));
  EXPECT_EQ(prepared.offsets, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12}));
}

TEST(MapSynthesisWordTest, StaysInsideTheSentenceWhateverTheSynthesizerSays) {
  const SynthesisText text = PrepareSynthesisText(u"😀 мама");
  struct Case {
    int position;
    int length;
    TextRange range;
  };
  const Case cases[] = {
      {3, 4, {3, 4}},   // "мама"
      {1, 1, {0, 2}},   // the pair, whole
      {0, 2, {0, 3}},   // positions count from 1; below is the start
      {-5, 1, {0, 2}},  //
      {6, 9, {6, 1}},   // a length past the end stops there
      {99, 3, {7, 0}},  // past the end: empty at the end
      {4, -1, {4, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MapSynthesisWord(text, c.position, c.length), c.range) << c.position << " " << c.length;
  }
}

}  // namespace
}  // namespace lumiread
