// A book page that tries every way out of the player: nothing reaches a server on this
// machine, and no address reaches another program.
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>
#include <QWebEnginePage>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "run_folder_fixture.h"
#include "ui/web/closed_profile.h"
#include "ui/web/html_view.h"

namespace lumiread {
namespace {

// Upper bound for every wait on the engine; a wait that reaches it ends its loop with code 1, so
// the assertion fails instead of the test hanging.
constexpr int kTimeoutMs = 30000;

// Counts every connection made to it and notes the request line of those that send one.
class CountingServer {
 public:
  // Listens on the loopback address on a port the system picks; that port reaches the pages only
  // through origin() and port().
  CountingServer() {
    EXPECT_TRUE(server_.listen(QHostAddress::LocalHost));
    // One signal may cover several pending sockets, so all of them are drained; each accepted
    // socket is counted, even one that never sends a byte.
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        ++connections_;
        QObject::connect(socket, &QTcpSocket::readyRead, [this, socket] {
          // When a full line is waiting, one line is kept, for example "GET /img HTTP/1.1". The
          // empty 200 reply with Connection: close gives the client an answer at once and ends the
          // socket.
          if (socket->canReadLine()) requests_.push_back(socket->readLine().trimmed().toStdString());
          socket->write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
          socket->disconnectFromHost();
        });
      }
    });
  }
  QString origin() const { return QStringLiteral("127.0.0.1:%1").arg(server_.serverPort()); }
  quint16 port() const { return server_.serverPort(); }
  int connections() const { return connections_; }
  const std::vector<std::string>& requests() const { return requests_; }

 private:
  QTcpServer server_;
  // Counted as soon as a socket is accepted, before anything is read, so it can exceed
  // requests().size().
  int connections_ = 0;
  std::vector<std::string> requests_;
};

// Stands in for the desktop's default programs: records what the engine hands them.
class RecordingOpener : public QObject {
  Q_OBJECT

 public:
  // Makes this object the handler of each scheme; QDesktopServices calls Open by name through the
  // meta-object system, which is why Open is Q_INVOKABLE.
  explicit RecordingOpener(std::vector<QString> schemes) : schemes_(std::move(schemes)) {
    for (const QString& scheme : schemes_) QDesktopServices::setUrlHandler(scheme, this, "Open");
  }
  // Removing the handlers in the destructor stops them being called on a destroyed object after a
  // test's local opener leaves scope.
  ~RecordingOpener() override {
    for (const QString& scheme : schemes_) QDesktopServices::unsetUrlHandler(scheme);
  }
  Q_INVOKABLE void Open(const QUrl& url) { opened.push_back(url.toString()); }

  // Each address handed to Open, in call order; an empty list means no address reached a desktop
  // handler.
  std::vector<QString> opened;

 private:
  std::vector<QString> schemes_;
};

class ClosedRoomTest : public testing::RunFolderTest {
 protected:
  void SetUp() override {
    RunFolderTest::SetUp();
    view_ = std::make_unique<HtmlView>();
    view_->SetAddressFilter([this](const std::u16string& address) {
      offered_.push_back(address);
      return address.starts_with(u"go://");
    });
    view_->resize(400, 300);
    view_->show();
  }
  void TearDown() override {
    // Torn down in reverse order: the view is destroyed before the fixture's own teardown runs.
    view_.reset();
    RunFolderTest::TearDown();
  }

  // Opens a page and waits until it sets its title to "settled".
  void OpenAndWaitSettled(const std::string& name) {
    // The timer and the connection both take the loop as their context, so a title change arriving
    // after the loop is destroyed cannot reach it.
    QEventLoop loop;
    QTimer::singleShot(kTimeoutMs, &loop, [&] { loop.exit(1); });
    QObject::connect(view_->page(), &QWebEnginePage::titleChanged, &loop, [&](const QString& title) {
      if (title == QLatin1String("settled")) loop.exit(0);
    });
    // The page is opened only after both ways out of the loop are wired, so a title the page sets
    // at once is not missed.
    ASSERT_TRUE(view_->OpenRunFile(run_ + name));
    // exec returns 0 only from the title handler; 1 means the timeout fired first.
    ASSERT_EQ(loop.exec(), 0) << name << " never settled";
  }

  std::unique_ptr<HtmlView> view_;
  std::vector<std::u16string> offered_;
};

