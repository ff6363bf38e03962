/*
 * Shows one run-folder page in a web view that takes no user input. The nested Page vets
 * navigations. The main frame may load only the address OpenRunFile stored in opening_, frames
 * only book or about: addresses, and each refusal is logged. Input is dropped in two places: in
 * event() for the view itself, and through a filter on every child widget. That filter is
 * installed again on child events, because the engine can replace its input widget.
 * DocumentCompleted fires when the load of opening_ ends, whether it succeeded or failed.
 */
#include "ui/title/title_page_view.h"

#include <QChildEvent>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>

#include "ui/web/book_web_page.h"
#include "ui/web/closed_profile.h"
#include "ui/web/run_folder_scheme.h"

namespace lumiread {

// Pointer, key, text-input, touch, pen, gesture, context-menu and drag events are listed.
// Everything else (paint, resize, child and load events) passes, so the view still draws and lays
// out.
bool IsSwallowedTitleInput(const QEvent& event) {
  switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
    case QEvent::HoverLeave:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
      return true;
    default:
      return false;
  }
}

class TitlePageView::Page : public BookWebPage {
 public:
  explicit Page(TitlePageView* view) : BookWebPage(view), view_(view) {}

 protected:
  // The view's own page, and what it embeds from the book; nothing the page opens by itself.
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool is_main_frame) override {
    // The main frame passes only on an exact match with opening_, so a link or script inside the
    // page cannot move it elsewhere. Frames pass when StaysInTheBook accepts their address.
    if (is_main_frame ? url == view_->opening_ : StaysInTheBook(url)) return true;
    // Frames may still use about: addresses such as about:blank.
    if (!is_main_frame && url.scheme() == QLatin1String("about")) return true;
    LogRefusedAddress(this->url(), url.toString());
    return false;
  }

 private:
  TitlePageView* view_;
};

TitlePageView::TitlePageView(QWidget* parent) : QWebEngineView(parent), page_(new Page(this)) {
  setPage(page_);
  setContextMenuPolicy(Qt::NoContextMenu);
  setFocusPolicy(Qt::NoFocus);
  setAcceptDrops(false);
  connect(page_, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
    const bool ended = info.status() == QWebEngineLoadingInfo::LoadSucceededStatus ||
                       info.status() == QWebEngineLoadingInfo::LoadFailedStatus;
    // Started loads are ignored, and an ended load of any other address emits nothing.
    if (ended && info.url() == opening_) emit DocumentCompleted();
  });
  WatchInputWidgets();
}

bool TitlePageView::OpenRunFile(const std::string& path) {
  const QUrl url = RunFolderUrl(path);
  // An empty URL means the path lies outside the run folder; opening_ keeps its old value and
  // nothing loads.
  if (url.isEmpty()) return false;
  // opening_ must be set before load(), since acceptNavigationRequest compares the main-frame
  // address with it and would otherwise refuse this navigation.
  opening_ = url;
  load(url);
  return true;
}

bool TitlePageView::event(QEvent* event) {
  // A new or replaced input widget gets the filter before it can receive input.
  if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildPolished) WatchInputWidgets();
  // Returning true marks the event handled, so QWebEngineView never processes it.
  if (IsSwallowedTitleInput(*event)) return true;
  return QWebEngineView::event(event);
}

bool TitlePageView::eventFilter(QObject* watched, QEvent* event) {
  // This catches input delivered straight to the engine's child widget, which never passes through
  // event().
  if (IsSwallowedTitleInput(*event)) return true;
  return QWebEngineView::eventFilter(watched, event);
}

void TitlePageView::WatchInputWidgets() {
  for (QObject* child : children()) {
    if (auto* widget = qobject_cast<QWidget*>(child)) {
      // Installing again moves the filter to the front; it never runs twice for one event.
      widget->installEventFilter(this);
      widget->setFocusPolicy(Qt::NoFocus);
    }
  }
}

}  // namespace lumiread
