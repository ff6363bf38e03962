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

// Switches for what no profile or page setting reaches: the engine's own network features
// and its process model. The engine reads them once, when it starts. Peer connections open
// their sockets past the request interceptor, in every window of every profile (a frame a
// page makes itself, a help page): no UDP at all; every name and address the network stack
// would look up (a relay server's, a proxy's) is not found, so no TCP connection and no DNS
// query leaves; and should a connection get that far, it goes to a proxy nobody serves,
// loopback addresses included.
constexpr char kEngineSwitches[] =
    " --disable-background-networking --dns-prefetch-disable --no-pings"
    " --force-webrtc-ip-handling-policy=disable_non_proxied_udp"
    " \"--host-resolver-rules=MAP * ~NOTFOUND\""
    " --proxy-server=http://127.0.0.1:1 --proxy-bypass-list=<-loopback>"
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

void SwitchEngineNetworkOff() {
  static bool engine_switched = false;
  if (engine_switched) return;
  engine_switched = true;
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", qgetenv("QTWEBENGINE_CHROMIUM_FLAGS") + kEngineSwitches);
}

QWebEngineProfile* NewClosedProfile(QObject* parent) {
  SwitchEngineNetworkOff();
  auto* profile = new QWebEngineProfile(parent);  // no storage name: nothing is kept on disk
  SealWebProfile(profile);
  return profile;
}

void SealWebProfile(QWebEngineProfile* profile) {
  InstallRunFolderScheme(profile);
  profile->setUrlRequestInterceptor(new BookOnlyInterceptor(profile));
  SwitchProfileFeaturesOff(profile);
}

void SwitchProfileFeaturesOff(QWebEngineProfile* profile) {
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

QStringList ClosedPage::chooseFiles(FileSelectionMode, const QStringList&, const QStringList&) { return {}; }

}  // namespace lumiread