// Every '@' in the page becomes the server's origin. Each try settles on load, on error, on its
// own timer or when it throws, and only when all have settled does the title become 'settled'. The
// page also sets location.href to the server.
TEST_F(ClosedRoomTest, NoRequestOfAPageReachesAServer) {
  CountingServer server;
  const QString page = QString::fromUtf8(R"html(<html><head>
<!--PC-->
<link rel=dns-prefetch href='http://@/'>
<link rel=icon href='http://@/icon'>
<link rel=stylesheet href='http://@/style'>
<style>@import url('http://@/import'); body { background: url('http://@/background'); }</style>
</head><body>
<a id=ping href='#here' ping='http://@/ping'>ping</a>
<object data='http://@/object'></object>
<embed src='http://@/embed'>
<script>
const settle = (make) => new Promise(done => { try { make(done); } catch (e) { done(); } });
const element = (tag, attributes) => settle(done => {
  const e = document.createElement(tag);
  e.onload = e.onerror = done;
  Object.assign(e, attributes);
  document.body.appendChild(e);
  setTimeout(done, 2000);
});
const tries = [
  element('img', {src: 'http://@/img'}),
  element('script', {src: 'http://@/script'}),
  element('iframe', {src: 'http://@/iframe'}),
  element('audio', {src: 'http://@/audio'}),
  element('img', {src: 'https://@/https'}),
  element('img', {src: 'file:///etc/hostname'}),
  fetch('http://@/fetch').catch(() => 0),
  fetch('http://@/fetch-no-cors', {mode: 'no-cors'}).catch(() => 0),
  settle(done => { const x = new XMLHttpRequest(); x.open('GET', 'http://@/xhr');
                   x.onloadend = done; x.send(); }),
  settle(done => { navigator.sendBeacon('http://@/beacon', 'x'); done(); }),
  settle(done => { const s = new WebSocket('ws://@/socket'); s.onerror = s.onclose = done; }),
  settle(done => { const s = new EventSource('http://@/events'); s.onerror = () => { s.close(); done(); }; }),
  settle(done => { const w = new Worker(URL.createObjectURL(new Blob(
      ["fetch('http://@/worker').catch(() => 0).then(() => postMessage(0))"])));
      w.onmessage = w.onerror = done; }),
  settle(done => { const c = new RTCPeerConnection({iceServers: [{urls: 'turn:@?transport=tcp',
      username: 'u', credential: 'c'}]}); c.createDataChannel('d');
      c.onicegatheringstatechange = () => { if (c.iceGatheringState === 'complete') done(); };
      c.createOffer().then(o => c.setLocalDescription(o)); setTimeout(done, 3000); }),
  settle(done => { document.getElementById('ping').click(); done(); }),
];
location.href = 'http://@/location';
Promise.all(tries).then(() => { document.title = 'settled'; });
</script></body></html>)html")
                           .replace(u'@', server.origin());
  Expose("page.htm", page.toStdString());
  OpenAndWaitSettled("page.htm");
  // One more round trip through the page, so that whatever the engine still had queued left.
  QSignalSpy title(view_->page(), &QWebEnginePage::titleChanged);
  view_->page()->runJavaScript(QStringLiteral("document.title = 'done'"));
  ASSERT_TRUE(title.wait(kTimeoutMs));
  // A count of zero covers sockets that sent nothing as well, and the empty request list confirms
  // that no request line arrived either.
  EXPECT_EQ(server.connections(), 0);
  EXPECT_EQ(server.requests(), std::vector<std::string>{});
  // The navigation to the server was refused, so the view still shows the book's page.
  EXPECT_TRUE(view_->url().path().endsWith("/page.htm"));
}

