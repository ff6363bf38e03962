// The player's own URL scheme. lumiread://run/<path in the run folder>: pages, pictures,
// sounds and movies in the run folder load through it, a placeholder with its content from
// memory and any other file from disk, so the web engine never reads the placeholders' token
// bytes. lumiread://player/...: the movie windows' player and their movies, served by the
// handler the movie windows set.
#pragma once

#include <QUrl>
#include <functional>
#include <string>

class QWebEngineProfile;
class QWebEngineUrlRequestJob;

namespace lumiread {

inline constexpr char kRunFolderScheme[] = "lumiread";
inline constexpr char kRunFolderHost[] = "run";
inline constexpr char kPlayerHost[] = "player";

// Answers every request for the player host (on the user-interface thread). Without one
// such requests are not found.
using PlayerRequestHandler = std::function<void(QWebEngineUrlRequestJob* job)>;
void SetPlayerRequestHandler(PlayerRequestHandler handler);

// Declares the scheme to the web engine. Call once, before the QApplication exists.
void RegisterRunFolderScheme();

// Serves the scheme in the profile (once per profile).
void InstallRunFolderScheme(QWebEngineProfile* profile);

// The folder the run host serves: the run's own folder (ending in '/'), set by the program
// once it made it; empty (the start) serves nothing.
void ServeRunFolder(std::string folder);

// The scheme URL of a file in the run folder; an empty URL when the path is not
// inside the run folder.
QUrl RunFolderUrl(const std::string& path);

enum class RunFolderLookup {
  kFound,     // path is a regular file inside the run folder
  kNotFound,  // not the scheme, or no such file
  kDenied,    // the address leads outside the run folder
};

// The file a scheme URL stands for, after percent-decoding, ".." and symbolic links;
// the query and the fragment are ignored. *path is set only for kFound.
RunFolderLookup LookUpRunFolderUrl(const QUrl& url, std::string* path);

}  // namespace lumiread
