#include "ui/movie/player_page.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "ui/movie/movie_address.h"

namespace lumiread {
namespace {

// Filled in once each: the player's folder, its script and the movie's options (JSON).
constexpr char kPage[] = R"html(<!DOCTYPE html>
<html><head><meta charset="utf-8">
<style>
html, body { margin: 0; padding: 0; width: 100%; height: 100%; overflow: hidden; background: #000; }
ruffle-player { display: block; width: 100%; height: 100%; }
</style>
<script>window.RufflePlayer = { config: { publicPath: '@folder@', polyfills: false } };</script>
<script src="@script@"></script>
</head><body><script>
(function () {
  'use strict';
  const options = @options@;
  // Right clicks are the window's to drop; this keeps any that slip through from the page.
  document.addEventListener('contextmenu', function (event) { event.preventDefault(); }, true);
  // loadVariables("fscmd:...") asks for an address of its own scheme: it goes to the movie's
  // folder as "fscmd%3A...", where the scheme handler takes commands.
  const fetchBefore = window.fetch;
  window.fetch = function (input) {
    const address = input instanceof Request ? input.url : String(input);
    if (!/^fscmd:/i.test(address)) return fetchBefore.apply(this, arguments);
    return fetchBefore.call(this, options.load.base + 'fscmd%3A' + address.slice(6).replace(/#/g, '%23'));
  };
  const player = window.RufflePlayer.newest().createPlayer();
  document.body.appendChild(player);
  player.ruffle().load(options.load);
})();
</script></body></html>
)html";

// Replaces the one place holder in page: the texts put in are never searched again.
void Fill(std::string& page, std::string_view place_holder, const std::string& text) {
  page.replace(page.find(place_holder), place_holder.size(), text);
}

}  // namespace

std::string PlayerPageHtml(const PlayerPageMovie& movie) {
  const QJsonObject load{
      {"url", movie.movie.toString(QUrl::FullyEncoded)},
      {"base", movie.base.toString(QUrl::FullyEncoded)},
      {"parameters",
       QString::fromUtf8(movie.flashvars.data(), static_cast<qsizetype>(movie.flashvars.size()))},
      {"allowScriptAccess", true},  // otherwise the player keeps the movie's getURL from the page
      {"autoplay", "on"},
      {"unmuteOverlay", "hidden"},
      {"splashScreen", false},
      {"contextMenu", "off"},
      {"letterbox", "on"},
      {"openUrlMode", "allow"},
      {"allowNetworking", "all"},
      {"warnOnUnsupportedContent", false},
      {"showSwfDownload", false},
  };
  QString options =
      QString::fromUtf8(QJsonDocument(QJsonObject{{"load", load}}).toJson(QJsonDocument::Compact));
  // JSON may hold "</script>" inside a string; the escape keeps the HTML parser out of it.
  options.replace(u'<', QStringLiteral("\\u003c"));
  std::string page = kPage;
  Fill(page, "@folder@", PlayerFileUrl({}).toString(QUrl::FullyEncoded).toStdString());
  Fill(page, "@script@",
       PlayerFileUrl(QStringLiteral("ruffle.js")).toString(QUrl::FullyEncoded).toStdString());
  Fill(page, "@options@", options.toStdString());
  return page;
}

}  // namespace lumiread
