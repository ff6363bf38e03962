// Outside text (a page's, a selection's) taken apart for the synthesizer: cut to what is spoken,
// split into sentences, and each sentence turned into the synthesizer's characters with a way
// back from its character positions to the text's UTF-16 offsets. The text comes from the book,
// so nothing here trusts it: lone surrogates, control characters and markup are plain text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumiread {

// At most this many UTF-16 units of a text are spoken, about an hour of speech: more is not a
// page a child listens to, and the sound of the rest would not fit a WAV file.
inline constexpr size_t kMaxSpokenText = size_t{1} << 16;
// A sentence longer than this is cut at a blank (or, in text without blanks, anywhere between
// characters), so that skipping back and forth stays by steps a listener can follow.
inline constexpr size_t kMaxSentenceLength = 600;

struct TextRange {
  size_t offset = 0;  // in UTF-16 units
  size_t length = 0;

  size_t end() const { return offset + length; }
  bool empty() const { return length == 0; }
  bool operator==(const TextRange&) const = default;
};

// The part of the text that is spoken: all of it, or its first kMaxSpokenText units (one fewer
// where that would split a surrogate pair).
std::u16string_view SpokenPart(std::u16string_view text);

// The sentence that begins at or after from: blanks skipped, then through the first run of
// ".", "!", "?" or "…" (with the closing quotes and brackets after it) that is followed by a
// blank or the end and not by a lower-case letter ("т. е. так" is one sentence), or up to a line
// break, or up to kMaxSentenceLength units. Trailing blanks are not part of it. Empty, at the
// end of the text, when only blanks are left.
TextRange FindSentence(std::u16string_view text, size_t from);

// A sentence as the synthesizer reads it: one wide character per Unicode character, with lone
// surrogates, control characters and non-characters made blanks, so that nothing in the text
// acts as a command.
struct SynthesisText {
  std::wstring chars;
  // offsets[i]: the UTF-16 offset within the sentence where chars[i] begins; one more entry at
  // the end holds the sentence's length.
  std::vector<uint32_t> offsets;
};
SynthesisText PrepareSynthesisText(std::u16string_view sentence);

// The range within the sentence of a word the synthesizer reports at a character position
// (counted from 1) and a length in characters; whatever the numbers, the range lies within the
// sentence and never splits a surrogate pair.
TextRange MapSynthesisWord(const SynthesisText& text, int position, int length);

}  // namespace lumiread
