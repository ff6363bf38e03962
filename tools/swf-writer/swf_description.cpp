/*
 * Turns a line-based text description into a SWF movie. SplitLines drops blank and '#' lines and
 * splits each remaining line into a keyword and the rest, keeping its source line number. Reader
 * then walks the statements in order and drives SwfWriter; the first statement must be "stage".
 * Button and "actions" blocks go through ReadActions, which recurses through ReadIf for nested
 * if/else, and the shared cursor next_ moves past every line a block consumes. The first error
 * stops the build and is returned as "line N: message".
 */
#include "swf-writer/swf_description.h"

#include <charconv>
#include <optional>
#include <vector>

#include "swf-writer/swf_writer.h"

namespace lumiread {
namespace {

// Nested "if" blocks deeper than this are refused rather than recursed into.
constexpr int kMaxDepth = 32;
constexpr uint16_t kDefaultFramesPerSecond = 12;

// Carriage returns are trimmed along with blanks, so CRLF text reads like LF text. An all-blank
// line gives an empty view.
std::string_view Trim(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// A statement: its keyword and the rest of the line.
struct Line {
  int number = 0;
  std::string_view keyword;
  std::string_view rest;
};

std::vector<Line> SplitLines(std::string_view text) {
  std::vector<Line> lines;
  int number = 0;
  // start <= size lets a last line without a newline be read. After a trailing newline, the final
  // pass sees an empty line and skips it.
  for (size_t start = 0; start <= text.size();) {
    // Every physical line is counted, skipped ones included, so messages point at the real source
    // line. The views point into text and must not outlive it.
    ++number;
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = Trim(text.substr(start, end - start));
    start = end + 1;
    if (line.empty() || line.front() == '#') continue;
    const size_t space = line.find_first_of(" \t");
    lines.push_back({number, line.substr(0, space),
                     space == std::string_view::npos ? std::string_view{} : Trim(line.substr(space))});
  }
  return lines;
}

std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  while (!(text = Trim(text)).empty()) {
    const size_t space = text.find_first_of(" \t");
    words.push_back(text.substr(0, space));
    text = space == std::string_view::npos ? std::string_view{} : text.substr(space);
  }
  return words;
}

// The whole word must parse as a uint16_t: "12px", "-1" and "70000" all give nullopt.
std::optional<uint16_t> Number(std::string_view word) {
  uint16_t value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc() || end != word.data() + word.size()) return std::nullopt;
  return value;
}

std::optional<SwfRgb> Colour(std::string_view word) {
  // Exactly six hex digits with no prefix: "ff8000" becomes 0xFF8000, that is r=255, g=128, b=0.
  if (word.size() != 6) return std::nullopt;
  uint32_t value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value, 16);
  if (error != std::errc() || end != word.data() + word.size()) return std::nullopt;
  return SwfRgb{static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
                static_cast<uint8_t>(value)};
}

struct Rectangle {
  SwfRgb colour;
  uint16_t x, y, width, height;
};

std::optional<Rectangle> ReadRectangle(std::string_view rest) {
  const std::vector<std::string_view> words = Words(rest);
  // A colour and then X, Y, WIDTH and HEIGHT; any other word count is rejected.
  if (words.size() != 5) return std::nullopt;
  const std::optional<SwfRgb> colour = Colour(words[0]);
  std::optional<uint16_t> n[4];
  for (int i = 0; i < 4; ++i) n[i] = Number(words[i + 1]);
  if (!colour || !n[0] || !n[1] || !n[2] || !n[3]) return std::nullopt;
  return Rectangle{*colour, *n[0], *n[1], *n[2], *n[3]};
}

class Reader {
 public:
  explicit Reader(std::vector<Line> lines) : lines_(std::move(lines)) {}

  SwfDescriptionResult Build() {
    if (lines_.empty() || lines_[0].keyword != "stage")
      return Fail(1, "the first statement must be \"stage\"");
    const std::vector<std::string_view> stage = Words(lines_[0].rest);
    // FPS defaults to 12. "stage 550 400" gives {550, 400, 12}; "stage 550 400 300" fails the 255
    // check.
    std::optional<uint16_t> size[3] = {std::nullopt, std::nullopt, kDefaultFramesPerSecond};
    for (size_t i = 0; i < stage.size() && i < 3; ++i) size[i] = Number(stage[i]);
    if (stage.size() < 2 || stage.size() > 3 || !size[0] || !size[1] || !size[2] || *size[2] > 255)
      return Fail(lines_[0].number, "stage WIDTH HEIGHT [FPS]");
    SwfWriter movie(*size[0], *size[1], 8, static_cast<uint8_t>(*size[2]));
    // next_ is a member because ReadActions advances it past a block's lines; this loop resumes
    // after the block's "end".
    for (next_ = 1; next_ < lines_.size();) {
      const Line& line = lines_[next_++];
      if (line.keyword == "background") {
        const std::optional<SwfRgb> colour = Colour(line.rest);
        if (!colour) return Fail(line.number, "background RRGGBB");
        movie.SetBackground(*colour);
      } else if (line.keyword == "rect" || line.keyword == "button") {
        const std::optional<Rectangle> r = ReadRectangle(line.rest);
        if (!r) return Fail(line.number, std::string(line.keyword) + " RRGGBB X Y WIDTH HEIGHT");
        if (line.keyword == "rect") {
          movie.PlaceRectangle(r->colour, r->x, r->y, r->width, r->height);
        } else {
          SwfActions actions;
          // ReadActions has already stored the message in error_, so Failure only packages it.
          if (!ReadActions(actions, 0, nullptr)) return Failure();
          movie.PlaceButton(r->colour, r->x, r->y, r->width, r->height, actions);
        }
      } else if (line.keyword == "actions" && line.rest.empty()) {
        SwfActions actions;
        if (!ReadActions(actions, 0, nullptr)) return Failure();
        movie.DoAction(actions);
      } else if (line.keyword == "frame" && line.rest.empty()) {
        movie.ShowFrame();
      } else {
        return Fail(line.number, "unknown statement \"" + std::string(line.keyword) + "\"");
      }
    }
    return {.ok = true, .movie = movie.Finish(), .message = {}};
  }

