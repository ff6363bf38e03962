/*
 * Serves the engine's requests for player addresses: the player's own files from the found folder,
 * each stage's player page, and each running movie's files and commands. ServePlayerRequest
 * dispatches them once InstallPlayerRequests has registered it. The player folder is the one
 * SetPlayerFilesFolder gave when it has been called; otherwise FindPlayerFiles searches once per
 * run and the result is kept. Movie requests reach a window only through MovieStage::FindMovie, so
 * a movie that has ended gets no files and its commands are dropped.
 */
#include "ui/movie/player_requests.h"

#include <QBuffer>
#include <QHash>
#include <QSet>
#include <QWebEngineUrlRequestJob>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <utility>

#include "folders/whole_file.h"
#include "ui/movie/movie_address.h"
#include "ui/movie/movie_stage.h"
#include "ui/movie/movie_window.h"
#include "ui/movie/player_files.h"
#include "ui/web/content_types.h"
#include "ui/web/run_folder_scheme.h"

namespace lumiread {
namespace {

// Empty until SetPlayerFilesFolder is called. Once set, it wins over the searched folder for the
// rest of the run.
std::optional<std::string>& FolderOverride() {
  static std::optional<std::string> folder;
  return folder;
}

// A page file handed to the engine without a copy: the device keeps it alive.
class PageFileDevice : public QBuffer {
 public:
  // fromRawData points the buffer at file_'s bytes without copying, so the device must live as
  // long as the engine reads them. Making it the job's child ties its life to the request.
  PageFileDevice(PageFile file, QObject* parent) : QBuffer(parent), file_(std::move(file)) {
    setData(QByteArray::fromRawData(reinterpret_cast<const char*>(file_.data()),
                                    static_cast<qsizetype>(file_.size())));
    open(QIODevice::ReadOnly);
  }

 private:
  PageFile file_;
};

void Reply(QWebEngineUrlRequestJob* job, const std::string& type, QByteArray bytes) {
  // The job parents the device, so it goes with the request.
  auto* device = new QBuffer(job);
  device->setData(std::move(bytes));
  device->open(QIODevice::ReadOnly);
  job->reply(QByteArray::fromStdString(type), device);
}

// The player's files are large (the engine's code) and the same for every movie: read once
// from where they are.
void ServePlayerFile(QWebEngineUrlRequestJob* job, const QString& file) {
  // Entries are keyed by full path, so a folder set later is served from its own entries. A failed
  // read is not stored and is tried again on the next request.
  static QHash<QString, QByteArray> cache;
  const std::string folder = PlayerFilesFolder();
  const std::string path = folder + file.toStdString();
  auto it = cache.find(QString::fromStdString(path));
  if (it == cache.end()) {
    const FileBuffer content = folder.empty() ? FileBuffer() : ReadWholeFile(path);
    if (!content.valid()) {
      // Without its files no movie plays, and the windows only stay empty: say which is missing.
      static QSet<QString> told;
      // Each missing file name is reported once per run, whatever folder it was looked for in.
      if (!told.contains(file)) {
        told.insert(file);
        if (folder.empty()) {
          std::fprintf(stderr,
                       "lumiread: the movie player is installed nowhere this program looks (beside it, "
                       "the data folders' lumiread/ruffle/, a lumiread program on PATH), so movies "
                       "cannot play\n");
        } else {
          std::fprintf(stderr,
                       "lumiread: the movie player's file %s cannot be read, so movies cannot play "
                       "(a build copies the player from node_modules, which scripts/setup fills)\n",
                       path.c_str());
        }
      }
      return job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    }
    it = cache.insert(QString::fromStdString(path), QByteArray(reinterpret_cast<const char*>(content.data()),
                                                               static_cast<qsizetype>(content.size())));
  }
  // The type is chosen from the file name, with no content passed for it to look at.
  Reply(job, ContentTypeForFile(file.toStdString(), {}), *it);
}

void ServePlayerRequest(QWebEngineUrlRequestJob* job) {
  const std::optional<PlayerRequest> request = ParsePlayerUrl(job->requestUrl());
  // An address that does not parse as a player request fails with UrlNotFound.
  if (!request) return job->fail(QWebEngineUrlRequestJob::UrlNotFound);
  if (request->kind == PlayerRequest::Kind::kPlayerFile) return ServePlayerFile(job, request->file);
  if (request->kind == PlayerRequest::Kind::kMoviePage) {
    const MovieStage* stage = MovieStage::FindByPageId(request->id);
    // A page number that no stage holds any more fails.
    if (stage == nullptr) return job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return Reply(job, "text/html; charset=utf-8", QByteArray::fromStdString(stage->player_page()));
  }
  MovieWindow* window = MovieStage::FindMovie(request->id);
  // A movie that ended gets nothing, and its commands are dropped.
  if (window == nullptr) return job->fail(QWebEngineUrlRequestJob::UrlNotFound);
  switch (request->kind) {
    case PlayerRequest::Kind::kMovieCommand:
      // Answered first: the handler may end this very movie.
      Reply(job, "text/plain", {});
      window->TakeCommand(request->command);
      return;
    case PlayerRequest::Kind::kMovieFile:
      break;
    // These kinds returned above; they are listed so the switch names every kind.
    case PlayerRequest::Kind::kMoviePage:
    case PlayerRequest::Kind::kPlayerFile:
      return;
  }
  // The first time the player asks for the movie by its own name, this hands over the bytes
  // LoadMovie read. Any other file goes to the window's loader.
  PageFile file = window->ReadMovieFile(request->name);
  if (!file.valid()) return job->fail(QWebEngineUrlRequestJob::UrlNotFound);
  // The content type looks at the name and at no more than kCharsetPrescanBytes from the file's
  // start.
  const std::string type = ContentTypeForFile(request->name, file.view().substr(0, kCharsetPrescanBytes));
  job->reply(QByteArray::fromStdString(type), new PageFileDevice(std::move(file), job));
}

}  // namespace

void InstallPlayerRequests() {
  // The static initializer runs once, so only the first call registers the handler.
  static const bool kInstalled = [] {
    SetPlayerRequestHandler(ServePlayerRequest);
    return true;
  }();
  (void)kInstalled;
}

std::string PlayerFilesFolder() {
  if (FolderOverride()) return *FolderOverride();
  // Searched on the first call made without an override and kept for the run, so a player
  // installed later is not seen.
  static const std::string kFolder = FindPlayerFiles(CurrentPlayerFilePlaces(
      {LUMIREAD_PLAYER_FILES_INSTALLED, LUMIREAD_PLAYER_FILES_BUILT}, LUMIREAD_PLAYER_FILES_FROM_PROGRAM));
  return kFolder;
}

// This looks at the disk on every call. A found folder whose ruffle.js has since gone, or a given
// folder without it, reads as not found.
bool PlayerFilesFound() {
  const std::string folder = PlayerFilesFolder();
  std::error_code error;
  return !folder.empty() && std::filesystem::is_regular_file(folder + "ruffle.js", error);
}

void SetPlayerFilesFolder(std::string folder) {
  // The slash lets callers append file names directly, as ServePlayerFile and PlayerFilesFound do.
  if (!folder.ends_with('/')) folder += '/';
  FolderOverride() = std::move(folder);
}

}  // namespace lumiread
