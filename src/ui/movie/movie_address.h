// The addresses of the movie windows under the player host of the lumiread scheme:
//   lumiread://player/ruffle/<file>        the movie player's own files, next to the program
//   lumiread://player/movie/<id>/          the player page number id (of a movie stage)
//   lumiread://player/movie/<id>/<name>    a file of the running movie number id, through its
//                                          window's content loader
// One host gives the player page, the player and the movie one origin, so the player's own
// requests need no cross-origin permission. And the commands a movie sends by address.
#pragma once

#include <QUrl>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumiread {

// A file of the movie player.
QUrl PlayerFileUrl(const QString& file);

// A new number for a player page or a movie, never given before in this run.
uint64_t NewPlayerNumber();

// The player page number id (name empty), or a file of movie id by its windows-1251 name.
QUrl MovieUrl(uint64_t id, std::string_view name = {});

// The folder of a windows-1251 file name: its movie address up to the last '/'.
QUrl MovieFolderUrl(uint64_t id, std::string_view name);

struct PlayerRequest {
  enum class Kind {
    kPlayerFile,    // file: a plain file name of the player
    kMoviePage,     // id
    kMovieFile,     // id, name (windows-1251, query cut off)
    kMovieCommand,  // id, command
  };
  Kind kind = Kind::kPlayerFile;
  uint64_t id = 0;
  std::string name = {};
  std::string command = {};
  QString file = {};
};

// What an address of the player host asks for; nullopt for any other address, or a player
// file name that is not a plain name.
std::optional<PlayerRequest> ParsePlayerUrl(const QUrl& url);

// The command an address carries: the rest of "fscmd:" or of a leading "fscmd%3A",
// percent-decoded as the plug-in host decodes commands and, when it is UTF-8 text, converted
// to windows-1251; nullopt otherwise.
std::optional<std::string> MovieCommand(std::string_view address);

}  // namespace lumiread
