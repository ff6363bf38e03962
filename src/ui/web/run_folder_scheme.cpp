#include "ui/web/run_folder_scheme.h"

#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "folders/user_folders.h"
#include "redirect/placeholders.h"
#include "redirect/run_file_reader.h"
#include "ui/model/content_types.h"
#include "ui/web/run_file_device.h"

namespace lumiread {
namespace {

namespace fs = std::filesystem;

// path is the folder or lies below it.
bool IsWithin(const std::string& path, const std::string& folder_with_slash) {
  return (path + '/').starts_with(folder_with_slash);
}

PlayerRequestHandler& PlayerHandler() {
  static PlayerRequestHandler handler;
  return handler;
}

std::string WithSlash(std::string folder) {
  if (!folder.ends_with('/')) folder += '/';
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
      return job->fail(errno == EACCES ? QWebEngineUrlRequestJob::RequestDenied
                                       : QWebEngineUrlRequestJob::UrlNotFound);
    }
    const std::optional<uint64_t> size = reader.Size();
    char head[kCharsetPrescanBytes];
    const ssize_t head_size = size ? reader.Read(head, sizeof head) : -1;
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

void InstallRunFolderScheme(QWebEngineProfile* profile) {
  if (profile->urlSchemeHandler(kRunFolderScheme) != nullptr) return;
  profile->installUrlSchemeHandler(kRunFolderScheme, new RunFolderSchemeHandler(profile));
}

QUrl RunFolderUrl(const std::string& path) {
  const std::string folder = WithSlash(GetRunFolder());
  const std::string normal = fs::path(path).lexically_normal().string();
  if (!IsWithin(normal, folder)) return {};
  QUrl url;
  url.setScheme(kRunFolderScheme);
  url.setHost(kRunFolderHost);
  url.setPath(QString::fromStdString(normal.substr(folder.size() - 1)), QUrl::DecodedMode);
  return url;
}

RunFolderLookup LookUpRunFolderUrl(const QUrl& url, std::string* path) {
  if (url.scheme() != kRunFolderScheme || url.host() != kRunFolderHost) return RunFolderLookup::kNotFound;
  const std::string relative = url.path(QUrl::FullyDecoded).toStdString();
  if (relative.find('\0') != std::string::npos) return RunFolderLookup::kDenied;
  const std::string folder = WithSlash(GetRunFolder());
  const std::string candidate = fs::path(folder + relative).lexically_normal().string();
  if (!IsWithin(candidate, folder)) return RunFolderLookup::kDenied;
  std::error_code error;
  const fs::path real_folder = fs::canonical(folder, error);
  if (error) return RunFolderLookup::kNotFound;
  const fs::path real = fs::canonical(candidate, error);
  if (error) {
    // A page file whose placeholder is still being written is served from its record.
    if (!IsExposed(candidate)) return RunFolderLookup::kNotFound;
    *path = candidate;
    return RunFolderLookup::kFound;
  }
  if (!IsWithin(real.string(), WithSlash(real_folder.string()))) return RunFolderLookup::kDenied;
  if (!fs::is_regular_file(real, error)) return RunFolderLookup::kNotFound;
  *path = real.string();
  return RunFolderLookup::kFound;
}

}  // namespace lumiread
