/*
 * Decides what happens to each address a page opens and each message a movie sends. Recognised
 * schemes are taken here and turned into navigation, file opening or nothing; the browser loads
 * every other address. All navigation commands pass through HandleGoUrl, which plays the page
 * sound before each move. Stored answers pass through HandleStoreInfo, which logs them, saves them
 * in the book state and keeps the last one in the shared PageExchange.
 */
#include "book/address_handler.h"

#include "book/start_path.h"
#include "book/text_ops.h"
#include "text/decimal_text.h"
#include "text/text_codec.h"

namespace lumiread {
namespace {

// The value after a case-sensitive prefix of an 8-bit message, or false.
bool CutPrefix(std::string_view message, std::string_view prefix, std::string_view& value) {
  if (message.substr(0, prefix.size()) != prefix) return false;
  value = message.substr(prefix.size());
  return true;
}

}  // namespace

bool AddressHandler::HandleUrl(std::u16string_view url) {
  if (StartsWithAsciiNoCase(url, u"res://")) return true;  // the browser's own error pages never show
  if (StartsWithAsciiNoCase(url, u"start:")) {
    OpenStartUrl(url);
    return true;
  }
  // Taken and dropped: such an address is neither loaded nor acted on.
  if (StartsWithAsciiNoCase(url, u"start-path:")) return true;
  if (StartsWithAsciiNoCase(url, u"inner://")) {
    std::u16string_view path = url.substr(8);
    path = path.substr(0, path.find(u'#'));
    const std::u16string decoded = ReplaceAll(ReplaceAll(std::u16string(path), u"%20", u" "), u"%2B", u"+");
    sound_.Play();
    navigation_.FindByTitlePath(decoded);
    return true;
  }
  if (StartsWithAsciiNoCase(url, u"go://")) {
    HandleGoUrl(url);
    return true;
  }
  return false;
}

void AddressHandler::OpenStartUrl(std::u16string_view url) {
  const StartPath path = ResolveStartPath(host_.ProgramFolder(), url);
  // An empty real path or a failed open shows the full path in an error message.
  if (!path.real_path.empty() && host_.OpenFile(path.real_path)) return;
  host_.ShowMessage(u"Не удалось открыть файл " + Utf8ToUtf16(path.full_path), u"Ошибка");
}

void AddressHandler::HandleGoUrl(std::u16string_view url) {
  // Lowercased once, so every form below matches in any letter case.
  const std::u16string lower = LowerCase(url);
  struct FixedMove {
    const char16_t* url;
    void (*move)(Navigation&);
  };
  static constexpr FixedMove kFixed[] = {
      {u"go://next/", [](Navigation& n) { n.GoNext(false); }},
      {u"go://prev/", [](Navigation& n) { n.GoPrev(false); }},
      {u"go://next-roll/", [](Navigation& n) { n.GoNext(true); }},
      {u"go://prev-roll/", [](Navigation& n) { n.GoPrev(true); }},
      {u"go://out/", [](Navigation& n) { n.GoOut(1); }},
      {u"go://home/", [](Navigation& n) { n.GoOut(-1); }},
      {u"go://root/", [](Navigation& n) { n.GoOut(0); }},
      {u"go://in/", [](Navigation& n) { n.GoIn(0); }},
  };
  for (const FixedMove& fixed : kFixed) {
    if (lower == fixed.url) {
      sound_.Play();
      fixed.move(navigation_);
      return;
    }
  }

  const std::u16string_view rest(lower);
  if (rest.starts_with(u"go://out-")) {
    // A number of 0 neither moves nor plays the sound; any other number, negative ones too, goes
    // to GoOut unchanged.
    if (const int n = ReadDecimal(rest.substr(9)); n != 0) {
      sound_.Play();
      navigation_.GoOut(n);
    }
  } else if (rest.starts_with(u"go://this-")) {
    if (const int n = ReadDecimal(rest.substr(10)); n != 0) {
      sound_.Play();
      if (n > 0) navigation_.GoThis(n - 1);
    }
  } else if (rest.starts_with(u"go://in-")) {
    // Each step starts from the entry the previous one selected.
    std::u16string_view steps = rest.substr(8);
    while (true) {
      const size_t dash = steps.find(u'-');
      if (const int n = ReadDecimal(steps.substr(0, dash)); n != 0) {
        sound_.Play();
        if (n > 0) navigation_.GoIn(n - 1);
      }
      if (dash == std::u16string_view::npos) break;
      steps.remove_prefix(dash + 1);
    }
  }
}

void AddressHandler::HandleMovieMessage(std::string_view message) {
  std::string_view value;
  // Each prefix is tested on its own; the texts arrive in windows-1251 and are kept as UTF-16.
  if (CutPrefix(message, "session=", value)) exchange_.session = Cp1251ToUtf16(value);
  if (CutPrefix(message, "cmd=", value)) {
    const std::u16string command = Cp1251ToUtf16(value);
    // Movies send "go://next" without the trailing "/" the fixed forms need.
    if (command.size() > 5 && StartsWithAsciiNoCase(command, u"go://")) HandleGoUrl(command + u"/");
  }
  if (CutPrefix(message, "StoreInfo=", value)) HandleStoreInfo(Cp1251ToUtf16(value));
}

void AddressHandler::HandleStoreInfo(const std::u16string& text) {
  // A repeated answer is neither logged nor stored again.
  if (text == exchange_.stored_info) return;
  const ContentNode* current = tree_.current();
  // An answer belongs to a page; without a current entry there is nowhere to store it.
  if (current == nullptr) return;
  exchange_.stored_info = text;
  const std::u16string path = tree_.GetTitlePath(current);
  // Logged with the entry's index and title path, with the text converted back to windows-1251;
  // the book state is keyed by the same path and written out at once.
  answers_.RecordAnswer(current->index, path, Utf16ToCp1251(text));
  host_.BookState().Set(path, text);
  host_.SaveBookState();
}

}  // namespace lumiread
