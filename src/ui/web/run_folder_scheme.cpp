/*
 * Serves the lumiread scheme to the web engine. Requests for the player host go to a handler set
 * from outside. Every other request is resolved through LookUpRunFolderUrl to a run-folder file,
 * which is streamed back through a RunFileDevice owned by the job. The served folder and the
 * player handler are function-local statics shared by the setters and the request handler.
 * RegisterRunFolderScheme must run before the QApplication exists, and InstallRunFolderScheme runs
 * once per profile.
 */
#include "ui/web/run_folder_scheme.h"

#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <cerrno>
#include <optional>
#include <string_view>
#include <utility>

#include "redirect/run_file_lookup.h"
#include "redirect/run_file_reader.h"
#include "ui/web/content_types.h"
#include "ui/web/run_file_device.h"

namespace lumiread {
namespace {

// A function-local static, so the handler exists from first use regardless of the order in which
// statics are initialised.
PlayerRequestHandler& PlayerHandler() {
  static PlayerRequestHandler handler;
  return handler;
}

// User-interface thread only, like the requests that read it.
std::string& ServedFolder() {
  static std::string folder;
  return folder;
}

class RunFolderSchemeHandler : public QWebEngineUrlSchemeHandler {
 public:
  using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

  void requestStarted(QWebEngineUrlRequestJob* job) override {
    if (job->requestUrl().host() == kPlayerHost) {
      if (!PlayerHandler()) return job->fail(QWebEngineUrlRequestJob::UrlNotFound);
      return PlayerHandler()(job);
    }
    std::string path;
    // Only kFound fills path; kDenied and kNotFound become distinct engine errors.
    switch (LookUpRunFolderUrl(job->requestUrl(), &path)) {
      case RunFolderLookup::kDenied:
        return job->fail(QWebEngineUrlRequestJob::RequestDenied);
      case RunFolderLookup::kNotFound:
        return job->fail(QWebEngineUrlRequestJob::UrlNotFound);
      case RunFolderLookup::kFound:
        break;
    }
    RunFileReader reader;
    if (!reader.Open(path)) {
      // The errno left by the failed open separates a permission refusal (EACCES) from a missing
      // file.
      return job->fail(errno == EACCES ? QWebEngineUrlRequestJob::RequestDenied
                                       : QWebEngineUrlRequestJob::UrlNotFound);
    }
    // With no known size, no head is read and head_size stays -1, so the job fails below and *size
    // is only dereferenced when present.
    const std::optional<uint64_t> size = reader.Size();
    char head[kCharsetPrescanBytes];
    const ssize_t head_size = size ? reader.Read(head, sizeof head) : -1;
    // Reading the head moved the reader, so it must return to 0 or the device would stream the
    // file without its first bytes.
    if (head_size < 0 || reader.Seek(0, SEEK_SET) != 0)
      return job->fail(QWebEngineUrlRequestJob::RequestFailed);
    // Typed by the name asked for, which a link in the run folder may not share.
    const std::string type = ContentTypeForFile(job->requestUrl().path().toStdString(),
                                                std::string_view(head, static_cast<size_t>(head_size)));
    // The job owns the device, so it lives exactly as long as the engine reads it.
    auto* device = new RunFileDevice(std::move(reader), static_cast<qint64>(*size), job);
    job->reply(QByteArray::fromStdString(type), device);
  }
};

}  // namespace

void RegisterRunFolderScheme() {
  QWebEngineUrlScheme scheme(kRunFolderScheme);
  // Host syntax gives the pages one ordinary origin, so their XMLHttpRequests to the
  // run folder are same-origin.
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
  QWebEngineUrlScheme::registerScheme(scheme);
}

void SetPlayerRequestHandler(PlayerRequestHandler handler) { PlayerHandler() = std::move(handler); }

void ServeRunFolder(std::string folder) { ServedFolder() = std::move(folder); }

void InstallRunFolderScheme(QWebEngineProfile* profile) {
  // A second call for the same profile does nothing, so a handler is never installed twice.
  if (profile->urlSchemeHandler(kRunFolderScheme) != nullptr) return;
  profile->installUrlSchemeHandler(kRunFolderScheme, new RunFolderSchemeHandler(profile));
}

QUrl RunFolderUrl(const std::string& path) {
  // A path outside the served folder yields an empty QUrl.
  const std::optional<std::string> relative = RunFolderRelativePath(ServedFolder(), path);
  if (!relative) return {};
  QUrl url;
  url.setScheme(kRunFolderScheme);
  url.setHost(kRunFolderHost);
  // DecodedMode takes the path as plain text, so spaces or '%' in a file name are encoded by QUrl
  // instead of being read as escapes.
  url.setPath(QString::fromStdString(*relative), QUrl::DecodedMode);
  return url;
}

RunFolderLookup LookUpRunFolderUrl(const QUrl& url, std::string* path) {
  // Any other scheme or host, the player host included, is simply not found here.
  if (url.scheme() != kRunFolderScheme || url.host() != kRunFolderHost) return RunFolderLookup::kNotFound;
  // FullyDecoded turns percent escapes back into the file name that FindRunFile resolves against
  // the served folder.
  switch (FindRunFile(ServedFolder(), url.path(QUrl::FullyDecoded).toStdString(), path)) {
    case RunFileLookup::kFound:
      return RunFolderLookup::kFound;
    case RunFileLookup::kDenied:
      return RunFolderLookup::kDenied;
    case RunFileLookup::kNotFound:
      break;
  }
  return RunFolderLookup::kNotFound;
}

}  // namespace lumiread
