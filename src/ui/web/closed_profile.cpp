#include "ui/web/closed_profile.h"

#include <QHash>
#include <QSet>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>

#include "ui/web/run_folder_scheme.h"

namespace lumiread {

Q_LOGGING_CATEGORY(RefusalLog, "lumiread.refused", QtWarningMsg)

namespace {

// A page that floods requests is named once more when it passes this, then left alone.
constexpr int kLoggedPerPage = 20;
// Pages remembered; beyond this the memory starts afresh (a page may then be named again).
constexpr int kPagesRemembered = 64;

// Switches for the engine's own network features that no profile or page setting reaches.
// The engine reads them once, when it starts.
constexpr char kEngineSwitches[] =
    " --disable-background-networking --dns-prefetch-disable --no-pings"
    " --force-webrtc-ip-handling-policy=disable_non_proxied_udp"
    // Every page is of the one site of the player's scheme: one renderer process serves them.
    " --process-per-site";

class BookOnlyInterceptor : public QWebEngineUrlRequestInterceptor {
 public:
  using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

  // Called on the user-interface thread for every request of the profile's pages, frames
  // and workers: what the page script cannot see (pictures, styles, frames, sockets) ends here.
  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    if (StaysInTheBook(info.requestUrl())) return;
    info.block(true);
    LogRefusedAddress(info.firstPartyUrl(), info.requestUrl().toString());
  }
};

}  // namespace

void SetRefusalLogEnabled(bool enabled) {
  const_cast<QLoggingCategory&>(RefusalLog()).setEnabled(QtInfoMsg, enabled);
}

void LogRefusedAddress(const QUrl& page, const QString& address) {
  if (!RefusalLog().isInfoEnabled()) return;
  static QHash<QString, QSet<QString>> logged;
  if (logged.size() >= kPagesRemembered) logged.clear();
  const QString page_address = page.toString();
  QSet<QString>& addresses = logged[page_address];
  if (addresses.size() > kLoggedPerPage || addresses.contains(address)) return;
  addresses.insert(address);
  if (addresses.size() > kLoggedPerPage) {
    qCInfo(RefusalLog).noquote() << page_address << "refused more addresses; no more are named";
    return;
  }
  qCInfo(RefusalLog).noquote() << page_address << "refused" << address;
}

bool StaysInTheBook(const QUrl& address) {
  const QString scheme = address.scheme();
  return scheme == QLatin1String(kRunFolderScheme) || scheme == QLatin1String("data") ||
         scheme == QLatin1String("blob");
}

QWebEngineProfile* NewClosedProfile(QObject* parent) {
  static bool engine_switched = false;
  if (!engine_switched) {
    engine_switched = true;
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", qgetenv("QTWEBENGINE_CHROMIUM_FLAGS") + kEngineSwitches);
  }
  auto* profile = new QWebEngineProfile(parent);  // no storage name: nothing is kept on disk
  SealWebProfile(profile);
  return profile;
}

void SealWebProfile(QWebEngineProfile* profile) {
  InstallRunFolderScheme(profile);
  profile->setUrlRequestInterceptor(new BookOnlyInterceptor(profile));
  profile->setSpellCheckEnabled(false);
  profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
  profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
  QWebEngineSettings* settings = profile->settings();
  settings->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
  settings->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
  settings->setAttribute(QWebEngineSettings::TouchIconsEnabled, false);
  settings->setAttribute(QWebEngineSettings::HyperlinkAuditingEnabled, false);
  settings->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
  settings->setAttribute(QWebEngineSettings::AllowRunningInsecureContent, false);
  settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
  settings->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
}

}  // namespace lumiread
