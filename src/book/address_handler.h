// The addresses pages open ("go://", "inner://", "start://" ...) and the command strings movies send.
#pragma once

#include <string>
#include <string_view>

#include "book/content_tree.h"
#include "book/navigation.h"
#include "book/navigation_host.h"
#include "book/page_sound.h"
#include "stats/answer_log.h"

namespace lumiread {

// What movies and exercise pages share with the main frame: the session text movies set (handed
// to every later movie page) and the stored answer text of the page being shown, which page
// assembly reads from the book state and every new answer replaces.
struct PageExchange {
  std::u16string session;
  std::u16string stored_info;
};

class AddressHandler {
 public:
  AddressHandler(ContentTree& tree, Navigation& navigation, PageSound& sound, NavigationHost& host,
                 AnswerLog& answers, PageExchange& exchange)
      : tree_(tree),
        navigation_(navigation),
        sound_(sound),
        host_(host),
        answers_(answers),
        exchange_(exchange) {}

  // Offered every address the page browser is about to open. True when the address was taken here
  // (the browser must cancel it), false to let the browser load it.
  bool HandleUrl(std::u16string_view url);

  // One "go://" command: next, prev, next-roll, prev-roll, out, home, root, in (each with a trailing
  // "/", any case), out-N, this-N and in-N1-N2...; the page sound plays before each recognised move.
  void HandleGoUrl(std::u16string_view url);

  // A movie's "session=", "cmd=" or "StoreInfo=" message (windows-1251 text).
  void HandleMovieMessage(std::string_view message);

  // A page's stored answer text, from a movie or from the HTML page's "fStoreInfo" element. A text
  // that differs from the last one is logged for the current entry and stored as that entry's state.
  void HandleStoreInfo(const std::u16string& text);

 private:
  void OpenStartUrl(std::u16string_view url);

  ContentTree& tree_;
  Navigation& navigation_;
  PageSound& sound_;
  NavigationHost& host_;
  AnswerLog& answers_;
  PageExchange& exchange_;
};

}  // namespace lumiread
