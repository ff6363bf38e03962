/*
 * Builds and parses the player-host addresses of the run-folder scheme, and pulls movie commands
 * out of them. PlayerUrl is the one builder; ParsePlayerUrl reverses it, sorting a path into a
 * player file, the player page, a movie command or a movie file. Movie names travel as
 * windows-1251 bytes and are converted to and from UTF-16 at these edges.
 */
#include "ui/movie/movie_address.h"

#include <charconv>

#include "flash/percent_decode.h"
#include "text/text_codec.h"
#include "ui/web/run_folder_scheme.h"

namespace lumiread {
namespace {

constexpr std::string_view kPlayerFilesPath = "/ruffle/";
constexpr std::string_view kMoviePath = "/movie/";
constexpr std::string_view kCommandScheme = "fscmd:";
constexpr std::string_view kCommandPrefix = "fscmd%3a";

// Only ASCII capitals are folded, so the prefix must already be lower case; for example "FsCmd%3A"
// matches kCommandPrefix.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    const char c = text[i];
    const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower != prefix[i]) return false;
  }
  return true;
}

QUrl PlayerUrl(const QString& path) {
  QUrl url;
  url.setScheme(kRunFolderScheme);
  url.setHost(kPlayerHost);
  // The path is taken as decoded text, so a '%' in a name stays a literal character and QUrl
  // encodes it.
  url.setPath(path, QUrl::DecodedMode);
  return url;
}

QString MoviePath(uint64_t id, std::string_view name) {
  return QString::fromLatin1(kMoviePath.data(), kMoviePath.size()) + QString::number(id) + u'/' +
         QString::fromStdU16String(Cp1251ToUtf16(name));
}

bool IsPlainFileName(const QString& name) {
  // Names that are empty or start with '.' are refused, and only ASCII letters, digits, '.', '-'
  // and '_' pass, so a name can hold no '/'.
  if (name.isEmpty() || name.startsWith(u'.')) return false;
  for (const QChar c : name) {
    if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != u'.' && c != u'-' && c != u'_') return false;
  }
  return true;
}

}  // namespace

uint64_t NewPlayerNumber() {
  // The counter starts at 0, so the first number handed out is 1, and ParsePlayerUrl can refuse id
  // 0.
  static uint64_t last = 0;
  return ++last;
}

QUrl PlayerFileUrl(const QString& file) {
  return PlayerUrl(QString::fromLatin1(kPlayerFilesPath.data(), kPlayerFilesPath.size()) + file);
}

QUrl MovieUrl(uint64_t id, std::string_view name) { return PlayerUrl(MoviePath(id, name)); }

QUrl MovieFolderUrl(uint64_t id, std::string_view name) {
  // The folder keeps its trailing slash: "pics/a.swf" gives movie/<id>/pics/, while a name without
  // '/' gives the page address movie/<id>/.
  const size_t slash = name.find_last_of('/');
  return MovieUrl(id, slash == std::string_view::npos ? std::string_view{} : name.substr(0, slash + 1));
}

std::optional<PlayerRequest> ParsePlayerUrl(const QUrl& url) {
  if (url.scheme() != kRunFolderScheme || url.host() != kPlayerHost) return std::nullopt;
  // Prefixes and the id are read from the encoded path, where a percent-encoded character cannot
  // pass for a '/'.
  const std::string encoded = url.path(QUrl::FullyEncoded).toStdString();
  if (encoded.starts_with(kPlayerFilesPath)) {
    const QString file = url.path(QUrl::FullyDecoded).mid(static_cast<int>(kPlayerFilesPath.size()));
    if (!IsPlainFileName(file)) return std::nullopt;
    return PlayerRequest{.kind = PlayerRequest::Kind::kPlayerFile, .file = file};
  }
  if (!encoded.starts_with(kMoviePath)) return std::nullopt;
  const std::string_view rest = std::string_view(encoded).substr(kMoviePath.size());
  uint64_t id = 0;
  // from_chars reads only the leading digits: "12/a.swf" gives id 12 with end at the '/'. No
  // digits, an overflow, id 0 or a character other than '/' after the number refuses the address.
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), id);
  if (error != std::errc() || id == 0 || end == rest.data() + rest.size() || *end != '/') return std::nullopt;
  const std::string_view relative(end + 1, rest.data() + rest.size() - end - 1);
  if (relative.empty()) return PlayerRequest{.kind = PlayerRequest::Kind::kMoviePage, .id = id};

  // A relative "fscmd%3A..." request arrives resolved against the movie's folder: the command
  // is everything from that path piece on, the query included.
  for (size_t piece = 0; piece != std::string_view::npos;) {
    // Each path piece is tried in turn: piece moves to just past each '/', and the loop stops
    // after the last piece is tried.
    if (StartsWithNoCase(relative.substr(piece), kCommandPrefix)) {
      std::string address(relative.substr(piece));
      if (url.hasQuery()) address += '?' + url.query(QUrl::FullyEncoded).toStdString();
      // MovieCommand cannot give nullopt here, because the address starts with the prefix it looks
      // for.
      return PlayerRequest{
          .kind = PlayerRequest::Kind::kMovieCommand, .id = id, .command = *MovieCommand(address)};
    }
    piece = relative.find('/', piece);
    if (piece != std::string_view::npos) ++piece;
  }

  const QString decoded = url.path(QUrl::FullyDecoded);
  // The name is the decoded path after the slash that ends the id; the query is not part of the
  // path.
  const QString name = decoded.mid(decoded.indexOf(u'/', static_cast<int>(kMoviePath.size())) + 1);
  // A character windows-1251 lacks becomes '?', which no page file name holds.
  return PlayerRequest{
      .kind = PlayerRequest::Kind::kMovieFile, .id = id, .name = Utf16ToCp1251(name.toStdU16String())};
}

namespace {

// Movies played here encode their text as UTF-8, while commands are handled as windows-1251
// text, as the plug-in delivered them. Bytes that are not UTF-8 are taken as 8-bit text already.
std::string CommandText(std::string decoded) {
  // A round trip tells UTF-8 apart from other bytes: when decoding to UTF-16 and back does not
  // give the same bytes, the text is returned unchanged.
  const std::u16string text = Utf8ToUtf16(decoded);
  if (Utf16ToUtf8(text) != decoded) return decoded;
  return Utf16ToCp1251(text);
}

}  // namespace

std::optional<std::string> MovieCommand(std::string_view address) {
  // "fscmd:" is tried before "fscmd%3a"; either is matched regardless of letter case, and only the
  // rest after it is percent-decoded.
  for (std::string_view prefix : {kCommandScheme, kCommandPrefix}) {
    if (StartsWithNoCase(address, prefix)) return CommandText(PercentDecode(address.substr(prefix.size())));
  }
  return std::nullopt;
}

}  // namespace lumiread
