#include "ui/keys/key_router.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTreeWidget>
#include <QWidget>

#include "page/page_state.h"
#include "ui/keys/key_filter.h"
#include "ui/layout/window_timers.h"
#include "ui/views/content_view.h"
#include "ui/views/page_pane.h"

namespace lumiread {
namespace {

// A field of the window that takes typed text: the search field, or the search form's query box.
bool IsTextField(const QWidget* widget) {
  if (qobject_cast<const QLineEdit*>(widget) != nullptr) return true;
  const auto* box = qobject_cast<const QComboBox*>(widget);
  return box != nullptr && box->isEditable();
}

// Punctuation keys by the virtual-key codes movies expect for them.
struct MovieKeyCode {
  Qt::Key key;
  int virtual_key;
};
constexpr MovieKeyCode kPunctuationKeys[] = {
    {Qt::Key_Semicolon, 186},    {Qt::Key_Equal, 187},       {Qt::Key_Comma, 188},
    {Qt::Key_Minus, 189},        {Qt::Key_Period, 190},      {Qt::Key_Slash, 191},
    {Qt::Key_QuoteLeft, 192},    {Qt::Key_BracketLeft, 219}, {Qt::Key_Backslash, 220},
    {Qt::Key_BracketRight, 221}, {Qt::Key_Apostrophe, 222},
};

// The virtual-key code movies expect for a key; 0 for keys they do not type. Digits, letters
// and Space have the same codes in both.
int VirtualKeyOf(int key) {
  if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z) ||
      key == Qt::Key_Space) {
    return key;
  }
  if (key == Qt::Key_Return || key == Qt::Key_Enter) return kVirtualKeyEnter;
  for (const MovieKeyCode& code : kPunctuationKeys) {
    if (code.key == key) return code.virtual_key;
  }
  return 0;
}

}  // namespace

KeyRouter::KeyRouter(QWidget& window, PagePane& pane, ContentView* content_view, const PageState& page,
                     std::function<bool()> contents_shown, bool focus_watch)
    : window_(window),
      pane_(pane),
      content_view_(content_view),
      page_(page),
      contents_shown_(std::move(contents_shown)) {
  connect(&focus_watch_timer_, &QTimer::timeout, this, &KeyRouter::OnFocusWatch);
  if (focus_watch) focus_watch_timer_.start(kFocusWatchMs);
  qApp->installEventFilter(this);
}

KeyRouter::~KeyRouter() { qApp->removeEventFilter(this); }

bool KeyRouter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget != nullptr && widget->window() == &window_ &&
        (MoveFocus(static_cast<QKeyEvent&>(*event)) || Route(static_cast<QKeyEvent&>(*event))))
      return true;
  }
  return QObject::eventFilter(watched, event);
}

bool KeyRouter::MoveFocus(const QKeyEvent& key) {
  // Only the reader's keys: the page browser's own input filter posts Escape presses to end a
  // selection.
  if (!key.spontaneous()) return false;
  FocusKey which{};
  switch (key.key()) {
    case Qt::Key_Tab:
      which = key.modifiers() & Qt::ShiftModifier ? FocusKey::kBacktab : FocusKey::kTab;
      break;
    case Qt::Key_Backtab:
      which = FocusKey::kBacktab;
      break;
    case Qt::Key_Escape:
      which = FocusKey::kEscape;
      break;
    default:
      return false;
  }
  QWidget* focus = QApplication::focusWidget();
  QWidget* stage = pane_.movie_stage();
  const FocusPlace place = focus == nullptr             ? FocusPlace::kElsewhere
                           : stage->isAncestorOf(focus) ? FocusPlace::kMovie
                           : pane_.html_view()->isAncestorOf(focus) || focus == pane_.html_view()
                               ? FocusPlace::kPage
                               : FocusPlace::kElsewhere;
  const bool contents = content_view_ != nullptr && content_view_->isVisible() &&
                        content_view_->width() > 0 && contents_shown_();
  const FocusMove move = DecideFocusKey(
      which, (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier)) != 0, place, contents);
  switch (move) {
    case FocusMove::kNone:
      return false;
    case FocusMove::kContents:
      if (key.type() == QEvent::KeyPress) content_view_->FocusContents();
      return true;
    case FocusMove::kNextOutsideMovie:
    case FocusMove::kPreviousOutsideMovie:
      if (key.type() == QEvent::KeyPress) FocusOutside(*stage, move == FocusMove::kNextOutsideMovie);
      return true;
  }
  return false;
}

void KeyRouter::FocusOutside(QWidget& stage, bool next) {
  // The window's tab chain from the movie, past the stage's own widgets, to the first part that
  // takes the focus by Tab; round to the movie again when there is none.
  QWidget* const from = QApplication::focusWidget();
  for (QWidget* w = next ? from->nextInFocusChain() : from->previousInFocusChain(); w != from;
       w = next ? w->nextInFocusChain() : w->previousInFocusChain()) {
    if (w == &stage || stage.isAncestorOf(w) || w->window() != &window_) continue;
    // Shown, and not squeezed to nothing (the hidden contents pane keeps its widgets at no width).
    if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && w->focusProxy() == nullptr &&
        !w->visibleRegion().isEmpty()) {
      w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      return;
    }
  }
}

bool KeyRouter::Route(QKeyEvent& key) {
  const int virtual_key = VirtualKeyOf(key.key());
  if (virtual_key == 0) return false;
  // A text field of the window keeps what is typed into it.
  if (IsTextField(QApplication::focusWidget())) return false;
  // The movie stage holds the page movie and the button movies; a key goes to the one focused.
  QWidget* stage = pane_.movie_stage();
  const KeyDecision decision = FilterKey(virtual_key, PageKeySettingsFrom(page_.page_settings),
                                         stage->isAncestorOf(QApplication::focusWidget()));
  if (!decision.redirect_to_movie) return false;
  pane_.main_movie()->Focus();
  // The movie's player reads Enter as the key the page expects; the key goes on as typed.
  QWidget* target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : stage;
  QCoreApplication::postEvent(target, new QKeyEvent(key.type(), key.key(), key.modifiers(), key.text(),
                                                    key.isAutoRepeat(), key.count()));
  return true;
}

void KeyRouter::OnFocusWatch() {
  // With the contents pane hidden the keys belong to the page, not to the hidden tree.
  if (page_.is_html_page && content_view_ != nullptr && contents_shown_() &&
      pane_.html_view()->isAncestorOf(window_.focusWidget())) {
    content_view_->contents_tree()->setFocus();
  }
}

}  // namespace lumiread
