#include "ui/web/page_script.h"

#include <QFile>

#include "ui/web/escaped_text.h"
#include "ui/web/run_folder_scheme.h"

// The resources of a static library are registered by hand, once, outside any namespace.
static void InitPageScriptResource() { Q_INIT_RESOURCE(web_scripts); }

namespace lumiread {
namespace {

// Console messages are the channel to the view: they arrive in order with the page's
// own events, need no library in every page and expose no object to page scripts.
// A page that fakes one gains nothing it could not do by navigating itself.
const QString kOfferPrefix = QStringLiteral("\u0001lumiread-offer\u0001");
const QString kHistoryPrefix = QStringLiteral("\u0001lumiread-history\u0001");

}  // namespace

QString PageScriptSource() {
  static const QString kSource = [] {
    InitPageScriptResource();
    QFile file(QStringLiteral(":/lumiread/web/page_script.js"));
    // The script is compiled in: it can only be missing from a broken build.
    if (!file.open(QIODevice::ReadOnly)) qFatal("the page script resource is missing");
    QString text = QString::fromUtf8(file.readAll());
    text.replace(QStringLiteral("@offer-prefix@"), kOfferPrefix);
    text.replace(QStringLiteral("@history-prefix@"), kHistoryPrefix);
    text.replace(QStringLiteral("@own-protocol@"), QString::fromLatin1(kRunFolderScheme) + u':');
    return text;
  }();
  return kSource;
}

QString DecodeUtf8Escapes(const QString& address) {
  return QString::fromStdU16String(DecodeUtf8Escapes(address.toStdU16String()));
}

std::optional<QString> OfferedAddress(const QString& console_message) {
  if (!console_message.startsWith(kOfferPrefix)) return std::nullopt;
  return console_message.mid(kOfferPrefix.size());
}

std::optional<int> AskedHistorySteps(const QString& console_message) {
  if (!console_message.startsWith(kHistoryPrefix)) return std::nullopt;
  bool ok = false;
  const int steps = console_message.mid(kHistoryPrefix.size()).toInt(&ok);
  return ok && steps != 0 ? std::optional<int>(steps) : std::nullopt;
}

}  // namespace lumiread
