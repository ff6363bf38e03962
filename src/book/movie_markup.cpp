/*
 * Finds each object block by its id attribute, then takes the quoted flashvars value out of it.
 * ParseObjectParams reads the head's charset first, because that value decides whether the movie
 * flashvars are converted, then walks the four button ids, and last the movie object.
 */
#include "book/movie_markup.h"

#include "text/text_codec.h"

namespace lumiread {
namespace {

constexpr size_t kNpos = std::string_view::npos;

// begin stays kNpos when no block was found, which BlockFlashvars reads as no flashvars.
struct Block {
  size_t begin = kNpos;
  size_t end = kNpos;  // the "</object>" closing it, or the end of the text
};

// A not-found begin gives the empty Block, so a miss from the caller's search passes straight
// through.
Block BlockFrom(std::string_view html, size_t begin) {
  if (begin == kNpos) return {};
  const size_t close = html.find("</object>", begin);
  return {begin, close == kNpos ? html.size() : close};
}

// For "bt1" the search is for id="bt1"; the closing quote keeps it from matching id="bt10".
Block ObjectBlock(std::string_view html, std::string_view id) {
  std::string attribute = "id=\"";
  (attribute += id) += '"';
  return BlockFrom(html, html.find(attribute));
}

std::optional<std::string> BlockFlashvars(std::string_view html, Block block) {
  if (block.begin == kNpos) return std::nullopt;
  const size_t name = html.find("name=\"flashvars\"", block.begin);
  // Comparing with block.end also rejects kNpos, the largest size_t, so one test covers both a
  // miss and a match in a later block.
  if (name >= block.end) return std::nullopt;
  const size_t value = html.find("value=\"", name);
  if (value >= block.end) return std::nullopt;
  // 7 is the length of value=" so open is the first byte of the value.
  const size_t open = value + 7;
  const size_t close = html.find('"', open);
  if (close >= block.end) return std::nullopt;
  return std::string(html.substr(open, close - open));
}

std::optional<std::string> ReadCharset(std::string_view html) {
  size_t head_end = html.find("</head>");
  if (head_end == kNpos) head_end = html.find("</HEAD>");
  size_t at = html.find("charset=");
  if (at == kNpos || at > head_end) at = html.find("CHARSET=");
  if (at == kNpos || at > head_end) return std::nullopt;
  // 8 is the length of charset=; an opening quote, if any, is skipped.
  size_t begin = at + 8;
  if (begin < html.size() && html[begin] == '"') ++begin;
  // A value with no end mark stops at the end of the head, so it never takes in the markup after it.
  const size_t limit = head_end == kNpos ? html.size() : head_end;
  // A head ending right after charset= gives an empty charset, which is not "windows-1251", so the
  // movie flashvars are then kept as written.
  if (begin >= limit) return std::string();
  const size_t end = html.substr(0, limit).find_first_of(" >\r\n\"", begin);
  return std::string(html.substr(begin, (end == kNpos ? limit : end) - begin));
}

void ReplaceFirst(std::string& text, std::string_view from, std::string_view to) {
  const size_t at = text.find(from);
  if (at != kNpos) text.replace(at, from.size(), to);
}

}  // namespace

ObjectParams ParseObjectParams(std::string_view html) {
  ObjectParams params;
  if (std::optional<std::string> charset = ReadCharset(html)) params.charset = std::move(*charset);

  for (int i = 0; i < kButtonObjects; ++i) {
    const std::string id = "bt" + std::to_string(i);
    params.buttons[i] = BlockFlashvars(html, ObjectBlock(html, id));
    // Renaming by id keeps the joined buttons' keys apart: for bt2, "a=1&bt=x" becomes
    // "a=1&bt2_bt=x".
    std::string vars = params.buttons[i].value_or(std::string());
    ReplaceFirst(vars, "&bt=", "&" + id + "_bt=");
    ReplaceFirst(vars, "&gourl=", "&" + id + "_gourl=");
    ReplaceFirst(vars, "&active=", "&" + id + "_active=");
    params.bt += vars;
  }

  Block movie = ObjectBlock(html, "swf");
  if (movie.begin == kNpos) movie = BlockFrom(html, html.find("<object classid=\"clsid"));
  if (std::optional<std::string> vars = BlockFlashvars(html, movie)) {
    params.swf = params.charset == "windows-1251" ? Cp1251ToMovieUtf8(*vars) : std::move(*vars);
  }
  return params;
}

}  // namespace lumiread
