#include "ui/movie/player_page.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include "ui/movie/movie_address.h"
#include "ui/web/escaped_text.h"

// The resources of a static library are registered by hand, once, outside any namespace.
static void InitPlayerPageResource() { Q_INIT_RESOURCE(movie_pages); }

namespace lumiread {
namespace {

// The player page of a movie, compiled in; its place holders are filled in once each: the
// player's folder and its script.
const std::string& PageTemplate() {
  static const std::string kPage = [] {
    InitPlayerPageResource();
    QFile file(QStringLiteral(":/lumiread/movie/player_page.html"));
    // The page is compiled in: it can only be missing from a broken build.
    if (!file.open(QIODevice::ReadOnly)) qFatal("the movie player page resource is missing");
    return file.readAll().toStdString();
  }();
  return kPage;
}

// Replaces the one place holder in page: the texts put in are never searched again.
void Fill(std::string& page, std::string_view place_holder, const std::string& text) {
  page.replace(page.find(place_holder), place_holder.size(), text);
}

// A new value for the page's script nonce: what the page did not bring, does not run.
std::string NewNonce() {
  quint32 words[4];
  QRandomGenerator::system()->fillRange(words);
  return QByteArray(reinterpret_cast<const char*>(words), sizeof words).toBase64().toStdString();
}

// JSON for a script: it may hold "</script>" inside a string; the escape keeps the HTML parser
// out of it.
QString ScriptJson(const QJsonDocument& json) {
  QString text = QString::fromUtf8(json.toJson(QJsonDocument::Compact));
  text.replace(u'<', QStringLiteral("\\u003c"));
  return text;
}

}  // namespace

std::string PlayerOptions(const PlayerPageMovie& movie) {
  // Pairs in order, read here: the player would read a text of flashvars as UTF-8 only.
  QJsonArray parameters;
  for (const auto& [name, value] : ReadFlashvars(movie.flashvars))
    parameters.append(QJsonArray{QString::fromStdU16String(name), QString::fromStdU16String(value)});
  const QJsonObject load{
      {"url", movie.movie.toString(QUrl::FullyEncoded)},
      {"base", movie.base.toString(QUrl::FullyEncoded)},
      {"parameters", parameters},
      {"allowScriptAccess", true},  // otherwise the player keeps the movie's getURL from the page
      {"autoplay", "on"},
      {"unmuteOverlay", "hidden"},
      {"splashScreen", false},
      {"contextMenu", "off"},
      {"letterbox", "on"},
      {"openUrlMode", "allow"},
      {"allowNetworking", "all"},
      {"warnOnUnsupportedContent", false},
      // The page draws a still picture once (player_page.html) by the calls on a 2D canvas.
      {"preferredRenderer", "canvas"},
      {"showSwfDownload", false},
  };
  QJsonObject options_object{{"load", load}, {"silent", movie.silent}};
  if (movie.background)
    options_object.insert("background",
                          QStringLiteral("#%1").arg(*movie.background, 6, 16, QLatin1Char('0')));
  return ScriptJson(QJsonDocument(options_object)).toStdString();
}

QString PlayerText(const QString& text) {
  return ScriptJson(QJsonDocument(QJsonArray{text})) + QStringLiteral("[0]");
}

std::string PlayerPageHtml() {
  std::string page = PageTemplate();
  // First, and in every place: the texts filled in later may hold anything.
  const std::string nonce = NewNonce();
  for (size_t at = page.find("@nonce@"); at != std::string::npos;
       at = page.find("@nonce@", at + nonce.size()))
    page.replace(at, 7, nonce);
  Fill(page, "@folder@", PlayerFileUrl({}).toString(QUrl::FullyEncoded).toStdString());
  Fill(page, "@script@",
       PlayerFileUrl(QStringLiteral("ruffle.js")).toString(QUrl::FullyEncoded).toStdString());
  return page;
}

}  // namespace lumiread
