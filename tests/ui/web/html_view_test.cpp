#include "ui/web/html_view.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "run_folder_fixture.h"
#include "support/event_waits.h"

namespace lumiread {
namespace {

// Bound for every wait below, so a test stuck on a wait fails after at most 20 seconds of it.
constexpr int kViewWaitMs = 20000;

// The main window's side: takes go:// and inner:// addresses, as the navigation does.
struct Recorder {
  void Connect(HtmlView& view) {
    // Counted on every completed navigation, so DocumentCompleted can check it has been preceded
    // by its own navigation.
    QObject::connect(&view, &HtmlView::NavigationCompleted, [this] { ++navigations; });
    // At this point documents must be exactly one less than navigations: the first document
    // arrives with documents 0 and navigations 1.
    QObject::connect(&view, &HtmlView::DocumentCompleted, [this] {
      EXPECT_EQ(documents + 1, navigations) << "navigation completes before the document";
      ++documents;
    });
    // Installed before any load, so the view's offer of its own first page is recorded too.
    view.SetAddressFilter([this](const std::u16string& address) { return BeforeNavigation(address); });
  }
  bool BeforeNavigation(const std::u16string& address) {
    offered.push_back(address);
    // Called after the push, so a waiter woken here already sees the new size of offered.
    if (on_offer) on_offer();
    return address.starts_with(u"go://") || address.starts_with(u"inner://");
  }
  std::vector<std::u16string> offered;
  std::function<void()> on_offer;
  int navigations = 0;
  int documents = 0;
};

// "Страница" in windows-1251.
constexpr std::string_view kTitle1251 = "\xD1\xF2\xF0\xE0\xED\xE8\xF6\xE0";

// Each test starts with page.htm and other.htm exposed and a shown 400x300 view, with the recorder
// already connected.
class HtmlViewTest : public testing::RunFolderTest {
 protected:
  void SetUp() override {
    RunFolderTest::SetUp();
    Expose("page.htm", std::string("<html><head><title>") + std::string(kTitle1251) +
                           "</title></head><body style='margin:0'>"
                           "<a id=next href='go://next/' style='display:block;height:200px'>next</a>"
                           "<a id=inner href='inner://Chapter%202/Task#x'>inner</a>"
                           "<a id=other href='other.htm'>other</a>"
                           "<input type=hidden id=fStoreInfo value='Type=1&amp;Text=a b'>"
                           "<input name=w value=7>"
                           "</body></html>");
    Expose("other.htm", "<html><body>other page</body></html>");
    view_ = std::make_unique<HtmlView>();
    recorder_.Connect(*view_);
    // Large enough that the point (50,50) used by the click tests lies on the next link.
    view_->resize(400, 300);
    view_->show();
  }
  void TearDown() override {
    // The view goes first, while its pages are still served; the base TearDown then stops serving
    // the run folder.
    view_.reset();
    RunFolderTest::TearDown();
  }

  void Open(const std::string& name) {
    // Counted before loading, so the wait is for one document more, whatever earlier tests in this
    // body have loaded.
    const int before = recorder_.documents;
    ASSERT_TRUE(view_->OpenRunFile(run_ + name));
    ASSERT_TRUE(WaitDocuments(before + 1)) << name;
  }

  // The value of a script expression (a promise is awaited), as text.
  QString Eval(const QString& expression) {
    // Empty until the page's window.__result holds a string; stays empty if the deadline passes
    // first.
    std::optional<QString> result;
    // The expression runs inside a promise chain, so a returned promise is awaited; a rejection
    // becomes the text "error: ..." instead of a hang.
    view_->page()->runJavaScript(
        QStringLiteral("window.__result = undefined; Promise.resolve().then(() => %1)"
                       ".then(v => window.__result = String(v), e => window.__result = 'error: ' + e);")
            .arg(expression));
    // Each answer asks again at once: the wait ends with the first round trip that has it.
    const QDeadlineTimer deadline(kViewWaitMs);
    // Each poll is one round trip through the renderer with the remaining time as its own limit,
    // so the loop spins no longer than the deadline.
    while (!result && !deadline.hasExpired()) {
      const std::optional<QVariant> v = testing::EvaluateScript(
          view_->page(), QStringLiteral("window.__result"), static_cast<int>(deadline.remainingTime()));
      // Until the chain settles, window.__result is undefined and arrives as an invalid or null
      // variant. Once set it is always a string, even "undefined" or "null", so those results also
      // end the loop.
      if (v && v->isValid() && !v->isNull()) result = v->toString();
    }
    // On timeout the test gets an empty string and a failure naming the expression.
    EXPECT_TRUE(result.has_value()) << expression.toStdString();
    return result.value_or(QString());
  }

