/*
 * Converts text between UTF-16, windows-1251 and UTF-8, and to and from UTF-16LE bytes. The
 * windows-1251 side uses one table for bytes 0x80-0xBF in both directions, and computes the
 * Cyrillic block 0xC0-0xFF. UTF-8 decoding replaces each malformed sequence with U+FFFD, and
 * IsUtf8 is built on a decode-and-re-encode round trip. The movie conversion runs in two passes:
 * one with no buffer measures, the other writes.
 */
#include "text/text_codec.h"

#include <array>
#include <cstdint>

namespace lumiread {
namespace {

// Bytes 0x80-0xBF; 0xC0-0xFF are U+0410-U+044F in order.
constexpr std::array<char16_t, 64> kUpperHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98: 0x98 undefined
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
};

constexpr char16_t kReplacement = 0xFFFD;

char16_t Cp1251Unit(uint8_t b) {
  if (b < 0x80) return b;
  // Bytes 0xC0-0xFF run in order from U+0410, so byte 0xC5 gives U+0415.
  if (b >= 0xC0) return static_cast<char16_t>(0x0410 + (b - 0xC0));
  return kUpperHalf[b - 0x80];
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Writes the UTF-8 form of a code point (no surrogates) and returns its length.
size_t EncodeUtf8(char32_t c, char* out) {
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (c >> 18));
  out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}

// The UTF-8 form of one windows-1251 byte as movies get it.
size_t MovieForm(uint8_t b, char* out) {
  char16_t c = Cp1251Unit(b);
  bool cyrillic = c >= 0x0400 && c <= 0x04FF;
  // Cyrillic units and the two bytes 0x85 and 0x96 keep their UTF-8 form; every other byte from
  // the upper half becomes one blank.
  if (b < 0x80 || cyrillic || b == 0x85 || b == 0x96) return EncodeUtf8(c, out);
  out[0] = ' ';
  return 1;
}

}  // namespace

std::u16string Cp1251ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (char b : text) out.push_back(Cp1251Unit(static_cast<uint8_t>(b)));
  return out;
}

std::string Utf16ToCp1251(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    char b = '?';
    if (c < 0x80) {
      b = static_cast<char>(c);
    } else if (c >= 0x0410 && c <= 0x044F) {
      // Inverse of the 0xC0-0xFF arithmetic in Cp1251Unit.
      b = static_cast<char>(0xC0 + (c - 0x0410));
    } else {
      for (size_t i = 0; i < kUpperHalf.size(); ++i) {
        if (kUpperHalf[i] == c) {
          // The table's index i is the byte 0x80 + i; a unit not found leaves '?'.
          b = static_cast<char>(0x80 + i);
          break;
        }
      }
    }
    out.push_back(b);
  }
  return out;
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    uint8_t lead = static_cast<uint8_t>(text[i]);
    if (lead < 0x80) {
      out.push_back(lead);
      ++i;
      continue;
    }
    size_t extra = 0;
    char32_t c = 0;
    char32_t min = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      // C0 and C1 would start only overlong two-byte forms, and leads above F4 only values past
      // U+10FFFF, so they fall to the replacement below.
      extra = 1, c = lead & 0x1F, min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      extra = 2, c = lead & 0x0F, min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      extra = 3, c = lead & 0x07, min = 0x10000;
    }
    ++i;
    if (extra == 0) {  // continuation byte or lead that no valid sequence starts with
      out.push_back(kReplacement);
      continue;
    }
    size_t taken = 0;
    // The loop stops at the first byte that is not a continuation byte without consuming it, so a
    // cut-short sequence gives one U+FFFD and decoding resumes at that byte.
    while (taken < extra && i < text.size() && (static_cast<uint8_t>(text[i]) & 0xC0) == 0x80) {
      c = (c << 6) | (static_cast<uint8_t>(text[i]) & 0x3F);
      ++i;
      ++taken;
    }
    // The min check rejects overlong forms: E0 80 80 yields c = 0, below 0x800.
    if (taken < extra || c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      out.push_back(kReplacement);
    } else if (c >= 0x10000) {
      // U+1F600 becomes 0xF600 here, then 0xD800 + 0x3D = D83D and 0xDC00 + 0x200 = DE00.
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  char buf[4];
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      // Inverse of the split above: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (IsHighSurrogate(text[i]) || IsLowSurrogate(text[i])) {
      c = kReplacement;
    }
    out.append(buf, EncodeUtf8(c, buf));
  }
  return out;
}

// A replaced sequence re-encodes as EF BF BD, which differs from the malformed bytes, so only
// well-formed input compares equal.
bool IsUtf8(std::string_view text) { return Utf16ToUtf8(Utf8ToUtf16(text)) == text; }

std::string EncodeUtf16Le(std::u16string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (char16_t c : text) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
  }
  return out;
}

std::u16string DecodeUtf16Le(const uint8_t* data, size_t size) {
  // size / 2 rounds down, which drops an odd last byte.
  std::u16string out(size / 2, u'\0');
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  return out;
}

size_t Cp1251ToMovieUtf8(std::string_view text, char* out, size_t capacity) {
  // With a buffer but no room even for the terminator, nothing is written.
  if (out != nullptr && capacity == 0) return 0;
  size_t length = 0;
  char form[4];
  for (char b : text) {
    if (b == '\0') break;
    size_t n = MovieForm(static_cast<uint8_t>(b), form);
    if (out != nullptr) {
      // length never exceeds capacity - 1, so the subtraction cannot wrap.
      if (n > capacity - 1 - length) break;  // never a partial character
      for (size_t k = 0; k < n; ++k) out[length + k] = form[k];
    }
    length += n;
  }
  // out[length] lies within capacity because length is at most capacity - 1.
  if (out != nullptr) out[length] = '\0';
  return length;
}

std::string Cp1251ToMovieUtf8(std::string_view text) {
  // The first pass, with no buffer, only measures.
  std::string out(Cp1251ToMovieUtf8(text, nullptr, 0), '\0');
  // The string's own terminator slot takes the zero byte.
  Cp1251ToMovieUtf8(text, out.data(), out.size() + 1);
  return out;
}

}  // namespace lumiread
