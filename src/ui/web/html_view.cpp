#include "ui/web/html_view.h"

#include <signal.h>

#include <QChildEvent>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <utility>

#include "ui/web/book_web_page.h"
#include "ui/web/closed_profile.h"
#include "ui/web/element_value.h"
#include "ui/web/html_input_filter.h"
#include "ui/web/page_script.h"
#include "ui/web/run_folder_scheme.h"

namespace lumiread {
namespace {

// Pages come from memory: one that takes longer is held up by its renderer, which a page
// looping in script (the previous one, sharing the renderer) never lets go. Long enough
// that a first page on a busy machine is never taken for one.
constexpr int kStuckLoadMs = 10000;

}  // namespace

class HtmlView::Page : public BookWebPage {
 public:
  explicit Page(HtmlView* view) : BookWebPage(view), view_(view) {}

 protected:
  // The backstop for what the page script did not see (and the view's own loads).
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) override {
    // The reader's history is the window's (HistoryAsked); the engine's own keeps run-folder pages
    // that were withdrawn since.
    if (type == NavigationTypeBackForward) return false;
    if (view_->opening_declined_ && is_main_frame) {
      view_->opening_declined_ = false;
      return true;
    }
    if (view_->FilterTakes(url.toString())) return false;
    // Nothing else leaves the book: an address the engine would hand to the desktop
    // (mailto:, file:, any unknown scheme) or fetch from the network opens nothing.
    if (StaysInTheBook(url) || (!is_main_frame && url.scheme() == QLatin1String("about"))) return true;
    LogRefusedAddress(this->url(), url.toString());
    return false;
  }

  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                const QString& source) override {
    if (const std::optional<QString> address = OfferedAddress(message)) {
      view_->OfferStoppedAddress(*address);
      return;
    }
    if (const std::optional<int> steps = AskedHistorySteps(message)) {
      emit view_->HistoryAsked(*steps);
      return;
    }
    QWebEnginePage::javaScriptConsoleMessage(level, message, line, source);
  }

 private:
  HtmlView* view_;
};

HtmlView::HtmlView(QWidget* parent)
    : QWebEngineView(parent), input_filter_(new HtmlInputFilter(this)), page_(new Page(this)) {
  setPage(page_);
  setContextMenuPolicy(Qt::NoContextMenu);
  connect(page_, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
    // Whatever the engine loads now, the declined address was either opened or dropped.
    opening_declined_ = false;
    if (info.status() != QWebEngineLoadingInfo::LoadStartedStatus && info.url() == opening_) {
      stuck_load_timer_.stop();
      opening_.clear();
    }
    // A stopped load (cancelled, replaced) completes nothing.
    if (info.status() != QWebEngineLoadingInfo::LoadSucceededStatus &&
        info.status() != QWebEngineLoadingInfo::LoadFailedStatus) {
      return;
    }
    emit NavigationCompleted();
    emit DocumentCompleted();
  });
  // Nothing opens a window: its address is offered like any other.
  connect(page_, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest& request) {
    OfferStoppedAddress(request.requestedUrl().toString());
  });
  stuck_load_timer_.setSingleShot(true);
  stuck_load_timer_.setInterval(kStuckLoadMs);
  connect(&stuck_load_timer_, &QTimer::timeout, this, &HtmlView::OnLoadStuck);
  // Queued: the engine is still letting the renderer go when it signals.
  connect(page_, &QWebEnginePage::renderProcessTerminated, this, &HtmlView::OnRendererGone,
          Qt::QueuedConnection);
  WatchInputWidgets();
}

HtmlView::~HtmlView() = default;

bool HtmlView::OpenRunFile(const std::string& path) {
  const QUrl url = RunFolderUrl(path);
  if (url.isEmpty()) return false;
  reopened_ = false;
  opening_ = url;
  stuck_load_timer_.start();
  load(url);
  return true;
}

void HtmlView::OnLoadStuck() {
  if (opening_.isEmpty()) return;
  // The book's other pages (the title page, frames) may share the renderer, so letting go of
  // this page alone would not free it: it is ended, and each page opens again in a new one.
  stuck_ = opening_;
  const qint64 renderer = page_->renderProcessPid();
  if (renderer > 0 && renderer != QCoreApplication::applicationPid() &&
      ::kill(static_cast<pid_t>(renderer), SIGKILL) == 0)
    return;
  OnRendererGone();
}

void HtmlView::OnRendererGone() {
  const QUrl url = !stuck_.isEmpty() ? stuck_ : !opening_.isEmpty() ? opening_ : page_->url();
  stuck_.clear();
  stuck_load_timer_.stop();
  opening_.clear();
  // A page that hangs or takes down its renderer again is not opened a third time: the view
  // stays empty until the next page.
  if (reopened_ || url.scheme() != QLatin1String(kRunFolderScheme)) return;
  reopened_ = true;
  opening_ = url;
  stuck_load_timer_.start();
  load(url);
}

void HtmlView::GetElementValue(const std::u16string& name, std::function<void(std::u16string)> callback) {
  const QString quoted = QString::fromUtf8(
      QJsonDocument(QJsonArray{QString::fromStdU16String(name)}).toJson(QJsonDocument::Compact));
  // A form field's answer is its current value (typed, or set by script), which its HTML text
  // does not hold; any other element keeps it in its value attribute.
  const QString script =
      QStringLiteral(
          "(function (name) {"
          "  for (const e of document.getElementsByTagName('*'))"
          "    if (e.id === name || e.getAttribute('name') === name)"
          "      return e instanceof HTMLInputElement || e instanceof HTMLTextAreaElement ||"
          "             e instanceof HTMLSelectElement ? [e.value] : e.outerHTML;"
          "  return '';"
          "})(%1[0])")
          .arg(quoted);
  QPointer<HtmlView> alive(this);
  page_->runJavaScript(
      script, QWebEngineScript::ApplicationWorld,
      [alive, callback = std::move(callback)](const QVariant& answer) {
        if (alive.isNull()) return;
        if (answer.typeId() == QMetaType::QVariantList) {
          callback(answer.toList().value(0).toString().toStdU16String());
        } else {
          callback(DecodeAttributeEscapes(ValueFromElementHtml(answer.toString().toStdU16String())));
        }
      });
}

bool HtmlView::event(QEvent* event) {
  // The engine replaces its input widget (a child of the view) when the page's
  // renderer changes; every new one gets the filter.
  if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildPolished) WatchInputWidgets();
  return QWebEngineView::event(event);
}

void HtmlView::OfferStoppedAddress(const QString& address) {
  if (address.isEmpty() || FilterTakes(address)) return;
  const QUrl url(address);
  if (!url.isValid()) return;
  // Only the book's own pages open here; the rest is refused quietly.
  if (url.scheme() != QLatin1String(kRunFolderScheme)) return LogRefusedAddress(page_->url(), address);
  opening_declined_ = true;
  load(url);
}

bool HtmlView::FilterTakes(const QString& address) {
  // Scripts' addresses reach here as the engine parsed them, their text beyond ASCII
  // percent-encoded; navigation wants the text the page wrote.
  return address_filter_ && address_filter_(DecodeUtf8Escapes(address).toStdU16String());
}

void HtmlView::WatchInputWidgets() {
  for (QObject* child : children()) {
    if (child->isWidgetType()) {
      child->installEventFilter(input_filter_);
    }
  }
}

}  // namespace lumiread