  // Count is the total size of offered to reach, not a number of new offers.
  bool WaitOffered(size_t count) {
    testing::SignalWait wait;
    // Each offer wakes the wait so its condition is rechecked.
    recorder_.on_offer = [&] { wait.Notify(); };
    const bool offered = wait.Until([&] { return recorder_.offered.size() >= count; }, kViewWaitMs);
    // Cleared before returning because the callback holds a reference to the local wait, which
    // ends here.
    recorder_.on_offer = nullptr;
    return offered;
  }

  // Count is the total of DocumentCompleted signals seen since the view was made.
  bool WaitDocuments(int count) {
    return testing::SignalWait()
        .On(view_.get(), &HtmlView::DocumentCompleted)
        .Until([&] { return recorder_.documents >= count; }, kViewWaitMs);
  }

  // The page still shows page.htm once a round trip through its renderer is done.
  void ExpectPageStayed() {
    // Only a finished script round trip proves that navigations queued before it have been
    // handled.
    EXPECT_EQ(Eval("document.getElementById('next') !== null"), "true");
    EXPECT_TRUE(view_->url().path().endsWith("/page.htm"));
    // A second document would mean some offered address had been loaded after all.
    EXPECT_EQ(recorder_.documents, 1);
  }

  Recorder recorder_;
  std::unique_ptr<HtmlView> view_;
};

TEST_F(HtmlViewTest, ShowsThePlaceholdersContentInTheBooksEncoding) {
  Open("page.htm");
  // The file on disk is only 32 bytes, far shorter than the exposed markup, so the title below can
  // only come from the exposed content.
  EXPECT_EQ(std::filesystem::file_size(run_ + "page.htm"), 32u);
  // page.htm declares no charset, yet its windows-1251 title bytes are read as this Cyrillic text.
  EXPECT_EQ(Eval("document.title"), QStringLiteral("Страница"));
  EXPECT_EQ(recorder_.navigations, 1);
  ASSERT_FALSE(recorder_.offered.empty());
  // The view's own load is offered like any other address; the recorder declines it, so the view
  // opens it.
  EXPECT_EQ(recorder_.offered.front(), u"lumiread://run/page.htm");

  // A page that declares utf-8 is decoded as utf-8 instead of windows-1251.
  Expose("utf8.htm", "<meta charset='utf-8'><title>\xD0\xA1\xD1\x82\xD1\x80</title>");
  Open("utf8.htm");
  EXPECT_EQ(Eval("document.title"), QStringLiteral("Стр"));
}

TEST_F(HtmlViewTest, OffersEveryWayOfLeavingThePageExactlyAndStaysWhenTaken) {
  Open("page.htm");
  // Taken after page.htm's own offer, so only the offers caused below are compared.
  const size_t before = recorder_.offered.size();
  // Mouse events go to the focus proxy, the widget that passes input to the page.
  QWidget* input = view_->focusProxy();
  ASSERT_NE(input, nullptr);
  // A modified or middle click (a new window's) is dropped before the page sees it; a plain one
  // follows the link.
  QTest::mouseClick(input, Qt::LeftButton, Qt::ControlModifier, QPoint(50, 50));
  QTest::mouseClick(input, Qt::LeftButton, Qt::ShiftModifier, QPoint(50, 50));
  QTest::mouseClick(input, Qt::MiddleButton, Qt::NoModifier, QPoint(50, 50));
  QTest::mouseClick(input, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
  // Waiting here keeps the plain click's offer ahead of the scripted ones in the expected order.
  ASSERT_TRUE(WaitOffered(before + 1));
  Eval("document.getElementById('inner').click()");
  Eval("location.href = 'go://prev/'");
  // No window is created, so the page's window.open returns null while its address is still
  // offered.
  EXPECT_EQ(Eval("window.open('go://root/')"), "null");
  ASSERT_TRUE(WaitOffered(before + 4));
  // Addresses arrive exactly as written: %20 stays escaped and the fragment #x is kept.
  const std::vector<std::u16string> expected{u"go://next/", u"inner://Chapter%202/Task#x", u"go://prev/",
                                             u"go://root/"};
  EXPECT_EQ(std::vector<std::u16string>(recorder_.offered.begin() + before, recorder_.offered.end()),
            expected);
  ExpectPageStayed();
}

TEST_F(HtmlViewTest, OpensWhatTheTargetDeclines) {
  Open("page.htm");
  Eval("document.getElementById('other').click()");
  ASSERT_TRUE(WaitDocuments(2));
  // The filter declined other.htm, so the view loaded it as a second document.
  EXPECT_EQ(recorder_.offered.back(), u"lumiread://run/other.htm");
  EXPECT_EQ(Eval("document.body.textContent"), "other page");

  // A run-folder page asked for in a new window opens here, offered once.
  const size_t before = recorder_.offered.size();
  // Asked for a new window, the run-folder page is loaded in this view instead.
  Eval("window.open('page.htm')");
  ASSERT_TRUE(WaitDocuments(3));
  // Exactly one entry proves the window.open address is not offered a second time when the view
  // loads it.
  EXPECT_EQ(std::vector<std::u16string>(recorder_.offered.begin() + before, recorder_.offered.end()),
            std::vector<std::u16string>{u"lumiread://run/page.htm"});
  EXPECT_TRUE(view_->url().path().endsWith("/page.htm"));
}

// The page declares utf-8, so its Cyrillic addresses reach the filter unescaped; the blank in the
// link is kept as written.
TEST_F(HtmlViewTest, ScriptAddressesArriveAsTheScriptWroteThem) {
  Expose("script.htm",
         "<html><head><meta charset='utf-8'></head><body><form id=form action='inner://Глава/Ответ'><input "
         "name=q value=1></form>"
         "<a id=link href='inner://Глава 2/Задача'>link</a></body></html>");
  Open("script.htm");
  const size_t before = recorder_.offered.size();
  // Each step waits for its offer before the next script runs, so the order of offered is fixed.
  Eval("location.href = 'inner://Глава/Задача'");
  ASSERT_TRUE(WaitOffered(before + 1));
  Eval("location.assign('inner://Глава/Задача%202#x')");
  ASSERT_TRUE(WaitOffered(before + 2));
  Eval("location.replace('go://next/')");
  ASSERT_TRUE(WaitOffered(before + 3));
  // The form submits by GET, so its field is appended as ?q=1 to the action address.
  Eval("document.getElementById('form').submit()");
  ASSERT_TRUE(WaitOffered(before + 4));
  // window.navigate is not a standard browser call; the page's scripts find it defined in this
  // view.
  Eval("window.navigate('inner://Ещё')");
  ASSERT_TRUE(WaitOffered(before + 5));
  Eval("window.open('inner://Окно')");
  ASSERT_TRUE(WaitOffered(before + 6));
  Eval("document.getElementById('link').click()");
  ASSERT_TRUE(WaitOffered(before + 7));
  const std::vector<std::u16string> expected{u"inner://Глава/Задача",
                                             u"inner://Глава/Задача%202#x",
                                             u"go://next/",
                                             u"inner://Глава/Ответ?q=1",
                                             u"inner://Ещё",
                                             u"inner://Окно",
                                             u"inner://Глава 2/Задача"};
  EXPECT_EQ(std::vector<std::u16string>(recorder_.offered.begin() + before, recorder_.offered.end()),
            expected);
  // Every offer was taken, so the view still shows script.htm.
  EXPECT_TRUE(view_->url().path().endsWith("/script.htm"));

  // window.navigate to one of the book's own pages opens it.
  Eval("window.navigate('other.htm')");
  // other.htm is declined by the filter, so window.navigate loads it as a second document.
  ASSERT_TRUE(WaitDocuments(2));
  EXPECT_EQ(recorder_.offered.back(), u"lumiread://run/other.htm");
}

// Of the four links, three cancel their click in different ways; the fourth only stops the event
// from bubbling.
TEST_F(HtmlViewTest, APageThatCancelsAClickStays) {
  Expose("cancel.htm",
         "<html><body>"
         "<a id=false href='go://next/' onclick='return false'>false</a>"
         "<a id=prevented href='go://next/'>prevented</a>"
         "<a id=confirmed href='go://next/' onclick=\"return confirm('Дальше?')\">confirm</a>"
         "<a id=stopped href='go://prev/'><b id=inside>stopped</b></a>"
         "<script>document.getElementById('prevented').addEventListener('click', e => e.preventDefault());"
         "document.getElementById('stopped').addEventListener('click', e => e.stopPropagation());"
         "</script></body></html>");
  Open("cancel.htm");
  // The reader declines every question the page asks.
  int questions = 0;
  // Counts each dialog shown anywhere in the application and rejects it, so confirm() returns
  // false. The reject is queued with a zero delay instead of being called inside the Show event.
  struct Decliner : QObject {
    explicit Decliner(int* counted) : count(counted) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (auto* box = qobject_cast<QDialog*>(watched); box != nullptr && event->type() == QEvent::Show) {
        ++*count;
        QTimer::singleShot(0, box, &QDialog::reject);
      }
      return false;
    }
    int* count;
  } decliner(&questions);
  // An application-wide filter sees the Show event of the dialog that confirm() opens.
  qApp->installEventFilter(&decliner);
  const size_t before = recorder_.offered.size();
  // Eval returns only once each click's script has finished, including the confirm dialog.
  for (const char* id : {"false", "prevented", "confirmed"})
    Eval(QStringLiteral("document.getElementById('%1').click()").arg(id));
  // A click the page only keeps from its parents still follows the link.
  Eval("document.getElementById('inside').click()");
  ASSERT_TRUE(WaitOffered(before + 1));
  // Removed before decliner goes out of scope at the end of the test.
  qApp->removeEventFilter(&decliner);
  // Only the confirm link asks a question.
  EXPECT_EQ(questions, 1);
  // Only the stopPropagation link is offered: stopping bubbling does not cancel the link's default
  // action.
  EXPECT_EQ(std::vector<std::u16string>(recorder_.offered.begin() + before, recorder_.offered.end()),
            std::vector<std::u16string>{u"go://prev/"});
  EXPECT_TRUE(view_->url().path().endsWith("/cancel.htm"));
}

// One link is aimed at the frame by the base target, the other by its own target; each must be
// offered once, not once from the page and again from the frame.
TEST_F(HtmlViewTest, ALinkAimedAtAnotherFrameIsHeardOnce) {
  Expose("aimed.htm",
         "<html><head><base target=side></head><body><iframe name=side src='other.htm'></iframe>"
         "<a id=base href='go://next/'>base</a><a id=named href='go://prev/' "
         "target=side>named</a></body></html>");
  Open("aimed.htm");
  const size_t before = recorder_.offered.size();
  Eval("document.getElementById('base').click()");
  Eval("document.getElementById('named').click()");
  ASSERT_TRUE(WaitOffered(before + 2));
  // Whatever the page still had to say has been said after one more task of it.
  EXPECT_EQ(Eval("new Promise(r => setTimeout(() => r('settled'), 0))"), "settled");
  // Extra time for a late duplicate offer to arrive before the exact comparison below.
  testing::RunEventLoopFor(200);
  EXPECT_EQ(std::vector<std::u16string>(recorder_.offered.begin() + before, recorder_.offered.end()),
            (std::vector<std::u16string>{u"go://next/", u"go://prev/"}));
}

TEST_F(HtmlViewTest, AFrameOpensItsOwnPagesInItself) {
  Expose("frame.htm", "<html><body>frame</body></html>");
  Expose("outer.htm", "<html><body>outer<iframe id=f src='frame.htm'></iframe></body></html>");
  Open("outer.htm");
  // Resolves at once if the frame has already loaded; otherwise it waits for onload, so the check
  // works either way.
  ASSERT_EQ(Eval("new Promise(r => { const f = document.getElementById('f');"
                 " if (f.contentDocument.readyState === 'complete') r(f.contentDocument.body.textContent);"
                 " else f.onload = () => r(f.contentDocument.body.textContent); })"),
            "frame");
  // The calls alternate between two pages, so every one causes a real load and fires the onload
  // set just before it.
  for (const char* call :
       {"window.open('other.htm')", "window.navigate('frame.htm')", "window.open('other.htm')"}) {
    // Each call runs in the frame's own window; window.open and window.navigate there load the
    // page into the frame itself.
    EXPECT_EQ(Eval(QStringLiteral("new Promise(r => { const f = document.getElementById('f');"
                                  " f.onload = () => r(f.contentDocument.body.textContent);"
                                  " f.contentWindow.eval(\"%1\"); })")
                       .arg(call)),
              QString::fromLatin1(call).contains("other") ? "other page" : "frame");
  }
  const size_t before = recorder_.offered.size();
  Eval("document.getElementById('f').contentWindow.eval(\"location.href = 'go://next/'\")");
  ASSERT_TRUE(WaitOffered(before + 1));
  // Declined in the frame, the book's page opened there; the page around it stayed.
  EXPECT_EQ(Eval("document.getElementById('f').contentDocument.body.textContent"), "other page");
  // The outer page's own text is untouched by the frame's loads.
  EXPECT_EQ(Eval("document.body.firstChild.textContent"), "outer");
  // Still one document: none of the frame's loads replaced the main page.
  EXPECT_EQ(recorder_.documents, 1);
  EXPECT_EQ(recorder_.offered.back(), u"go://next/");
}

// A link, form or window.open in a frame that would open a new window opens in its frame: the
// page around it stays.
TEST_F(HtmlViewTest, ALinkForANewWindowOpensInItsFrame) {
  Expose("frame.htm", "<html><body>frame</body></html>");
  Expose("links.htm",
         "<html><body>links"
         "<a id=blank href='other.htm' target=_blank>blank</a>"
         "<a id=new href='other.htm' target=_new>new</a>"
         "<a id=unknown href='other.htm' target=nowhere>unknown</a>"
         "<a id=stopped href='other.htm' target=_BLANK onclick='event.stopPropagation()'>stopped</a>"
         "<a id=cancelled href='other.htm' target=_blank onclick='return false'>cancelled</a>"
         "<a id=side href='other.htm' target=side>side</a>"
         "<a id=go href='go://next/' target=_blank>go</a>"
         "<form id=form action='other.htm' target=_blank><button id=send>send</button></form>"
         "<form action='other.htm'><button id=aimer formtarget=_blank>aimed</button></form>"
         "</body></html>");
  Expose("based.htm",
         "<html><head><base target=_blank></head><body>based<a id=based "
         "href='other.htm'>based</a></body></html>");
  Expose("outer.htm",
         "<html><body><p id=outer>outer</p><iframe id=f src='links.htm'></iframe>"
         "<iframe name=side id=side src='frame.htm'></iframe></body></html>");
  Open("outer.htm");
  // Runs action with d the document of frame f, which shows page first; answers what frame shows
  // once it has loaded.
  const auto act = [&](const char* page, const char* action, const char* frame) {
    // Template: %1 is the id of the frame whose load is awaited; %2 is the action, run after
    // onload is set so that load is not missed.
    const QString shown = QStringLiteral(
        "new Promise(r => { const shown = document.getElementById('%1');"
        " shown.onload = () => r(shown.contentDocument.body.firstChild.textContent); %2; })");
    // Loads page into f first. For links.htm, the part before the first dot is "links", the first
    // text of that page's body.
    EXPECT_EQ(Eval(shown.arg("f", QStringLiteral("document.getElementById('f').src = '%1'").arg(page))),
              QString::fromLatin1(page).section('.', 0, 0));
    // The action is run as a function of d, the document of frame f.
    return Eval(shown.arg(
        frame, QStringLiteral("(d => { %1; })(document.getElementById('f').contentDocument)").arg(action)));
  };
  // Every one of these would open a new window: _blank in any case, _new, an unknown frame name, a
  // form or button target, or window.open.
  for (const char* action : {
           "d.getElementById('blank').click()",
           "d.getElementById('new').click()",
           "d.getElementById('unknown').click()",
           "d.getElementById('stopped').click()",
           "d.getElementById('send').click()",
           "d.getElementById('aimer').click()",
           "d.getElementById('form').submit()",
           "d.defaultView.open('other.htm', '_blank')",
       }) {
    EXPECT_EQ(act("links.htm", action, "f"), "other page") << action;
    // The outer page stays after each action.
    EXPECT_EQ(Eval("document.getElementById('outer').textContent"), "outer") << action;
  }
  // A base target of _blank is handled the same way as one written on the link.
  EXPECT_EQ(act("based.htm", "d.getElementById('based').click()", "f"), "other page");
  // A frame the page names is still where its link or window.open opens.
  EXPECT_EQ(act("links.htm", "d.getElementById('side').click()", "side"), "other page");
  EXPECT_EQ(act("links.htm", "d.defaultView.open('frame.htm', 'side')", "side"), "frame");
  // Frame f still shows links.htm, because the side actions loaded only the side frame.
  EXPECT_EQ(Eval("document.getElementById('f').contentDocument.body.firstChild.textContent"), "links");
  // A cancelled link opens nothing and keeps its target; the player's own address is offered as
  // written.
  const size_t before = recorder_.offered.size();
  Eval(
      "(d => { d.getElementById('cancelled').click(); d.getElementById('go').click(); })"
      "(document.getElementById('f').contentDocument)");
  ASSERT_TRUE(WaitOffered(before + 1));
  // Read after one more task of the page, so anything the click set in motion has run; the link's
  // target attribute must still read _blank.
  EXPECT_EQ(Eval("new Promise(r => setTimeout(() => r(document.getElementById('f').contentDocument"
                 ".getElementById('cancelled').getAttribute('target')), 0))"),
            "_blank");
  EXPECT_EQ(Eval("document.getElementById('f').contentDocument.body.firstChild.textContent"), "links");
  EXPECT_EQ(std::vector<std::u16string>(recorder_.offered.begin() + before, recorder_.offered.end()),
            std::vector<std::u16string>{u"go://next/"});
  // The outer page was never replaced by any of the frame's loads.
  EXPECT_EQ(recorder_.documents, 1);
  EXPECT_TRUE(view_->url().path().endsWith("/outer.htm"));
}

TEST_F(HtmlViewTest, ServesOnlyTheRunFolderToPageRequestsAndFetch) {
  // Written straight to the home folder: the file lies outside the run folder and is never
  // exposed.
  std::ofstream(home_ / "secret.txt") << "secret";
  Expose("data.txt", "run folder data");
  Expose("data.json", "{\"a\": 1}");
  Open("page.htm");
  const QString xhr = QStringLiteral(
      "new Promise(done => { const x = new XMLHttpRequest(); x.open('GET', '%1');"
      " x.onload = () => done('loaded: ' + x.responseText); x.onerror = () => done('failed'); x.send(); })");
  EXPECT_EQ(Eval(xhr.arg("data.txt")), "loaded: run folder data");
  // Escaped ../ steps fail both as a relative path and as a full run-folder address with
  // lower-case escapes.
  EXPECT_EQ(Eval(xhr.arg("..%2F..%2Fsecret.txt")), "failed");
  EXPECT_EQ(Eval(xhr.arg("lumiread://run/%2e%2e%2f%2e%2e%2fsecret.txt")), "failed");

  EXPECT_EQ(Eval("fetch('data.txt').then(r => r.text())"), "run folder data");
  EXPECT_EQ(Eval("fetch(new Request('data.json')).then(r => r.json()).then(j => j.a + ' ' + typeof j)"),
            "1 object");
  // The .json name gives an application/json content type, and the response URL stays in the
  // run-folder scheme.
  EXPECT_EQ(Eval("fetch('data.json').then(r => r.headers.get('content-type') + ' ' + r.ok + ' ' + r.url)"),
            "application/json true lumiread://run/data.json");
  // A missing file rejects fetch with a TypeError instead of resolving with an error status.
  EXPECT_EQ(Eval("fetch('missing.txt').then(r => 'resolved', e => e.name)"), "TypeError");
  EXPECT_EQ(Eval("fetch('..%2F..%2Fsecret.txt').then(r => 'resolved', e => e.name)"), "TypeError");
}

// A renderer that ends (crashed, killed) takes the page with it: the page opens again in a new
// one, with the page script, and loses its renderer again without opening a third time.
TEST_F(HtmlViewTest, APageWhoseRendererEndsOpensAgainOnce) {
  Open("page.htm");
  // Created before the first kill, so it counts both terminations.
  QSignalSpy gone(view_->page(), &QWebEnginePage::renderProcessTerminated);
  // SIGKILL ends the renderer process at once, with no chance to clean up.
  ASSERT_EQ(::kill(static_cast<pid_t>(view_->page()->renderProcessPid()), SIGKILL), 0);
  ASSERT_TRUE(WaitDocuments(2));
  EXPECT_TRUE(view_->url().path().endsWith("/page.htm"));
  // window.navigate is defined again, so the view's page script was injected into the new
  // renderer.
  EXPECT_EQ(Eval("typeof window.navigate"), "function");
  // The new renderer is still served the run folder.
  EXPECT_EQ(Eval("fetch('other.htm').then(r => r.text())"), "<html><body>other page</body></html>");

  // Created after the reopen, so any load started from here on would be a third open.
  QSignalSpy started(view_->page(), &QWebEnginePage::loadStarted);
  ASSERT_EQ(::kill(static_cast<pid_t>(view_->page()->renderProcessPid()), SIGKILL), 0);
  ASSERT_TRUE(gone.wait(kViewWaitMs));
  // Time for a reopen that must not come.
  testing::RunEventLoopFor(300);
  EXPECT_TRUE(started.isEmpty());
  EXPECT_EQ(recorder_.documents, 2);
}

// GetElementValue finds an element by id or by name and reports its current value: an empty string
// for an element with no value or no such element, a span's value attribute, and live values set
// by script or typing.
TEST_F(HtmlViewTest, ReadsElementValues) {
  Expose("fields.htm",
         "<html><head><meta charset='utf-8'></head><body><input type=hidden id=fStoreInfo "
         "value='Type=1&amp;Text=a b'><input name=w value=7>"
         "<a id=next href='go://next/'>next</a><span id=span value=\"x y\">s</span>"
         "<input id=typed type=text value='old'><textarea name=area>old</textarea>"
         "<select id=choice><option value=a>A<option value=b>B</select>"
         "<script>document.getElementById('typed').value = 'Ответ & 2';"
         "document.getElementsByName('area')[0].value = 'new';"
         "document.getElementById('choice').value = 'b';</script></body></html>");
  Open("fields.htm");
  QWidget* input = view_->focusProxy();
  ASSERT_NE(input, nullptr);
  // What the reader types is the answer, as the element holds it (its attribute keeps "old").
  Eval(
      "(t => { t.focus(); t.setSelectionRange(t.value.length, t.value.length); })"
      "(document.getElementById('typed'))");
  QTest::keyClicks(input, QStringLiteral("!"));
  // The key reaches the page on its own way: ask until it has arrived.
  const QDeadlineTimer deadline(kViewWaitMs);
  // Each Eval is a full round trip, so this loop waits for the key without sleeping, until the
  // deadline.
  while (Eval("document.getElementById('typed').value") != QStringLiteral("Ответ & 2!") &&
         !deadline.hasExpired()) {
  }
  ASSERT_EQ(Eval("document.getElementById('typed').value"), QStringLiteral("Ответ & 2!"));
  // The hidden field's &amp; arrives decoded as &; typed, area and choice return what script and
  // keys set, not their markup.
  struct Case {
    std::u16string name, value;
  } const cases[] = {{u"fStoreInfo", u"Type=1&Text=a b"},
                     {u"w", u"7"},
                     {u"next", u""},
                     {u"none", u""},
                     {u"span", u"x y"},
                     {u"typed", u"Ответ & 2!"},
                     {u"area", u"new"},
                     {u"choice", u"b"}};
  for (const Case& c : cases) {
    std::optional<std::u16string> value;
    testing::SignalWait wait;
    // The value comes back asynchronously through the callback, which wakes the wait.
    view_->GetElementValue(c.name, [&](std::u16string v) {
      value = std::move(v);
      wait.Notify();
    });
    ASSERT_TRUE(wait.Until([&] { return value.has_value(); }, kViewWaitMs));
    EXPECT_EQ(*value, c.value);
  }
}

}  // namespace
}  // namespace lumiread
