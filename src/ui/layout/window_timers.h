// The main window's timers, one per purpose, and their periods in one place. A tree
// selection waits for the deferred-selection timer, which each new selection restarts,
// so that only the last of quick selections takes effect.
#pragma once

#include <optional>
#include <utility>

namespace lumiread {

// Once, after a tree selection: apply the last one.
inline constexpr int kDeferredSelectionMs = 100;
// Repeating from creation: read the HTML page's stored answer.
inline constexpr int kAnswerPollMs = 200;
// Repeating from creation: start the next track when one has ended.
inline constexpr int kMusicTickMs = 200;
// Repeating from creation with BookInfo "screen-update": an HTML page left undrawn is drawn anew.
inline constexpr int kScreenUpdateMs = 100;
// The title screen, once it shows an HTML page: check for an undrawn page this often, this
// many times.
inline constexpr int kTitleBlankCheckMs = 100;
inline constexpr int kTitleBlankChecks = 16;
// Repeating from creation with the "wine" option: take the focus out of the HTML view.
inline constexpr int kFocusWatchMs = 500;
// Once, after the contents width was applied: lay the splitter out again.
inline constexpr int kRelayoutMs = 0;
// Once, after the first page's document: make the movie player ready, once the page has been
// drawn (doing it at once would hold the first page up).
inline constexpr int kPrepareMoviesMs = 500;
// The start delay (once: apply the window mode and show the window) is page assembly's
// decision: the command-line "delay", else the book's "start-delay".

// The selection waiting for the deferred-selection timer.
template <typename Item>
class DeferredSelection {
 public:
  // Remembers the selection; the caller (re)starts the timer.
  void Select(Item item) { pending_ = std::move(item); }
  // The timer fired: the selection to apply, once.
  std::optional<Item> Take() { return std::exchange(pending_, std::nullopt); }

 private:
  std::optional<Item> pending_;
};

}  // namespace lumiread
