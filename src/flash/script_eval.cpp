/*
 * Answers the scripts a movie asks the page to evaluate by matching two fixed prefixes, without
 * running anything. EvaluateScript picks the handler by prefix. ExternalCall and TempVariable each
 * find the end of a double-quoted argument with FindClosingQuote and check it with
 * UnescapeScriptText. A bad escape, or a wrong character after the closing quote, gives a kFailed
 * answer. An external call answers with an empty string, the temporary variable with its unescaped
 * text, and any other script with void.
 */
#include "flash/script_eval.h"

namespace lumiread {
namespace {

constexpr std::string_view kExternalCallPrefix = "try { __flash__toXML(";
constexpr std::string_view kTempVariablePrefix = "var __flash_temp = \"";

// A default ScriptAnswer has kind kFailed and empty text.
ScriptAnswer Failed() { return {}; }

ScriptAnswer ExternalCall(std::string_view rest) {
  size_t open = rest.find('(');
  // Example: rest `f("ab")) ...` has open at 1 and rest[2] is '"', so quoted starts at `ab")`,
  // close is 2 and quoted[3] is ')'.
  if (open == std::string_view::npos || open + 1 >= rest.size() || rest[open + 1] != '"') return Failed();
  std::string_view quoted = rest.substr(open + 2);
  size_t close = FindClosingQuote(quoted);
  if (close == std::string_view::npos || close + 1 >= quoted.size() || quoted[close + 1] != ')') {
    return Failed();
  }
  // The argument is checked but not used: no page script handles the call.
  if (!UnescapeScriptText(quoted.substr(0, close))) return Failed();
  return {ScriptAnswer::Kind::kString, {}};
}

ScriptAnswer TempVariable(std::string_view quoted) {
  size_t close = FindClosingQuote(quoted);
  // The closing quote must be followed directly by ';'. Example: `a\"b";` closes at index 4 and
  // gives the text `a"b`.
  if (close == std::string_view::npos || close + 1 >= quoted.size() || quoted[close + 1] != ';') {
    return Failed();
  }
  std::optional<std::string> text = UnescapeScriptText(quoted.substr(0, close));
  if (!text) return Failed();
  return {ScriptAnswer::Kind::kString, std::move(*text)};
}

}  // namespace

size_t FindClosingQuote(std::string_view text) {
  bool escaped = false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"' && !escaped) return i;
    // Each backslash flips the escape state, so in `a\\"` the pair cancels out and the quote at
    // index 3 closes the text.
    escaped = text[i] == '\\' && !escaped;
  }
  return std::string_view::npos;
}

std::optional<std::string> UnescapeScriptText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out.push_back(text[i]);
      continue;
    }
    // The pre-increment consumes the escape letter, so the loop's own ++i moves past it.
    switch (text[++i]) {
      case '"':
        out.push_back('"');
        break;
      case '\\':
        out.push_back('\\');
        break;
      case 'n':
        out.push_back('\n');
        break;
      case 'r':
        out.push_back('\r');
        break;
      case 't':
        out.push_back('\t');
        break;
      default:
        return std::nullopt;
    }
  }
  return out;
}

ScriptAnswer EvaluateScript(std::string_view script) {
  // A script that has a known prefix but a malformed body fails; it does not fall back to void.
  if (script.starts_with(kExternalCallPrefix)) return ExternalCall(script.substr(kExternalCallPrefix.size()));
  if (script.starts_with(kTempVariablePrefix)) return TempVariable(script.substr(kTempVariablePrefix.size()));
  return {ScriptAnswer::Kind::kVoid, {}};
}

}  // namespace lumiread
