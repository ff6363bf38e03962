#include "swf_writer.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cstdlib>

namespace lumiread {
namespace {

constexpr int kTwipsPerPixel = 20;

void PutU16(std::string& out, uint16_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>(value >> 8);
}

void PutU32(std::string& out, uint32_t value) {
  PutU16(out, static_cast<uint16_t>(value & 0xFFFF));
  PutU16(out, static_cast<uint16_t>(value >> 16));
}

void PutString(std::string& out, std::string_view text) {
  out += text;
  out += '\0';
}

// SWF bit fields: most significant bit first, padded to a whole byte at the end.
class BitWriter {
 public:
  void Put(uint32_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
      current_ = static_cast<uint8_t>(current_ << 1 | ((value >> i) & 1));
      if (++used_ == 8) Flush();
    }
  }
  void PutSigned(int32_t value, int bits) { Put(static_cast<uint32_t>(value), bits); }
  std::string Finish() {
    if (used_ != 0) {
      current_ = static_cast<uint8_t>(current_ << (8 - used_));
      Flush();
    }
    return std::move(out_);
  }

 private:
  void Flush() {
    out_ += static_cast<char>(current_);
    current_ = 0;
    used_ = 0;
  }
  std::string out_;
  uint8_t current_ = 0;
  int used_ = 0;
};

// Bits a signed field needs to hold value.
int SignedBits(int32_t value) {
  const uint32_t magnitude = static_cast<uint32_t>(value < 0 ? ~value : value);
  return std::bit_width(magnitude) + 1;
}

void PutRect(BitWriter& bits, int32_t x_min, int32_t x_max, int32_t y_min, int32_t y_max) {
  int size = 1;
  for (int32_t v : {x_min, x_max, y_min, y_max}) size = std::max(size, SignedBits(v));
  bits.Put(static_cast<uint32_t>(size), 5);
  for (int32_t v : {x_min, x_max, y_min, y_max}) bits.PutSigned(v, size);
}

std::string Rect(int32_t x_min, int32_t x_max, int32_t y_min, int32_t y_max) {
  BitWriter bits;
  PutRect(bits, x_min, x_max, y_min, y_max);
  return bits.Finish();
}

}  // namespace

SwfActions& SwfActions::Emit(uint8_t code, std::string_view payload) {
  bytes_ += static_cast<char>(code);
  // Codes from 0x80 carry a length.
  if (code >= 0x80) {
    PutU16(bytes_, static_cast<uint16_t>(payload.size()));
    bytes_ += payload;
  }
  return *this;
}

SwfActions& SwfActions::GetUrl(std::string_view url, std::string_view target) {
  std::string payload;
  PutString(payload, url);
  PutString(payload, target);
  return Emit(0x83, payload);
}

SwfActions& SwfActions::GetUrlFromStack(std::string_view target) {
  Push(target);
  return Emit(0x9A, std::string(1, '\0'));
}

SwfActions& SwfActions::LoadVariables(std::string_view url, std::string_view target) {
  Push(url);
  Push(target);
  // Load variables (0x80) into a clip path (0x40), sending none (method 0): the flags as
  // players read them, whatever the order the format's bit fields suggest.
  return Emit(0x9A, std::string(1, '\xC0'));
}

SwfActions& SwfActions::Push(std::string_view text) {
  std::string payload(1, '\0');  // type 0: string
  PutString(payload, text);
  return Emit(0x96, payload);
}

SwfActions& SwfActions::GetVariable() { return Emit(0x1C); }
SwfActions& SwfActions::StringAdd() { return Emit(0x21); }
SwfActions& SwfActions::Stop() { return Emit(0x07); }
SwfActions& SwfActions::Play() { return Emit(0x06); }

SwfActions& SwfActions::GotoFrame(uint16_t frame) {
  std::string payload;
  PutU16(payload, frame);
  return Emit(0x81, payload);
}

SwfActions& SwfActions::StringEquals() { return Emit(0x13); }

bool SwfActions::If(const SwfActions& then, const SwfActions& otherwise) {
  constexpr size_t kJumpSize = 5;      // code, length, offset
  constexpr size_t kMaxJump = 0x7FFF;  // offsets are signed
  if (otherwise.bytes().size() + kJumpSize > kMaxJump || then.bytes().size() > kMaxJump) return false;
  // ActionIf branches when true: over the otherwise part and its closing jump.
  std::string offset;
  PutU16(offset, static_cast<uint16_t>(otherwise.bytes().size() + kJumpSize));
  Emit(0x9D, offset);
  bytes_ += otherwise.bytes();
  offset.clear();
  PutU16(offset, static_cast<uint16_t>(then.bytes().size()));
  Emit(0x99, offset);
  bytes_ += then.bytes();
  return true;
}

SwfActions& SwfActions::IfVariable(std::string_view name, const SwfActions& then,
                                   const SwfActions& otherwise) {
  Push(name);
  GetVariable();
  If(then, otherwise);
  return *this;
}

SwfWriter::SwfWriter(uint16_t width, uint16_t height, uint8_t version, uint8_t frames_per_second)
    : width_(width), height_(height), version_(version), frames_per_second_(frames_per_second) {}

