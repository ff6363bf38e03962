#include "ui/web/page_script.h"

#include <QFile>
#include <QStringDecoder>

#include "ui/web/run_folder_scheme.h"

// The resources of a static library are registered by hand, once, outside any namespace.
static void InitPageScriptResource() { Q_INIT_RESOURCE(web_scripts); }

namespace lumiread {
namespace {

// Console messages are the channel to the view: they arrive in order with the page's
// own events, need no library in every page and expose no object to page scripts.
// A page that fakes one gains nothing it could not do by navigating itself.
const QString kOfferPrefix = QStringLiteral("\u0001lumiread-offer\u0001");

}  // namespace

QString PageScriptSource() {
  static const QString kSource = [] {
    InitPageScriptResource();
    QFile file(QStringLiteral(":/lumiread/web/page_script.js"));
    // The script is compiled in: it can only be missing from a broken build.
    if (!file.open(QIODevice::ReadOnly)) qFatal("the page script resource is missing");
    QString text = QString::fromUtf8(file.readAll());
    text.replace(QStringLiteral("@offer-prefix@"), kOfferPrefix);
    text.replace(QStringLiteral("@own-protocol@"), QString::fromLatin1(kRunFolderScheme) + u':');
    return text;
  }();
  return kSource;
}

QString DecodeUtf8Escapes(const QString& address) {
  const auto digit = [](QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    return -1;
  };
  // The byte escaped at at, or -1.
  const auto escaped = [&](qsizetype at) {
    if (at + 2 >= address.size() || address[at] != u'%') return -1;
    const int high = digit(address[at + 1]);
    const int low = digit(address[at + 2]);
    return high < 0 || low < 0 ? -1 : high * 16 + low;
  };
  QString decoded;
  decoded.reserve(address.size());
  for (qsizetype i = 0; i < address.size();) {
    const int lead = escaped(i);
    // The sequence's length by its lead byte: escaped ASCII and stray bytes stay as written.
    const int length = lead >= 0xC2 && lead <= 0xDF   ? 2
                       : lead >= 0xE0 && lead <= 0xEF ? 3
                       : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                      : 0;
    QByteArray bytes;
    for (int k = 0; k < length; ++k) {
      const int byte = escaped(i + 3 * k);
      if (byte < 0 || (k > 0 && (byte & 0xC0) != 0x80)) break;
      bytes += static_cast<char>(byte);
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = length > 0 && bytes.size() == length ? utf8.decode(bytes) : QString();
    if (text.isEmpty() || utf8.hasError()) {
      decoded += address[i++];
    } else {
      decoded += text;
      i += 3 * length;
    }
  }
  return decoded;
}

std::optional<QString> OfferedAddress(const QString& console_message) {
  if (!console_message.startsWith(kOfferPrefix)) return std::nullopt;
  return console_message.mid(kOfferPrefix.size());
}

}  // namespace lumiread
