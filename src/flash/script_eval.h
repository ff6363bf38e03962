// The few scripts a movie asks the page to evaluate: ExternalInterface calls and the temporary
// variable that hands a string back to the movie. Nothing is ever run; each script gets a fixed kind
// of answer.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumiread {

struct ScriptAnswer {
  enum class Kind { kFailed, kVoid, kString };
  Kind kind = Kind::kFailed;
  std::string text;  // for kString
};

// "try { __flash__toXML(name(\"arg\")) ..." gives an empty string; "var __flash_temp = \"text\";" gives
// the unescaped text; a malformed form of either fails; every other script gives void.
ScriptAnswer EvaluateScript(std::string_view script);

// The position of the double quote that closes a quoted text starting at text[0]: a quote closes
// unless an odd number of backslashes stand right before it. npos when there is none.
size_t FindClosingQuote(std::string_view text);

// Replaces \" \\ \n \r \t by the characters they stand for; a backslash before anything else fails
// the whole text, a backslash at the very end stays.
std::optional<std::string> UnescapeScriptText(std::string_view text);

}  // namespace lumiread