void SwfWriter::Tag(uint16_t code, std::string_view body) {
  // Short tags hold their length in the code word; 0x3F announces a 32-bit length.
  if (body.size() < 0x3F) {
    PutU16(tags_, static_cast<uint16_t>(code << 6 | body.size()));
  } else {
    PutU16(tags_, static_cast<uint16_t>(code << 6 | 0x3F));
    PutU32(tags_, static_cast<uint32_t>(body.size()));
  }
  tags_ += body;
}

void SwfWriter::SetBackground(SwfRgb colour) {
  Tag(9, std::string{static_cast<char>(colour.red), static_cast<char>(colour.green),
                     static_cast<char>(colour.blue)});
}

uint16_t SwfWriter::DefineRectangle(SwfRgb colour, uint16_t x, uint16_t y, uint16_t width, uint16_t height) {
  const int32_t left = x * kTwipsPerPixel;
  const int32_t top = y * kTwipsPerPixel;
  const int32_t w = width * kTwipsPerPixel;
  const int32_t h = height * kTwipsPerPixel;
  const uint16_t id = next_id_++;

  std::string shape;
  PutU16(shape, id);
  shape += Rect(left, left + w, top, top + h);
  // One solid fill style, no line styles.
  shape += '\x01';
  shape += '\x00';
  shape += {static_cast<char>(colour.red), static_cast<char>(colour.green), static_cast<char>(colour.blue)};
  shape += '\x00';
  BitWriter bits;
  bits.Put(1, 4);  // fill index bits
  bits.Put(0, 4);  // line index bits
  // Style change: move to the top left corner and take fill style 1.
  const int move_bits = std::max(SignedBits(left), SignedBits(top));
  bits.Put(0b000101, 6);
  bits.Put(static_cast<uint32_t>(move_bits), 5);
  bits.PutSigned(left, move_bits);
  bits.PutSigned(top, move_bits);
  bits.Put(1, 1);
  // Four straight edges round the rectangle, each horizontal or vertical.
  const auto edge = [&bits](bool vertical, int32_t delta) {
    const int size = std::max(2, SignedBits(delta));
    bits.Put(0b11, 2);
    bits.Put(static_cast<uint32_t>(size - 2), 4);
    bits.Put(0, 1);  // not a general line
    bits.Put(vertical ? 1 : 0, 1);
    bits.PutSigned(delta, size);
  };
  edge(false, w);
  edge(true, h);
  edge(false, -w);
  edge(true, -h);
  bits.Put(0, 6);  // end of shape
  shape += bits.Finish();
  Tag(2, shape);
  return id;
}

void SwfWriter::Place(uint16_t id) {
  std::string place;
  place += '\x06';  // has character, has matrix
  PutU16(place, next_depth_++);
  PutU16(place, id);
  place += '\x00';  // identity matrix
  Tag(26, place);
}

void SwfWriter::PlaceRectangle(SwfRgb colour, uint16_t x, uint16_t y, uint16_t width, uint16_t height) {
  Place(DefineRectangle(colour, x, y, width, height));
}

void SwfWriter::PlaceButton(SwfRgb colour, uint16_t x, uint16_t y, uint16_t width, uint16_t height,
                            const SwfActions& on_click) {
  const uint16_t shape = DefineRectangle(colour, x, y, width, height);
  const uint16_t id = next_id_++;
  std::string button;
  PutU16(button, id);
  // One record: the shape in all four states (hit test, down, over, up), depth 1, identity matrix.
  button += '\x0F';
  PutU16(button, shape);
  PutU16(button, 1);
  button += '\x00';
  button += '\x00';  // end of records
  // DefineButton runs its actions when a click is released over the button.
  button += on_click.bytes();
  button += '\x00';
  Tag(7, button);
  Place(id);
}

void SwfWriter::DoAction(const SwfActions& actions) { Tag(12, actions.bytes() + '\0'); }

void SwfWriter::ShowFrame() {
  Tag(1, {});
  ++frame_count_;
}

std::string SwfWriter::Finish() const {
  std::string body = Rect(0, width_ * kTwipsPerPixel, 0, height_ * kTwipsPerPixel);
  body += '\0';  // frame rate, 8.8 fixed point
  body += static_cast<char>(frames_per_second_);
  PutU16(body, frame_count_);
  body += tags_;
  PutU16(body, 0);  // end tag

  std::string movie = "FWS";
  movie += static_cast<char>(version_);
  PutU32(movie, static_cast<uint32_t>(8 + body.size()));
  return movie + body;
}

std::string CompressMovie(std::string_view movie) {
  if (movie.size() < 8 || movie.substr(0, 3) != "FWS") return {};
  const std::string_view body = movie.substr(8);
  uLongf size = compressBound(static_cast<uLong>(body.size()));
  std::string compressed(size, '\0');
  if (compress(reinterpret_cast<Bytef*>(compressed.data()), &size,
               reinterpret_cast<const Bytef*>(body.data()), static_cast<uLong>(body.size())) != Z_OK) {
    return {};
  }
  compressed.resize(size);
  return "CWS" + std::string(movie.substr(3, 5)) + compressed;
}

}  // namespace lumiread
