// Writes small SWF movies for tests and sample books: a stage with a background colour,
// filled rectangles, buttons, frames and AS2 frame actions (URL requests, variable loads, stop,
// play, simple branches). Uncompressed ("FWS"), version 8 by default, so that action
// strings are UTF-8 and a non-empty string counts as true.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lumiread {

struct SwfRgb {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
};

// The actions of one frame, in order. Strings are pushed as they are given (8-bit).
class SwfActions {
 public:
  // getURL(url, target) with constant strings (ActionGetURL).
  SwfActions& GetUrl(std::string_view url, std::string_view target = "");
  // getURL(<string on the stack>, target): ActionGetURL2 without variables.
  SwfActions& GetUrlFromStack(std::string_view target = "");
  // loadVariables(url, target): the variables of the text file url land in the clip target.
  SwfActions& LoadVariables(std::string_view url, std::string_view target = "_root");
  // Pushes a constant string.
  SwfActions& Push(std::string_view text);
  // Replaces the name on the stack by the variable's value.
  SwfActions& GetVariable();
  // Joins the two strings on top of the stack (the lower one first).
  SwfActions& StringAdd();
  SwfActions& Stop();
  SwfActions& Play();
  // Goes to a frame (0 = the first) and stays there unless Play follows.
  SwfActions& GotoFrame(uint16_t frame);
  // Replaces the two strings on top of the stack by whether they are equal.
  SwfActions& StringEquals();
  // Takes the value on top of the stack: runs then when it is true, otherwise otherwise.
  // False when a branch is too long for a jump (32 KiB).
  bool If(const SwfActions& then, const SwfActions& otherwise);
  // Runs then when the variable name holds a true value, otherwise otherwise.
  SwfActions& IfVariable(std::string_view name, const SwfActions& then, const SwfActions& otherwise);

  const std::string& bytes() const { return bytes_; }

 private:
  SwfActions& Emit(uint8_t code, std::string_view payload = {});

  std::string bytes_;
};

class SwfWriter {
 public:
  // A stage of width x height pixels.
  SwfWriter(uint16_t width, uint16_t height, uint8_t version = 8, uint8_t frames_per_second = 24);

  void SetBackground(SwfRgb colour);
  // Defines a filled rectangle (pixels, from the stage's top left) and places it in the
  // current frame above everything placed before.
  void PlaceRectangle(SwfRgb colour, uint16_t x, uint16_t y, uint16_t width, uint16_t height);
  // Defines a button drawn as a filled rectangle, which is also where it takes clicks, and
  // places it like PlaceRectangle; on_click runs when a click is released over it.
  void PlaceButton(SwfRgb colour, uint16_t x, uint16_t y, uint16_t width, uint16_t height,
                   const SwfActions& on_click);
  // Frame actions of the current frame.
  void DoAction(const SwfActions& actions);
  // Ends the current frame.
  void ShowFrame();

  // The movie file: header, the tags so far and the end tag.
  std::string Finish() const;

  // Adds any tag as it is given (short or long form by its length), for readers' tests.
  void Tag(uint16_t code, std::string_view body);

 private:
  // Defines the rectangle's shape; returns its character id.
  uint16_t DefineRectangle(SwfRgb colour, uint16_t x, uint16_t y, uint16_t width, uint16_t height);
  void Place(uint16_t id);

  uint16_t width_;
  uint16_t height_;
  uint8_t version_;
  uint8_t frames_per_second_;
  uint16_t frame_count_ = 0;
  uint16_t next_id_ = 1;
  uint16_t next_depth_ = 1;
  std::string tags_;
};

// The movie as a compressed one ("CWS"): the same header, the rest compressed by zlib.
// An empty string for what is not a plain movie of at least a header.
std::string CompressMovie(std::string_view movie);

}  // namespace lumiread
