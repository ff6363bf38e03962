// Outside text taken apart for the synthesizer: a page's or a selection's text comes from the
// book. The same bytes are read as UTF-8 and as UTF-16 (lone surrogates and all); whatever they
// hold, the sentences follow one another inside the spoken part, each of whole characters and
// within the length limit, and the synthesizer's positions, however wrong, map inside them.
#include "speech/spoken_text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "text/text_codec.h"

namespace {

using lumiread::TextRange;

bool SplitsPair(std::u16string_view text, size_t at) {
  return at > 0 && at < text.size() && text[at - 1] >= 0xD800 && text[at - 1] <= 0xDBFF &&
         text[at] >= 0xDC00 && text[at] <= 0xDFFF;
}

void Check(std::u16string_view whole, const uint8_t* data, size_t size) {
  const std::u16string_view text = lumiread::SpokenPart(whole);
  if (text.size() > lumiread::kMaxSpokenText || whole.substr(0, text.size()) != text) std::abort();
  size_t previous_end = 0;
  size_t step = 0;
  for (TextRange s = lumiread::FindSentence(text, 0); !s.empty(); s = lumiread::FindSentence(text, s.end())) {
    if (s.offset < previous_end || s.end() > text.size() || s.length > lumiread::kMaxSentenceLength)
      std::abort();
    if (SplitsPair(text, s.offset) || SplitsPair(text, s.end()) || text[s.offset] == u' ') std::abort();
    previous_end = s.end();
    const std::u16string_view sentence = text.substr(s.offset, s.length);
    const lumiread::SynthesisText prepared = lumiread::PrepareSynthesisText(sentence);
    if (prepared.offsets.size() != prepared.chars.size() + 1 || prepared.offsets.back() != sentence.size())
      std::abort();
    for (size_t i = 0; i < prepared.chars.size(); ++i) {
      const wchar_t c = prepared.chars[i];
      if (c < 0x20 || (c >= 0xD800 && c <= 0xDFFF) || prepared.offsets[i] >= prepared.offsets[i + 1])
        std::abort();
    }
    // Positions and lengths as the synthesizer might report them, taken from the bytes.
    const int position = size > step ? static_cast<int8_t>(data[step]) : 1;
    const int length = size > step + 1 ? static_cast<int8_t>(data[step + 1]) : 1;
    step += 2;
    const TextRange word = lumiread::MapSynthesisWord(prepared, position, length);
    if (word.end() > sentence.size() || SplitsPair(sentence, word.offset) ||
        SplitsPair(sentence, word.end())) {
      std::abort();
    }
  }
  // From anywhere, the sentence found lies inside the text and moves on.
  const size_t from = size >= 2 ? (size_t{data[0]} << 8 | data[1]) % (text.size() + 2) : 0;
  const TextRange any = lumiread::FindSentence(text, from);
  if (any.end() > text.size() || (!any.empty() && any.offset < from)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  Check(lumiread::Utf8ToUtf16(bytes), data, size);
  Check(lumiread::DecodeUtf16Le(data, size), data, size);
  return 0;
}
