#include "ui/web/html_view.h"

#include <QApplication>
#include <QChildEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <utility>

#include "ui/model/element_value.h"
#include "ui/web/closed_profile.h"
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

QWebEngineProfile* GetHtmlProfile() {
  static QWebEngineProfile* profile = [] {
    QWebEngineProfile* p = NewClosedProfile(qApp);
    QWebEngineSettings* settings = p->settings();
    // Without this the engine drops go:// and inner:// navigations before anyone sees them.
    settings->setUnknownUrlSchemePolicy(QWebEngineSettings::AllowAllUnknownUrlSchemes);
    settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    // A page that cannot load stays blank rather than showing the engine's own page.
    settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    QWebEngineScript script;
    script.setName(QStringLiteral("lumiread-page"));
    script.setSourceCode(PageScriptSource());
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(true);
    p->scripts()->insert(script);
    return p;
  }();
  return profile;
}

class HtmlView::Page : public QWebEnginePage {
 public:
  Page(QWebEngineProfile* profile, HtmlView* view) : QWebEnginePage(profile, view), view_(view) {}

 protected:
  // The backstop for what the page script did not see (and the view's own loads).
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool is_main_frame) override {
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
    QWebEnginePage::javaScriptConsoleMessage(level, message, line, source);
  }

 private:
  HtmlView* view_;
};

HtmlView::HtmlView(QWidget* parent)
    : QWebEngineView(parent),
      input_filter_(new HtmlInputFilter(this)),
      page_(new Page(GetHtmlProfile(), this)) {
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
  WatchInputWidgets();
}

HtmlView::~HtmlView() = default;

bool HtmlView::OpenRunFile(const std::string& path) {
  const QUrl url = RunFolderUrl(path);
  if (url.isEmpty()) return false;
  opening_ = url;
  stuck_load_timer_.start();
  load(url);
  return true;
}

void HtmlView::OnLoadStuck() {
  // Discarding stops the load, whose end clears opening_: keep the address for the retry.
  const QUrl url = opening_;
  if (url.isEmpty()) return;
  // A discarded page gives up its renderer; loading makes it active again in a new one.
  page_->setVisible(false);
  page_->setLifecycleState(QWebEnginePage::LifecycleState::Discarded);
  page_->setVisible(true);
  opening_ = url;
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