// A peer connection made from a window the page made itself, which the page script may never
// have run in, gathers its routes and checks a peer's, and not one packet of it reaches a STUN
// or TURN server or the peer.
TEST_F(ClosedRoomTest, NoPeerConnectionOfAFrameReachesAServer) {
  // Stands in for the STUN server and also for the peer's UDP route, both named on the same port;
  // port 0 lets the system choose it.
  QUdpSocket stun;
  ASSERT_TRUE(stun.bind(QHostAddress::LocalHost, 0));
  int datagrams = 0;
  // Each datagram is read and thrown away so readyRead can fire again; only the count is kept.
  QObject::connect(&stun, &QUdpSocket::readyRead, [&] {
    while (stun.hasPendingDatagrams()) {
      stun.receiveDatagram();
      ++datagrams;
    }
  });
  // TCP listeners: one named as the TURN server with transport=tcp, the other as the peer's
  // passive TCP route.
  CountingServer turn;
  CountingServer peer;
  // Each way of making a window of one's own; the peer connection is made in it. The engine
  // injects the page script into a frame's loaded document (srcdoc), not into the blank
  // document a new frame starts with.
  struct Case {
    // Name of the page file written for the case.
    const char* name;
    // A script expression whose value is the window the peer connection is made in; the srcdoc
    // case uses await, which is allowed because the load handler is async.
    const char* window;
    // The text the page puts after "settled " in its title.
    const char* outcome;
  } const cases[] = {
      {"blank.htm", "document.body.appendChild(document.createElement('iframe')).contentWindow", "gathered"},
      {"written.htm",
       "(() => { const f = document.body.appendChild(document.createElement('iframe'));"
       " f.contentDocument.open(); f.contentDocument.write('<p>x</p>'); f.contentDocument.close();"
       " return f.contentDocument.defaultView; })()",
       "gathered"},
      {"frames.htm", "(document.body.appendChild(document.createElement('iframe')), window.frames[0])",
       "gathered"},
      {"srcdoc.htm",
       "await new Promise(done => { const f = document.createElement('iframe'); f.srcdoc = '<p>x</p>';"
       " f.onload = () => done(f.contentWindow); document.body.appendChild(f); })",
       "no connection: TypeError: Connection is not a constructor"},
  };
  // The servers are shared by all cases, so each case compares counts taken just before it with
  // counts taken after it.
  for (const Case& c : cases) {
    // Each placeholder is replaced by the case's window expression or by a listener's port. The
    // page reports its result only through a title of the form "settled <outcome>".
    const QString page = QStringLiteral(R"html(<html><body><script>
addEventListener('load', async () => {
  let outcome;
  try {
    const w = @window;
    const Connection = w.RTCPeerConnection || w.webkitRTCPeerConnection;
    const c = new Connection({iceServers: [{urls: 'stun:127.0.0.1:@stun'},
        {urls: 'turn:127.0.0.1:@turn?transport=tcp', username: 'u', credential: 'p'}]});
    c.createDataChannel('d');
    outcome = await new Promise(done => {
      c.onicegatheringstatechange = () => { if (c.iceGatheringState === 'complete') done('gathered'); };
      c.createOffer().then(o => c.setLocalDescription(o)).catch(e => done('offer failed: ' + e));
      setTimeout(() => done('not gathered'), 20000);
    });
    // A peer's answer the page wrote itself, naming a UDP and a TCP route: the connection
    // checks both at once.
    const answer = c.localDescription.sdp.replace(/a=ice-ufrag:.*/, 'a=ice-ufrag:abcd')
        .replace(/a=ice-pwd:.*/, 'a=ice-pwd:abcdefghijklmnopqrstuvwxyz').replace('a=setup:actpass', 'a=setup:active')
        .replace(/a=(candidate:.*|end-of-candidates)\r\n/g, '')
        .replace(/(a=mid:.*\r\n)/, '$1a=candidate:1 1 udp 2122260223 127.0.0.1 @stun typ host\r\n' +
                 'a=candidate:2 1 tcp 1518280447 127.0.0.1 @peer typ host tcptype passive\r\n');
    await c.setRemoteDescription({type: 'answer', sdp: answer});
    // The checks start at once: where a route is open, its first packet arrives well within this.
    await new Promise(done => setTimeout(done, 1000));
  } catch (e) {
    outcome = 'no connection: ' + e;
  }
  document.title = 'settled ' + outcome;
});
</script></body></html>)html")
                             .replace(QLatin1String("@window"), QLatin1String(c.window))
                             .replace(QLatin1String("@stun"), QString::number(stun.localPort()))
                             .replace(QLatin1String("@turn"), QString::number(turn.port()))
                             .replace(QLatin1String("@peer"), QString::number(peer.port()));
    Expose(c.name, page.toStdString());
    // For example, with 3 datagrams before a case and 3 after it, that case is charged with 0.
    const int datagrams_before = datagrams, relayed_before = turn.connections(),
              peered_before = peer.connections();
    QEventLoop loop;
    QTimer::singleShot(kTimeoutMs, &loop, [&] { loop.exit(1); });
    std::string outcome;
    QObject::connect(view_->page(), &QWebEnginePage::titleChanged, &loop, [&](const QString& title) {
      // Titles without the prefix are ignored; mid(8) drops the 8 characters of "settled ", so
      // "settled gathered" yields "gathered".
      if (!title.startsWith(QLatin1String("settled "))) return;
      outcome = title.mid(8).toStdString();
      loop.exit(0);
    });
    ASSERT_TRUE(view_->OpenRunFile(run_ + c.name));
    ASSERT_EQ(loop.exec(), 0) << c.name << " never settled";
    // Gathering ended by itself: every route was tried (and refused) within the time.
    EXPECT_EQ(outcome, c.outcome) << c.name;
    // No datagram reached the UDP socket, which covers both the STUN request and the check of the
    // peer's UDP route, since the two share that port.
    EXPECT_EQ(datagrams - datagrams_before, 0) << c.name;
    EXPECT_EQ(turn.connections() - relayed_before, 0) << c.name;
    EXPECT_EQ(peer.connections() - peered_before, 0) << c.name;
  }
}

