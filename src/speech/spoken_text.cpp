#include "speech/spoken_text.h"

#include <algorithm>

namespace lumiread {
namespace {

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Whether a cut before text[at] would split a surrogate pair.
bool SplitsPair(std::u16string_view text, size_t at) {
  return at > 0 && at < text.size() && IsHighSurrogate(text[at - 1]) && IsLowSurrogate(text[at]);
}

bool IsLineBreak(char16_t c) { return c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029; }

bool IsBlank(char16_t c) {
  return c <= 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200B) || c == 0x2028 ||
         c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool IsTerminator(char16_t c) { return c == u'.' || c == u'!' || c == u'?' || c == 0x2026; }

bool IsCloser(char16_t c) {
  return c == u'"' || c == u'\'' || c == u')' || c == u']' || c == u'}' || c == 0xBB || c == 0x201C ||
         c == 0x201D || c == 0x2019;
}

// Latin, Cyrillic (Russian, Ukrainian, Belarusian) and Latin-1 lower-case letters: a sentence
// goes on after an abbreviation's full stop when one of them follows.
bool IsLowerLetter(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= 0x430 && c <= 0x45F) || c == 0x491 ||
         (c >= 0xDF && c <= 0xFF && c != 0xF7);
}

// Where the sentence starting at begin ends (exclusive, trailing blanks not counted) when a
// terminator or a line break ends it within the length limit; text.size() + 1 when none does.
size_t FindSentenceEnd(std::u16string_view text, size_t begin, size_t limit) {
  for (size_t at = begin; at < limit; ++at) {
    const char16_t c = text[at];
    if (IsLineBreak(c)) return at;
    if (!IsTerminator(c)) continue;
    size_t end = at + 1;
    while (end < limit && IsTerminator(text[end])) ++end;
    while (end < limit && IsCloser(text[end])) ++end;
    if (end == text.size()) return end;
    if (!IsBlank(text[end])) {
      at = end - 1;
      continue;
    }
    size_t next = end;
    while (next < text.size() && IsBlank(text[next]) && !IsLineBreak(text[next])) ++next;
    if (next < text.size() && IsLowerLetter(text[next])) {
      at = next - 1;
      continue;
    }
    return end;
  }
  return text.size() + 1;
}

// Where a sentence with no end within the limit is cut: after the last blank in the second half
// of the allowed length, else at the limit itself.
size_t CutLongSentence(std::u16string_view text, size_t begin, size_t limit) {
  for (size_t at = limit; at > begin + kMaxSentenceLength / 2; --at) {
    if (IsBlank(text[at - 1])) return at - 1;
  }
  return SplitsPair(text, limit) ? limit - 1 : limit;
}

}  // namespace

std::u16string_view SpokenPart(std::u16string_view text) {
  if (text.size() <= kMaxSpokenText) return text;
  return text.substr(0, SplitsPair(text, kMaxSpokenText) ? kMaxSpokenText - 1 : kMaxSpokenText);
}

TextRange FindSentence(std::u16string_view text, size_t from) {
  size_t begin = std::min(from, text.size());
  // From inside a surrogate pair: the sentence starts after the pair.
  if (SplitsPair(text, begin)) ++begin;
  while (begin < text.size() && IsBlank(text[begin])) ++begin;
  if (begin == text.size()) return {text.size(), 0};
  const size_t limit = std::min(text.size(), begin + kMaxSentenceLength);
  size_t end = FindSentenceEnd(text, begin, limit);
  if (end > text.size()) end = limit == text.size() ? limit : CutLongSentence(text, begin, limit);
  // text[begin] is no blank, so the sentence keeps at least that.
  while (IsBlank(text[end - 1])) --end;
  return {begin, end - begin};
}

SynthesisText PrepareSynthesisText(std::u16string_view sentence) {
  SynthesisText out;
  out.chars.reserve(sentence.size());
  out.offsets.reserve(sentence.size() + 1);
  for (size_t at = 0; at < sentence.size();) {
    out.offsets.push_back(static_cast<uint32_t>(at));
    char32_t c = sentence[at];
    size_t units = 1;
    if (IsHighSurrogate(sentence[at]) && at + 1 < sentence.size() && IsLowSurrogate(sentence[at + 1])) {
      c = 0x10000 + ((c - 0xD800) << 10) + (sentence[at + 1] - 0xDC00);
      units = 2;
    }
    const bool speakable = !(c >= 0xD800 && c <= 0xDFFF) && c >= 0x20 && !(c >= 0x7F && c <= 0x9F) &&
                           !(c >= 0xFDD0 && c <= 0xFDEF) && (c & 0xFFFE) != 0xFFFE;
    out.chars.push_back(speakable ? static_cast<wchar_t>(c) : L' ');
    at += units;
  }
  out.offsets.push_back(static_cast<uint32_t>(sentence.size()));
  return out;
}

TextRange MapSynthesisWord(const SynthesisText& text, int position, int length) {
  const size_t count = text.chars.size();
  const size_t first = position > 1 ? std::min(static_cast<size_t>(position) - 1, count) : 0;
  const size_t last = length > 0 ? first + std::min(static_cast<size_t>(length), count - first) : first;
  return {text.offsets[first], text.offsets[last] - text.offsets[first]};
}

}  // namespace lumiread
