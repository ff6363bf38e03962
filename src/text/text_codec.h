// Conversions between the program's UTF-16 text, windows-1251 (page HTML and text
// exchanged with the plug-in) and UTF-8 (Linux paths and the text handed to movies).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace lumiread {

// windows-1251 to UTF-16, one code unit per byte. The byte 0x98, which the code
// page leaves undefined, maps to U+0098 so that every byte survives a round trip.
std::u16string Cp1251ToUtf16(std::string_view text);

// UTF-16 to windows-1251. Characters the code page cannot hold (including
// surrogates) become '?'.
std::string Utf16ToCp1251(std::u16string_view text);

// UTF-8 to UTF-16. Each malformed sequence (bad lead or continuation byte, overlong
// form, surrogate, beyond U+10FFFF, cut short) becomes one U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);

// UTF-16 to UTF-8. A lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

// Whether the bytes are well-formed UTF-8 (Utf8ToUtf16 replaces nothing in them).
bool IsUtf8(std::string_view text);

// The UTF-16LE bytes of the text (no byte-order mark, no terminator).
std::string EncodeUtf16Le(std::u16string_view text);

// UTF-16LE bytes to text; an odd last byte is ignored.
std::u16string DecodeUtf16Le(const uint8_t* data, size_t size);

// The 8-bit text handed to movies: windows-1251 in, UTF-8 out. Bytes below 0x80 are
// copied, the Cyrillic letters, the en dash and the ellipsis become their UTF-8
// forms, every other byte becomes a blank. The input ends at its first zero byte.
//
// With out == nullptr returns the length of the whole converted text, without a
// terminator (a buffer of that length + 1 holds it). Otherwise writes as many whole
// characters as fit into capacity - 1 bytes (never part of one), then a zero byte,
// and returns the number of bytes written before the zero; capacity 0 writes nothing.
size_t Cp1251ToMovieUtf8(std::string_view text, char* out, size_t capacity);

// The whole converted text as a string.
std::string Cp1251ToMovieUtf8(std::string_view text);

}  // namespace lumiread
