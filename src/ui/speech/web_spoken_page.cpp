#include "ui/speech/web_spoken_page.h"

#include <QFile>
#include <QPointer>
#include <QString>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include "ui/views/page_pane.h"
#include "ui/web/html_view.h"

// The resources of a static library are registered by hand, once, outside any namespace.
static void InitSpeechScriptResource() { Q_INIT_RESOURCE(speech_scripts); }

namespace lumiread {
namespace {

// The script's source: an expression whose value is the page's reader, defined once a document.
const QString& ReaderScript() {
  static const QString kSource = [] {
    InitSpeechScriptResource();
    QFile file(QStringLiteral(":/lumiread/speech/spoken_words.js"));
    // The script is compiled in: it can only be missing from a broken build.
    if (!file.open(QIODevice::ReadOnly)) qFatal("the spoken words script resource is missing");
    return QString::fromUtf8(file.readAll());
  }();
  return kSource;
}

}  // namespace

WebSpokenPage::WebSpokenPage(PagePane& pane, QObject* parent) : SpokenPage(parent), pane_(pane) {
  connect(&pane_, &PagePane::PageShown, this, &SpokenPage::Changed);
  connect(pane_.html_view(), &QWebEngineView::loadStarted, this, &SpokenPage::Changed);
}

// The browser's own hidden state, not whether it is on screen: the window shows itself only
// after the first page, and the repair of an undrawn page hides the browser for a moment.
bool WebSpokenPage::ShowsText() const { return !pane_.html_view()->isHidden(); }

void WebSpokenPage::ReadText(size_t limit, std::function<void(std::u16string)> take) {
  QPointer<WebSpokenPage> alive(this);
  pane_.html_view()->page()->runJavaScript(ReaderScript() + QStringLiteral(".read(%1)").arg(limit),
                                           QWebEngineScript::ApplicationWorld,
                                           [alive, take = std::move(take)](const QVariant& text) {
                                             if (!alive.isNull()) take(text.toString().toStdU16String());
                                           });
}

void WebSpokenPage::ShowWord(size_t offset, size_t length) {
  CallReader(QStringLiteral("show(%1, %2)").arg(offset).arg(length));
}

void WebSpokenPage::ClearWord() { CallReader(QStringLiteral("clear()")); }

void WebSpokenPage::CallReader(const QString& call) {
  pane_.html_view()->page()->runJavaScript(
      QStringLiteral("window.lumireadSpoken !== undefined && window.lumireadSpoken.") + call,
      QWebEngineScript::ApplicationWorld);
}

}  // namespace lumiread
