#include "ui/help/help_window.h"

#include <QBuffer>
#include <QSplitter>
#include <QTreeWidget>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>
#include <vector>

#include "ui/web/closed_profile.h"
#include "ui/web/content_types.h"

namespace lumiread {
namespace {

// The scheme the player registers at start-up, and the host of help pages on it.
constexpr char kHelpScheme[] = "lumiread";
constexpr char kHelpHost[] = "help";

class HelpSchemeHandler : public QWebEngineUrlSchemeHandler {
 public:
  using Reader = std::function<std::optional<std::string>(std::string_view path, HelpError* error)>;
  HelpSchemeHandler(Reader read, QObject* parent)
      : QWebEngineUrlSchemeHandler(parent), read_(std::move(read)) {}

  void requestStarted(QWebEngineUrlRequestJob* job) override {
    const QUrl url = job->requestUrl();
    // Only the help host is served; any other host fails as not found.
    if (url.host() != QLatin1String(kHelpHost)) return job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    // The path is percent-decoded before the reader sees it, so "/a%20b.htm" looks up "/a b.htm".
    const std::string path = url.path(QUrl::FullyDecoded).toStdString();
    HelpError error{};
    const std::optional<std::string> bytes = read_(path, &error);
    if (!bytes) {
      // Only kNotFound maps to a not-found failure; every other reader error becomes a plain
      // request failure.
      return job->fail(error == HelpError::kNotFound ? QWebEngineUrlRequestJob::UrlNotFound
                                                     : QWebEngineUrlRequestJob::RequestFailed);
    }
    // The buffer is a child of the job, so it is freed along with the job.
    auto* buffer = new QBuffer(job);
    buffer->setData(QByteArray::fromStdString(*bytes));
    buffer->open(QIODevice::ReadOnly);
    // The content type is chosen from the file name and the opening bytes, enough for a charset
    // prescan.
    const std::string type =
        ContentTypeForFile(path, std::string_view(*bytes).substr(0, kCharsetPrescanBytes));
    job->reply(QByteArray::fromStdString(type), buffer);
  }

 private:
  Reader read_;
};

// Help pages load nothing from outside the help file.
class HelpOnlyInterceptor : public QWebEngineUrlRequestInterceptor {
 public:
  using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    const QUrl url = info.requestUrl();
    // Blocks any request whose scheme or host differs, whether it is a link or something a page
    // loads.
    info.block(url.scheme() != QLatin1String(kHelpScheme) || url.host() != QLatin1String(kHelpHost));
  }
};

// Item data role that holds a topic's Local exactly as the sitemap gives it.
constexpr int kLocalRole = Qt::UserRole;

}  // namespace

QUrl HelpPageUrl(const std::string& object_path) {
  QUrl url;
  url.setScheme(kHelpScheme);
  url.setHost(kHelpHost);
  url.setPath(QString::fromStdString(object_path));
  return url;
}

// help.get(), the contents and the default page are all read before the body moves help into
// help_. help_ then keeps the captured pointer alive for as long as the window exists.
HelpWindow::HelpWindow(std::unique_ptr<ChmHelp> help, const QString& title, QWidget* parent)
    : HelpWindow(
          [help = help.get()](std::string_view path, HelpError* error) { return help->Read(path, error); },
          help->contents(), help->DefaultPage(), title, parent) {
  help_ = std::move(help);
}

HelpWindow::HelpWindow(OwnHelpPages own, const QString& title, QWidget* parent)
    : HelpWindow(
          [this](std::string_view path, HelpError* error) -> std::optional<std::string> {
            // own_ is only filled in the body after delegation; this lambda reads it when a page
            // is requested, which comes later.
            const auto page = own_.pages.find(std::string(path));
            if (page != own_.pages.end()) return page->second;
            if (error != nullptr) *error = HelpError::kNotFound;
            return std::nullopt;
          },
          own.contents, own.contents.empty() ? std::string() : HelpObjectPath(own.contents.front().local),
          title, parent) {
  own_ = std::move(own);
}

HelpWindow::HelpWindow(PageReader read, std::vector<HelpTopic> contents, std::string default_page,
                       const QString& title, QWidget* parent)
    : QMainWindow(parent),
      read_(std::move(read)),
      contents_(std::move(contents)),
      default_page_(std::move(default_page)) {
  setWindowTitle(title);
  SwitchEngineNetworkOff();
  profile_ = new QWebEngineProfile(this);  // off the record: nothing of the help is stored
  // The handler gets its own copy of read_. The handler and the interceptor are both children of
  // the profile, so they live exactly as long as it does.
  profile_->installUrlSchemeHandler(kHelpScheme, new HelpSchemeHandler(read_, profile_));
  profile_->setUrlRequestInterceptor(new HelpOnlyInterceptor(profile_));
  SwitchProfileFeaturesOff(profile_);
  // A link to mailto: or another program's scheme is not handed to the desktop.
  profile_->settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
  auto* splitter = new QSplitter(Qt::Horizontal, this);
  tree_ = new QTreeWidget(splitter);
  tree_->setHeaderHidden(true);
  view_ = new QWebEngineView(splitter);
  page_ = new ClosedPage(profile_, view_);
  view_->setPage(page_);
  splitter->addWidget(tree_);
  splitter->addWidget(view_);
  splitter->setStretchFactor(1, 1);
  setCentralWidget(splitter);
  // Forwards the view's loadFinished as the window's PageLoaded signal.
  connect(view_, &QWebEngineView::loadFinished, this, &HelpWindow::PageLoaded);
  connect(tree_, &QTreeWidget::itemActivated, this, &HelpWindow::OnTopicChosen);
  connect(tree_, &QTreeWidget::itemClicked, this, &HelpWindow::OnTopicChosen);
  FillContents();
  if (contents_.empty()) tree_->hide();
}

HelpWindow::~HelpWindow() {
  // The page goes before its profile.
  view_->setPage(nullptr);
  // The page is detached from the view first, so the view holds no pointer to it. It has to be
  // deleted here, because the profile is a child of the window and is destroyed after this body
  // runs.
  delete page_;
}

void HelpWindow::FillContents() {
  // The last item of every depth so far: a topic hangs below the last one a level up.
  std::vector<QTreeWidgetItem*> parents;
  for (const HelpTopic& topic : contents_) {
    // A topic more than one level deeper than the one before it is clamped to hang under the last
    // item: depths 0, 1, 3 make the third topic a child of the second. resize drops the deeper
    // entries when a topic comes back up.
    const size_t depth = std::min(static_cast<size_t>(topic.depth), parents.size());
    parents.resize(depth);
    auto* item = depth == 0 ? new QTreeWidgetItem(tree_) : new QTreeWidgetItem(parents.back());
    item->setText(0, QString::fromStdU16String(topic.name));
    item->setData(0, kLocalRole, QString::fromStdString(topic.local));
    parents.push_back(item);
  }
  // Expands the top-level items only.
  tree_->expandToDepth(0);
}

void HelpWindow::OnTopicChosen(QTreeWidgetItem* item) {
  const std::string local = item->data(0, kLocalRole).toString().toStdString();
  // A heading with no Local does nothing.
  if (!local.empty()) ShowPage(HelpObjectPath(local));
}

void HelpWindow::ShowPage(const std::string& object_path) {
  const std::string path = object_path.empty() ? default_page_ : object_path;
  // When there is also no default page, the root path "/" is requested.
  view_->setUrl(HelpPageUrl(path.empty() ? "/" : path));
}

}  // namespace lumiread
