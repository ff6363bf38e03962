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
#include "ui/web/html_input_filter.h"
#include "ui/web/page_script.h"
#include "ui/web/run_folder_scheme.h"

namespace lumiread {

QWebEngineProfile* GetHtmlProfile() {
  static QWebEngineProfile* profile = [] {
    auto* p = new QWebEngineProfile(qApp);  // no storage name: nothing is kept on disk
    InstallRunFolderScheme(p);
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

class CLmHtmlView::Page : public QWebEnginePage {
 public:
  Page(QWebEngineProfile* profile, CLmHtmlView* view) : QWebEnginePage(profile, view), view_(view) {}

 protected:
  // The backstop for what the page script did not see (and the view's own loads).
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool is_main_frame) override {
    if (view_->opening_declined_ && is_main_frame) {
      view_->opening_declined_ = false;
      return true;
    }
    return !view_->TargetTakes(url.toString());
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
  CLmHtmlView* view_;
};

CLmHtmlView::CLmHtmlView(QWidget* parent)
    : QWebEngineView(parent),
      input_filter_(new HtmlInputFilter(this)),
      page_(new Page(GetHtmlProfile(), this)) {
  setPage(page_);
  setContextMenuPolicy(Qt::NoContextMenu);
  connect(page_, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
    // Whatever the engine loads now, the declined address was either opened or dropped.
    opening_declined_ = false;
    // A stopped load (cancelled, replaced) completes nothing.
    if (info.status() != QWebEngineLoadingInfo::LoadSucceededStatus &&
        info.status() != QWebEngineLoadingInfo::LoadFailedStatus) {
      return;
    }
    if (target_ == nullptr) return;
    target_->NavigationCompleted();
    if (target_ != nullptr) target_->DocumentCompleted();
  });
  // Nothing opens a window: its address is offered like any other.
  connect(page_, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest& request) {
    OfferStoppedAddress(request.requestedUrl().toString());
  });
  WatchInputWidgets();
}

CLmHtmlView::~CLmHtmlView() = default;

bool CLmHtmlView::OpenRunFile(const std::string& path) {
  const QUrl url = RunFolderUrl(path);
  if (url.isEmpty()) return false;
  load(url);
  return true;
}

void CLmHtmlView::GetElementValue(const std::u16string& name, std::function<void(std::u16string)> callback) {
  const QString quoted = QString::fromUtf8(
      QJsonDocument(QJsonArray{QString::fromStdU16String(name)}).toJson(QJsonDocument::Compact));
  const QString script = QStringLiteral(
                             "(function (name) {"
                             "  for (const e of document.getElementsByTagName('*'))"
                             "    if (e.id === name || e.getAttribute('name') === name) return e.outerHTML;"
                             "  return '';"
                             "})(%1[0])")
                             .arg(quoted);
  QPointer<CLmHtmlView> alive(this);
  page_->runJavaScript(
      script, QWebEngineScript::ApplicationWorld,
      [alive, callback = std::move(callback)](const QVariant& html) {
        if (alive.isNull()) return;
        callback(DecodeAttributeEscapes(ValueFromElementHtml(html.toString().toStdU16String())));
      });
}

bool CLmHtmlView::event(QEvent* event) {
  // The engine replaces its input widget (a child of the view) when the page's
  // renderer changes; every new one gets the filter.
  if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildPolished) WatchInputWidgets();
  return QWebEngineView::event(event);
}

void CLmHtmlView::OfferStoppedAddress(const QString& address) {
  if (address.isEmpty() || TargetTakes(address)) return;
  const QUrl url(address);
  if (!url.isValid()) return;
  opening_declined_ = true;
  load(url);
}

bool CLmHtmlView::TargetTakes(const QString& address) {
  return target_ != nullptr && target_->BeforeNavigation(address.toStdU16String());
}

void CLmHtmlView::WatchInputWidgets() {
  for (QObject* child : children()) {
    if (child->isWidgetType()) {
      child->installEventFilter(input_filter_);
    }
  }
}

}  // namespace lumiread