 private:
  // Fail and Failure serve Build, which returns a result; Error serves the bool-returning action
  // readers. All three keep the message in error_.
  SwfDescriptionResult Fail(int line, std::string message) {
    error_ = "line " + std::to_string(line) + ": " + message;
    return Failure();
  }
  SwfDescriptionResult Failure() const { return {.ok = false, .movie = {}, .message = error_}; }
  bool Error(int line, std::string message) {
    Fail(line, std::move(message));
    return false;
  }

  // Reads actions up to the "end" (or, inside an "if", the "else") that closes them; closer
  // receives the keyword that did.
  bool ReadActions(SwfActions& actions, int depth, std::string_view* closer) {
    // next_ already points past the opening statement, so this is the line number of the button,
    // "actions" or "if" that opened the block. It is used when the text ends without an "end".
    const int opened = lines_[next_ - 1].number;
    while (next_ < lines_.size()) {
      const Line& line = lines_[next_++];
      const std::string_view k = line.keyword;
      // "else" closes a block only when closer is given, that is, in an if's first branch. After
      // "else", or outside any "if", it is reported as an unknown action.
      if (k == "end" || (k == "else" && closer != nullptr)) {
        if (!line.rest.empty()) return Error(line.number, "nothing may follow \"" + std::string(k) + "\"");
        if (closer != nullptr) *closer = k;
        return true;
      }
      if (k == "geturl" && !line.rest.empty()) {
        actions.GetUrl(line.rest);
      } else if (k == "geturl-stack" && line.rest.empty()) {
        actions.GetUrlFromStack();
      } else if (k == "loadvariables" && !line.rest.empty()) {
        actions.LoadVariables(line.rest);
      } else if (k == "push") {
        actions.Push(line.rest);
      } else if (k == "getvariable" && line.rest.empty()) {
        actions.GetVariable();
      } else if (k == "stringadd" && line.rest.empty()) {
        actions.StringAdd();
      } else if (k == "stop" && line.rest.empty()) {
        actions.Stop();
      } else if (k == "play" && line.rest.empty()) {
        actions.Play();
      } else if (k == "goto" && Number(line.rest)) {
        actions.GotoFrame(*Number(line.rest));
      } else if (k == "if" && !line.rest.empty()) {
        if (!ReadIf(actions, line, depth)) return false;
      } else {
        return Error(line.number, "unknown or malformed action \"" + std::string(k) + "\"");
      }
    }
    return Error(opened, "no \"end\" closes this block");
  }

  // The depth cap bounds the recursion. "if mode = day" pushes "mode", GetVariable, pushes "day",
  // then StringEquals; without "=", only the variable's value is pushed as the test.
  bool ReadIf(SwfActions& actions, const Line& line, int depth) {
    if (depth >= kMaxDepth) return Error(line.number, "\"if\" blocks nest too deep");
    const size_t equals = line.rest.find('=');
    actions.Push(Trim(line.rest.substr(0, equals))).GetVariable();
    if (equals != std::string_view::npos) actions.Push(Trim(line.rest.substr(equals + 1))).StringEquals();
    SwfActions then, otherwise;
    std::string_view closer;
    if (!ReadActions(then, depth + 1, &closer)) return false;
    if (closer == "else" && !ReadActions(otherwise, depth + 1, nullptr)) return false;
    // If refuses branches it cannot encode, and the failure is reported at the if's own line.
    if (!actions.If(then, otherwise)) return Error(line.number, "this \"if\" is too long");
    return true;
  }

  // The statements from SplitLines; their views point into the caller's description.
  std::vector<Line> lines_;
  size_t next_ = 0;
  std::string error_;
};

}  // namespace

// The Reader and its views live only for this call; the result owns its movie bytes and message.
SwfDescriptionResult BuildSwfFromDescription(std::string_view description) {
  return Reader(SplitLines(description)).Build();
}

}  // namespace lumiread