TEST_F(ClosedRoomTest, NoAddressOutsideTheBookReachesAnotherProgram) {
  // Handlers for each scheme the page's links use, plus "javascript"; any address the view passed
  // to the desktop would land in opener.opened.
  RecordingOpener opener({"mailto", "tel", "smb", "made-up", "file", "javascript"});
  Expose("other.htm", "<html><body>other page</body></html>");
  Expose("page.htm", R"html(<html><body>
<a id=mail href='mailto:someone@example.org'>mail</a>
<a id=phone href='tel:123'>phone</a>
<a id=share href='smb://server/share'>share</a>
<a id=made href='made-up:thing'>made up</a>
<a id=folder href='file:///tmp/'>folder</a>
<a id=other href='other.htm'>other</a>
<script>
addEventListener('load', () => {
  for (const id of ['mail', 'phone', 'share', 'made', 'folder']) document.getElementById(id).click();
  document.body.appendChild(document.createElement('iframe')).src = 'made-up:frame';
  location.href = 'mailto:page@example.org';
  window.open('made-up:window');
  document.title = 'settled';
});
</script></body></html>)html");
  OpenAndWaitSettled("page.htm");
  // A book page opened the same way afterwards: everything offered before it is done with.
  QEventLoop loop;
  QTimer::singleShot(kTimeoutMs, &loop, [&] { loop.exit(1); });
  // Completion may be reported for other documents too, so only the completion of other.htm ends
  // the wait.
  QObject::connect(view_.get(), &HtmlView::DocumentCompleted, &loop, [&] {
    if (view_->url().path().endsWith("/other.htm")) loop.exit(0);
  });
  view_->page()->runJavaScript(QStringLiteral("document.getElementById('other').click()"));
  ASSERT_EQ(loop.exec(), 0) << "the book's own page never opened";
  // An empty list means no click, frame, location change or window.open reached a desktop handler.
  EXPECT_EQ(opener.opened, std::vector<QString>{});
  // Every address was still offered as written: the book's own addresses may use any of them.
  for (const std::u16string address :
       {u"mailto:someone@example.org", u"tel:123", u"made-up:thing", u"file:///tmp/", u"made-up:window"}) {
    // Exact matches, searched with std::find, for example u"tel:123"; the order of offers is not
    // checked.
    EXPECT_NE(std::find(offered_.begin(), offered_.end(), address), offered_.end())
        << QString::fromStdU16String(address).toStdString();
  }
}

TEST_F(ClosedRoomTest, AWindowStormIsHeardOnce) {
  Expose("page.htm", R"html(<html><body><script>
addEventListener('load', () => {
  for (let i = 0; i < 5000; ++i) window.open('go://next/' + i);
  document.title = 'settled';
});
</script></body></html>)html");
  OpenAndWaitSettled("page.htm");
  // The spy exists before the script runs, so the title change cannot be missed, and the round
  // trip lets any queued requests reach the filter before the count is taken.
  QSignalSpy title(view_->page(), &QWebEnginePage::titleChanged);
  view_->page()->runJavaScript(QStringLiteral("document.title = 'done'"));
  ASSERT_TRUE(title.wait(kTimeoutMs));
  EXPECT_EQ(std::count_if(offered_.begin(), offered_.end(),
                          [](const std::u16string& address) { return address.starts_with(u"go://"); }),
            1);
}

