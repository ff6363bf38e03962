/*
 * Writes and reads the small text file that records how far a journal was shipped.
 * EncodeShippedOffset builds the four lines. ParseShippedOffset takes them apart line by line,
 * decodes the hex target and the two numbers, then encodes the result again and compares it with
 * the input, so any text but that exact spelling is refused. ReadShippedOffset and
 * WriteShippedOffset wrap these around whole-file reading and WriteFileAtomically. The target is
 * kept in hex because ShippingTarget joins its parts with NULs, which would otherwise sit inside a
 * text line.
 */
#include "classroom/shipped_offset.h"

#include <charconv>
#include <cstdio>

#include "folders/whole_file.h"
#include "platform/atomic_file.h"

namespace lumiread {
namespace {

constexpr std::string_view kFirstLine = "lumiread shipped 1\n";
// A target is four short names; anything longer is no file of ours.
constexpr size_t kMaxFile = 16384;

std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) (hex += kDigits[b >> 4]) += kDigits[b & 15];
  return hex;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::optional<std::string> Unhex(std::string_view hex) {
  // An odd length is refused. HexDigit takes only lowercase digits, matching what Hex writes.
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int high = HexDigit(hex[i]);
    const int low = HexDigit(hex[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes += static_cast<char>(high << 4 | low);
  }
  return bytes;
}

// The value of the line "name value\n" at the front of text, which moves past it.
std::optional<std::string_view> TakeLine(std::string_view& text, std::string_view name) {
  const size_t end = text.find('\n');
  if (end == std::string_view::npos) return std::nullopt;
  std::string_view line = text.substr(0, end);
  text.remove_prefix(end + 1);
  // The line is consumed even when its name does not match; the caller then refuses the whole
  // file, since it needs all three values.
  if (!line.starts_with(name) || line.size() <= name.size() || line[name.size()] != ' ') return std::nullopt;
  return line.substr(name.size() + 1);
}

template <typename Number>
std::optional<Number> ReadNumber(std::string_view text, int base) {
  Number value{};
  if (text.empty()) return std::nullopt;
  const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // from_chars must use up the whole text: "12x" stops at 'x' and is refused, and a value too
  // large for Number gives result_out_of_range.
  if (status != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::string ShippedOffsetPath(const std::string& journal_path) { return journal_path + ".shipped"; }

std::string ShippingTarget(std::string_view server, std::string_view machine, std::string_view pupil,
                           std::string_view book) {
  std::string target(server);
  // For example, server "s", machine "m", pupil "p" and book "b" give the six bytes "s", NUL, "m",
  // NUL, "p", NUL, "b", in that order.
  for (std::string_view part : {machine, pupil, book}) (target += '\0') += part;
  return target;
}

std::string EncodeShippedOffset(const ShippedOffset& offset) {
  char check[16];
  // The check is padded to eight lowercase digits: 0xBEEF is written "0000beef". ReadNumber in
  // base 16 would also take "beef" or "BEEF", and that is one reason Parse compares against a
  // fresh encoding.
  std::snprintf(check, sizeof check, "%08x", offset.check);
  return std::string(kFirstLine) + "target " + Hex(offset.target) + "\noffset " +
         std::to_string(offset.offset) + "\ncheck " + check + "\n";
}

std::optional<ShippedOffset> ParseShippedOffset(std::string_view text) {
  // The size is checked before any parsing work is done.
  if (text.size() > kMaxFile || !text.starts_with(kFirstLine)) return std::nullopt;
  std::string_view rest = text.substr(kFirstLine.size());
  const std::optional<std::string_view> target = TakeLine(rest, "target");
  const std::optional<std::string_view> offset = TakeLine(rest, "offset");
  const std::optional<std::string_view> check = TakeLine(rest, "check");
  // The three lines must come in this order: target, offset, check.
  if (!target || !offset || !check) return std::nullopt;
  std::optional<std::string> target_bytes = Unhex(*target);
  const std::optional<uint64_t> offset_value = ReadNumber<uint64_t>(*offset, 10);
  const std::optional<uint32_t> check_value = ReadNumber<uint32_t>(*check, 16);
  if (!target_bytes || !offset_value || !check_value) return std::nullopt;
  ShippedOffset result{std::move(*target_bytes), *offset_value, *check_value};
  // Only what EncodeShippedOffset writes: one spelling of each value and nothing after them.
  if (EncodeShippedOffset(result) != text) return std::nullopt;
  return result;
}

std::optional<ShippedOffset> ReadShippedOffset(const std::string& path) {
  const FileBuffer file = ReadWholeFile(path);
  // A missing or unreadable file gives nullopt, just as a file of the wrong format does.
  if (!file) return std::nullopt;
  return ParseShippedOffset(std::string_view(reinterpret_cast<const char*>(file.data()), file.size()));
}

bool WriteShippedOffset(const std::string& path, const ShippedOffset& offset) {
  const std::string text = EncodeShippedOffset(offset);
  return WriteFileAtomically(path, text.data(), text.size());
}

}  // namespace lumiread
