#include "ui/movie/movie_address.h"

#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QMouseEvent>

#include "ui/movie/movie_input_filter.h"

namespace lumiread {
namespace {

// The prefix and its %3A match in any case. Only upper-case hex escapes decode as written: %6a
// gives 0x60, since a counts as 0. Decoded UTF-8 becomes 8-bit text (six bytes give three), other
// bytes pass through, and a player URL is never a command here.
TEST(MovieAddressTest, CommandsAreDecodedLikeThePluginHostDecodesThem) {
  struct Case {
    std::string_view address;
    std::optional<std::string> command;
  };
  const Case cases[] = {
      {"fscmd%3AStoreInfo%3DType%3Dright", "StoreInfo=Type=right"},
      {"FSCMD%3acmd%3Dgo://next", "cmd=go://next"},
      {"fscmd:StoreInfo=Type=right&Text=a%20b", "StoreInfo=Type=right&Text=a b"},
      {"fscmd:a%6a+b", std::string("a\x60+b")},  // lower-case hex digits count as 0; '+' stays
      {"fscmd:", ""},
      {"fscmd:StoreInfo=Enter%3D%D0%A2%D1%80%D0%B8", "StoreInfo=Enter=\xD2\xF0\xE8"},  // UTF-8 "Три"
      {"fscmd:StoreInfo=%E0", "StoreInfo=\xE0"},  // not UTF-8: already 8-bit text
      {"go://next", std::nullopt},
      {"lumiread://player/movie/1/fscmd%3Ax", std::nullopt},  // only as a movie request
  };
  for (const Case& c : cases) EXPECT_EQ(MovieCommand(c.address), c.command) << c.address;
}

// The name's 8-bit letters, slash, '#' and '?' must survive the URL and parse back unchanged.
// MovieFolderUrl keeps the name up to its last slash, shown as Unicode, or the root if it has
// none.
TEST(MovieAddressTest, MovieUrlsRoundTripWindows1251Names) {
  const std::string name = "\xF3\xF0\xEE\xEA 1/clip #2?.swf";  // "урок 1/clip #2?.swf"
  const QUrl url = MovieUrl(7, name);
  EXPECT_EQ(url.scheme(), "lumiread");
  EXPECT_EQ(url.host(), "player");
  const std::optional<PlayerRequest> request = ParsePlayerUrl(url);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->kind, PlayerRequest::Kind::kMovieFile);
  EXPECT_EQ(request->id, 7u);
  EXPECT_EQ(request->name, name);
  EXPECT_EQ(MovieFolderUrl(7, name).toString(), "lumiread://player/movie/7/урок 1/");
  EXPECT_EQ(MovieFolderUrl(7, "clip.swf").toString(), "lumiread://player/movie/7/");
}

// Accepted: the movie root with its slash, files with the query dropped and escapes decoded, fscmd
// at any depth with its query kept, and one plain ruffle file. Refused: '..', subfolders or
// leading dots under ruffle, id 0, non-numeric or overflowing ids, no slash after the id, and
// other hosts or schemes.
TEST(MovieAddressTest, PlayerRequestsAreTold) {
  using Kind = PlayerRequest::Kind;
  struct Case {
    const char* url;
    std::optional<Kind> kind;
    uint64_t id;
    std::string text;  // name, command or player file
  };
  const Case cases[] = {
      {"lumiread://player/movie/3/", Kind::kMoviePage, 3, ""},
      {"lumiread://player/movie/3/data.txt?x=1", Kind::kMovieFile, 3, "data.txt"},
      {"lumiread://player/movie/3/sub/a%20b.txt", Kind::kMovieFile, 3, "sub/a b.txt"},
      {"lumiread://player/movie/3/fscmd%3AStoreInfo%3DType%3Dright", Kind::kMovieCommand, 3,
       "StoreInfo=Type=right"},
      {"lumiread://player/movie/3/sub/fscmd%3Acmd%3Dgo://next?a=%3F", Kind::kMovieCommand, 3,
       "cmd=go://next?a=?"},
      {"lumiread://player/ruffle/ruffle.js", Kind::kPlayerFile, 0, "ruffle.js"},
      {"lumiread://player/ruffle/../secret", std::nullopt, 0, ""},
      {"lumiread://player/ruffle/a/b.js", std::nullopt, 0, ""},
      {"lumiread://player/ruffle/.hidden", std::nullopt, 0, ""},
      {"lumiread://player/movie/0/x", std::nullopt, 0, ""},
      {"lumiread://player/movie/x/y", std::nullopt, 0, ""},
      {"lumiread://player/movie/3", std::nullopt, 0, ""},
      {"lumiread://player/movie/99999999999999999999999/x", std::nullopt, 0, ""},
      {"lumiread://run/movie/3/x", std::nullopt, 0, ""},
      {"go://next", std::nullopt, 0, ""},
  };
  for (const Case& c : cases) {
    const std::optional<PlayerRequest> request = ParsePlayerUrl(QUrl(QString::fromUtf8(c.url)));
    ASSERT_EQ(request.has_value(), c.kind.has_value()) << c.url;
    if (!request) continue;
    EXPECT_EQ(request->kind, *c.kind) << c.url;
    EXPECT_EQ(request->id, c.id) << c.url;
    // Each kind keeps its text in a different field, so picking the right one lets a single column
    // hold all of them.
    const std::string text = request->kind == Kind::kMovieCommand ? request->command
                             : request->kind == Kind::kPlayerFile ? request->file.toStdString()
                                                                  : request->name;
    EXPECT_EQ(text, c.text) << c.url;
  }
}

// Right-button presses, releases and double-clicks and mouse context menus are dropped. The same
// events with the left button pass, as does a move with the right button held.
TEST(MovieInputTest, OnlyRightClicksAndContextMenusAreDropped) {
  const QPointF at(5, 5);
  for (const QEvent::Type type :
       {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick}) {
    const QMouseEvent right(type, at, at, Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    const QMouseEvent left(type, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    EXPECT_TRUE(IsDroppedMovieInput(right)) << type;
    EXPECT_FALSE(IsDroppedMovieInput(left)) << type;
  }
  const QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(5, 5));
  EXPECT_TRUE(IsDroppedMovieInput(menu));
  const QMouseEvent move(QEvent::MouseMove, at, at, Qt::NoButton, Qt::RightButton, Qt::NoModifier);
  EXPECT_FALSE(IsDroppedMovieInput(move));
}

}  // namespace
}  // namespace lumiread