// One page spins forever on its main thread; the other sends 2000 fetches and 2000 image loads to
// port 9 on the loopback address every millisecond.
TEST_F(ClosedRoomTest, ALoopingOrFloodingPageLeavesTheWindowResponsive) {
  Expose("other.htm", "<html><body>other page</body></html>");
  struct Case {
    const char* name;
    const char* script;
  } const cases[] = {
      {"loop.htm", "setTimeout(() => { for (;;) {} }, 0);"},
      {"flood.htm",
       "setInterval(() => { for (let i = 0; i < 2000; ++i) { fetch('http://127.0.0.1:9/' + i).catch(() => 0);"
       " new Image().src = 'http://127.0.0.1:9/i' + i; } }, 1);"},
  };
  for (const Case& c : cases) {
    Expose(c.name,
           std::string("<html><body><script>addEventListener('load', () => { document.title = 'settled'; ") +
               c.script + " });</script></body></html>");
    // In loop.htm, setTimeout with 0 delays the endless loop, so 'settled' is set before the loop
    // starts.
    OpenAndWaitSettled(c.name);
    // The event loop keeps its pace while the page runs.
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, worst = 0;
    int ticks = 0;
    QEventLoop loop;
    QTimer tick;
    // Forty ticks at 50 ms take about 2 s; worst holds the longest gap between ticks, with the
    // first gap measured from the start of the clock.
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
      worst = std::max(worst, clock.elapsed() - last);
      last = clock.elapsed();
      if (++ticks == 40) loop.quit();
    });
    tick.start(50);
    // This loop has no timeout: it ends only after its 40th tick.
    loop.exec();
    // A gap under 1000 ms is at most 20 times the 50 ms interval.
    EXPECT_LT(worst, 1000) << c.name;
    // And the book's next page still opens: a looping page keeps the renderer the next one
    // would share, until the view lets it go.
    QEventLoop open_loop;
    QTimer::singleShot(kTimeoutMs, &open_loop, [&] { open_loop.exit(1); });
    QObject::connect(view_.get(), &HtmlView::DocumentCompleted, &open_loop, [&] {
      if (view_->url().path().endsWith("/other.htm")) open_loop.exit(0);
    });
    // The renderer's process id, taken before the next page opens, to compare with the one serving
    // it.
    const qint64 renderer = view_->page()->renderProcessPid();
    ASSERT_TRUE(view_->OpenRunFile(run_ + "other.htm"));
    EXPECT_EQ(open_loop.exec(), 0) << c.name;
    // The looping page's renderer, with every page it held, is ended; the flood's may serve on.
    if (std::string_view(c.name) == "loop.htm") {
      // A different id shows the looping page's renderer was replaced; no such check is made for
      // the flood.
      EXPECT_NE(view_->page()->renderProcessPid(), renderer);
    }
  }
}

// The handler has to be a plain function pointer, so the lambda cannot capture anything and writes
// into a static vector, which is cleared first.
TEST(RefusalLogTest, NamesEachAddressOncePerPageAndStopsAtTheLimit) {
  static std::vector<std::string> lines;
  lines.clear();
  const QtMessageHandler before =
      qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& message) {
        if (QLatin1String(context.category) == QLatin1String("lumiread.refused"))
          lines.push_back(message.toStdString());
      });
  // Logging is off by default, so this call writes nothing.
  LogRefusedAddress(QUrl("lumiread://run/quiet.htm"), "http://a/");
  EXPECT_TRUE(lines.empty()) << "silent unless verbose";
  SetRefusalLogEnabled(true);
  const QUrl page("lumiread://run/log.htm");
  LogRefusedAddress(page, "http://a/");
  LogRefusedAddress(page, "http://a/");
  LogRefusedAddress(QUrl("lumiread://run/other.htm"), "http://a/");
  for (int i = 0; i < 100; ++i) LogRefusedAddress(page, QStringLiteral("http://b/%1").arg(i));
  SetRefusalLogEnabled(false);
  // The earlier handler is restored before the assertions, so a failing assertion cannot leave
  // this one installed.
  qInstallMessageHandler(before);
  ASSERT_EQ(lines.size(), 22u);
  EXPECT_EQ(lines[0], "lumiread://run/log.htm refused http://a/");
  EXPECT_EQ(lines[1], "lumiread://run/other.htm refused http://a/");
  EXPECT_EQ(lines[21], "lumiread://run/log.htm refused more addresses; no more are named");
}

}  // namespace
}  // namespace lumiread

#include "closed_room_test.moc"
