#include "ui/web/book_web_page.h"

#include <QApplication>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

#include "ui/web/closed_profile.h"
#include "ui/web/page_script.h"

namespace lumiread {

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
    return p;
  }();
  return profile;
}

BookWebPage::BookWebPage(QObject* parent) : ClosedPage(GetHtmlProfile(), parent) {
  QWebEngineScript script;
  script.setName(QStringLiteral("lumiread-page"));
  script.setSourceCode(PageScriptSource());
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(true);
  scripts().insert(script);
}

}  // namespace lumiread
