// Movies written by the project's own SWF writer, played by the real player in a shown window
// on the offscreen platform.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/event_waits.h"
#include "support/temp_folder.h"
#include "swf-writer/swf_writer.h"
#include "text/text_codec.h"
#include "ui/movie/movie_sound.h"
#include "ui/movie/movie_stage.h"
#include "ui/movie/movie_test_files.h"
#include "ui/movie/player_page.h"
#include "ui/movie/player_requests.h"

namespace lumiread {
namespace {

using testing::kMovieWaitMs;
using testing::MakePageFile;
constexpr int kPaintWaitMs = 2000;
constexpr SwfRgb kGreen{0x20, 0xC0, 0x40};
const QColor kGreenColour(kGreen.red, kGreen.green, kGreen.blue);

// One frame of actions per step, so that each navigation has the engine to itself.
std::string MovieOf(const std::vector<SwfActions>& steps, bool loop = false) {
  SwfWriter movie(200, 150);
  movie.SetBackground(kGreen);
  movie.PlaceRectangle({0xFF, 0xFF, 0x00}, 10, 10, 20, 20);
  for (const SwfActions& step : steps) {
    movie.DoAction(step);
    movie.ShowFrame();
  }
  if (!loop) {
    movie.DoAction(SwfActions().Stop());
    movie.ShowFrame();
  }
  return movie.Finish();
}

// Sends "fscmd%3A<prefix>" + the variable name once it holds a value (loaded files and
// flashvars), waiting for it frame by frame.
std::string ReportingMovie(std::string_view load, std::string_view variable, std::string_view prefix) {
  SwfWriter movie(200, 150);
  movie.SetBackground(kGreen);
  SwfActions first;
  if (!load.empty()) first.LoadVariables(load);
  movie.DoAction(first);
  movie.ShowFrame();
  movie.ShowFrame();
  SwfActions report;
  report.Push(std::string("fscmd%3A") + std::string(prefix)).Push(variable).GetVariable().StringAdd();
  report.GetUrlFromStack().Stop();
  movie.DoAction(SwfActions().IfVariable(variable, report, SwfActions().GotoFrame(1).Play()));
  movie.ShowFrame();
  return movie.Finish();
}

// The page's answer to expression once it is not empty, asked again as soon as each answer
// comes; empty when the time is up first.
QString AnswerOnceSet(QWebEnginePage* page, const char* expression) {
  const QDeadlineTimer deadline(kMovieWaitMs);
  while (!deadline.hasExpired()) {
    const std::optional<QVariant> answer = testing::EvaluateScript(
        page, QString::fromLatin1(expression), static_cast<int>(deadline.remainingTime()));
    if (answer && !answer->toString().isEmpty()) return answer->toString();
  }
  return {};
}

class MovieWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetPlayerFilesFolder(LUMIREAD_BIN_DIR "/ruffle/");
    stage_ = std::make_unique<MovieStage>(1);
    stage_->resize(200, 150);
    window_ = stage_->window(0);
    window_->SetContentLoader([this](std::string_view name) {
      requested_.emplace_back(name);
      const auto it = files_.find(std::string(name));
      return it == files_.end() ? PageFile() : MakePageFile(it->second);
    });
    QObject::connect(window_, &MovieWindow::CommandSent,
                     [this](const std::string& command) { commands_.push_back(command); });
    QObject::connect(window_, &MovieWindow::AddressOpened,
                     [this](const std::u16string& address) { addresses_.push_back(address); });
    stage_->show();
  }

  bool WaitForCommands(size_t count) {
    testing::SignalWait wait;
    return wait.On(window_, &MovieWindow::CommandSent)
        .Until([&] { return commands_.size() >= count; }, kMovieWaitMs);
  }
  QColor CentreColour() { return stage_->grab().toImage().pixelColor(Centre()); }
  QPoint Centre() const { return {stage_->width() / 2, stage_->height() / 2}; }
  // Once FrameShown came, the frame reaches the window with the engine's next paint.
  void ExpectGreen() {
    QColor seen;
    EXPECT_TRUE(testing::WaitForColour(stage_.get(), Centre(), kGreenColour, kPaintWaitMs, &seen))
        << seen.name().toStdString();
  }

  std::map<std::string, std::string> files_;
  std::unique_ptr<MovieStage> stage_;
  MovieWindow* window_ = nullptr;  // the stage's one window
  std::vector<std::string> requested_;
  std::vector<std::string> commands_;
  std::vector<std::u16string> addresses_;
};

TEST_F(MovieWindowTest, PaintsTheFirstFrame) {
  files_["movie.swf"] = MovieOf({});
  QSignalSpy shown(window_, &MovieWindow::FrameShown);
  ASSERT_TRUE(window_->LoadMovie("movie.swf", ""));
  ASSERT_TRUE(shown.wait(kMovieWaitMs));
  ExpectGreen();
}

// A player is shown with the movie's own first frame: not before it (with the player's empty
// stage), and not with the frame after it, however slow the movie's frame rate.
TEST_F(MovieWindowTest, APlayerShowsWithTheMoviesFirstFrame) {
  SwfWriter movie(200, 150, 8, /*frames_per_second=*/1);
  movie.SetBackground(kGreen);
  movie.ShowFrame();
  movie.PlaceRectangle({0xC0, 0x20, 0x20}, 0, 0, 200, 150);
  movie.DoAction(SwfActions().Stop());
  movie.ShowFrame();
  files_["movie.swf"] = movie.Finish();
  QSignalSpy prepared(stage_.get(), &MovieStage::Prepared);
  stage_->Prepare();
  ASSERT_TRUE(prepared.wait(kMovieWaitMs));
  // The page notes the centre of each player's picture at the moment the player is shown.
  window_->page()->runJavaScript(QStringLiteral(R"(
    window.testShown = [];
    new MutationObserver(function (changes) {
      for (const change of changes) {
        const player = change.target;
        if (player.localName !== 'ruffle-player' || player.style.visibility !== 'visible') continue;
        const canvas = player.shadowRoot.querySelector('canvas');
        const pixel = canvas.getContext('2d').getImageData(canvas.width >> 1, canvas.height >> 1, 1, 1).data;
        window.testShown.push(Array.from(pixel.slice(0, 3), c => c.toString(16).padStart(2, '0')).join(''));
      }
    }).observe(document.body, { subtree: true, attributes: true, attributeFilter: ['style'] });)"));
  QSignalSpy shown(window_, &MovieWindow::FrameShown);
  ASSERT_TRUE(window_->LoadMovie("movie.swf", ""));
  ASSERT_TRUE(shown.wait(kMovieWaitMs));
  const std::optional<QVariant> pictures =
      testing::EvaluateScript(window_->page(), QStringLiteral("window.testShown.join(' ')"), kMovieWaitMs);
  ASSERT_TRUE(pictures.has_value());
  EXPECT_EQ(pictures->toString().toStdString(), "20c040");
}

TEST_F(MovieWindowTest, CommandsAndAddressesReachTheHandlers) {
  files_["movie.swf"] = MovieOf({
      SwfActions().GetUrl("fscmd%3AStoreInfo%3DType%3Dright%26Text%3D2"),
      SwfActions().GetUrl("fscmd:session=abc"),
      SwfActions().LoadVariables("fscmd%3Acmd%3Dgo://next"),
      SwfActions().LoadVariables("fscmd:StoreInfo=Type=wrong"),
      SwfActions().GetUrl("go://prev"),
      SwfActions().GetUrl("fscmd%3Adone"),
  });
  ASSERT_TRUE(window_->LoadMovie("movie.swf", ""));
  ASSERT_TRUE(WaitForCommands(5));
  // Loaded or opened, the commands arrive in the order the movie sent them.
  EXPECT_EQ(commands_, (std::vector<std::string>{"StoreInfo=Type=right&Text=2", "session=abc",
                                                 "cmd=go://next", "StoreInfo=Type=wrong", "done"}));
  EXPECT_EQ(addresses_, std::vector<std::u16string>{u"go://prev"});
  // Commands are never asked of the loader.
  EXPECT_EQ(requested_, std::vector<std::string>{"movie.swf"});
}

// getURL with a target opens a window: nothing opens, and every command and address is heard,
// however many the movie sends and whatever movie ran before in the window; a request for a new
// window ("_blank") is dropped.
TEST_F(MovieWindowTest, WhatAMovieOpensInAnyWindowArrives) {
  files_["movie.swf"] = MovieOf({
      SwfActions().GetUrl("fscmd%3AStoreInfo%3Da", "_self"),
      SwfActions().GetUrl("inner://Глава/Задача 1", "_self"),
      SwfActions().GetUrl("fscmd%3Acmd%3Dgo://next", "_self"),
      SwfActions().GetUrl("fscmd:session=b", "main"),
      SwfActions().GetUrl("go://next", "_top"),
      SwfActions().GetUrl("fscmd%3Adropped", "_blank"),
      SwfActions().GetUrl("fscmd%3Adone", "_parent"),
  });
  for (int run = 0; run < 2; ++run) {
    commands_.clear();
    addresses_.clear();
    ASSERT_TRUE(window_->LoadMovie("movie.swf", ""));
    ASSERT_TRUE(WaitForCommands(4));
    EXPECT_EQ(commands_, (std::vector<std::string>{"StoreInfo=a", "cmd=go://next", "session=b", "done"}));
    EXPECT_EQ(addresses_, (std::vector<std::u16string>{u"inner://Глава/Задача%201", u"go://next"}));
  }
}

// A movie whose picture stays the same for a while lets the page sleep; it goes on by itself
// all the same: its later frames are drawn and what they send arrives, in order.
TEST_F(MovieWindowTest, AMovieStillForAWhileGoesOnByItself) {
  constexpr SwfRgb kRed{0xD0, 0x20, 0x20};
  SwfWriter movie(200, 150);
  movie.SetBackground(kGreen);
  movie.DoAction(SwfActions().GetUrl("fscmd%3Astill"));
  movie.ShowFrame();
  for (int frame = 0; frame < 48; ++frame) movie.ShowFrame();  // 2 s at 24 a second
  movie.DoAction(SwfActions().LoadVariables("fscmd%3Aloaded"));
  movie.ShowFrame();
  movie.PlaceRectangle(kRed, 0, 0, 200, 150);
  movie.DoAction(SwfActions().GetUrl("fscmd%3Aopened").Stop());
  movie.ShowFrame();
  files_["movie.swf"] = movie.Finish();
  ASSERT_TRUE(window_->LoadMovie("movie.swf", ""));
  ASSERT_TRUE(WaitForCommands(3));
  EXPECT_EQ(commands_, (std::vector<std::string>{"still", "loaded", "opened"}));
  QColor seen;
  EXPECT_TRUE(testing::WaitForColour(stage_.get(), Centre(), QColor(kRed.red, kRed.green, kRed.blue),
                                     kPaintWaitMs, &seen))
      << seen.name().toStdString();
}

// Looks at sleeping movies grow further apart while they find nothing, but a movie a look has
// found acting by itself is looked at every two seconds again: what it does next arrives about
// when it does it, not a long sleep later.
TEST_F(MovieWindowTest, AMovieFoundActingByItselfIsLookedAtOften) {
  constexpr uint8_t kFramesPerSecond = 12;
  constexpr int kFirstActSeconds = 1;
  constexpr int kSecondActSeconds = 10;
  SwfWriter movie(200, 150, 8, kFramesPerSecond);
  movie.SetBackground(kGreen);
  for (int frame = 0; frame < kFirstActSeconds * kFramesPerSecond; ++frame) movie.ShowFrame();
  movie.DoAction(SwfActions().GetUrl("fscmd%3Afirst"));
  movie.ShowFrame();
  for (int frame = 0; frame < (kSecondActSeconds - kFirstActSeconds) * kFramesPerSecond; ++frame) {
    movie.ShowFrame();
  }
  movie.DoAction(SwfActions().GetUrl("fscmd%3Asecond").Stop());
  movie.ShowFrame();
  files_["movie.swf"] = movie.Finish();
  QElapsedTimer clock;
  std::vector<qint64> arrived;
  QObject::connect(window_, &MovieWindow::CommandSent,
                   [&](const std::string&) { arrived.push_back(clock.elapsed()); });
  clock.start();
  ASSERT_TRUE(window_->LoadMovie("movie.swf", ""));
  ASSERT_TRUE(WaitForCommands(2));
  EXPECT_EQ(commands_, (std::vector<std::string>{"first", "second"}));
  // Nine seconds apart in the movie. Looks two seconds apart make that at most eleven; looks
  // grown to four and then eight seconds apart would make it about fourteen.
  const qint64 apart = arrived.at(1) - arrived.at(0);
  EXPECT_LT(apart, (kSecondActSeconds - kFirstActSeconds + 3) * 1000) << apart << " ms";
}

// A look at sleeping movies wakes their sound only when one of them can make a sound: a movie
// without sounds that asks for none stays quiet, and asking for a sound file changes that.
TEST_F(MovieWindowTest, LooksWakeTheSoundOnlyOfMoviesThatCanMakeOne) {
  files_["voice.mp3"] = std::string("ID3\x03\x00\x00\x00\x00\x00\x00", 10);
  files_["quiet.swf"] = MovieOf({SwfActions().GetUrl("fscmd%3Ashown")});
  files_["loads.swf"] =
      MovieOf({SwfActions().LoadVariables("voice.mp3"), SwfActions().GetUrl("fscmd%3Ashown")});
  QWebEnginePage* page = window_->page();
  // The resumes of the sound counted from when the movie is asleep (its frames no longer run)
  // until its first look has come and gone.
  const auto resumes_while_asleep = [&](const char* movie) {
    commands_.clear();
    EXPECT_TRUE(window_->LoadMovie(movie, ""));
    EXPECT_TRUE(WaitForCommands(1));
    EXPECT_EQ(
        AnswerOnceSet(page, "performance.now() - window.lumireadSlots[0].lastFrame > 300 ? 'asleep' : ''"),
        "asleep");
    EXPECT_TRUE(testing::EvaluateScript(page, "window.lumireadResumes = 0", kMovieWaitMs));
    testing::RunEventLoopFor(3000);  // the first look comes 2 s into the sleep
    return testing::EvaluateScript(page, "window.lumireadResumes", kMovieWaitMs).value_or(-1).toInt();
  };
  // Every resume of a player's sound goes through the context's prototype.
  ASSERT_TRUE(window_->LoadMovie("quiet.swf", ""));
  ASSERT_TRUE(WaitForCommands(1));
  ASSERT_TRUE(testing::EvaluateScript(page, R"(
      (function () {
        const prototype = window.AudioContext.prototype;
        const resume = prototype.resume;
        window.lumireadResumes = 0;
        prototype.resume = function () {
          ++window.lumireadResumes;
          return resume.apply(this, arguments);
        };
        return true;
      })())",
                                      kMovieWaitMs));
  EXPECT_EQ(resumes_while_asleep("quiet.swf"), 0);
  EXPECT_GE(resumes_while_asleep("loads.swf"), 1);
  EXPECT_THAT(requested_, ::testing::Contains("voice.mp3"));
}

TEST_F(MovieWindowTest, FilesAndFlashvarsReachTheMovie) {
  struct Case {
    const char* movie;
    std::map<std::string, std::string> files;
    const char* flashvars;
    std::string load;
    const char* variable;
    std::string expected;
  };
  const Case cases[] = {
      {"movie.swf", {{"data.txt", "v=served&w=2"}}, "", "data.txt", "v", "Got=served"},
      // Relative requests resolve in the movie's folder.
      {"sub/movie.swf", {{"sub/data.txt", "v=below"}}, "", "data.txt", "v", "Got=below"},
      {"movie.swf",
       {},
       "fv=%D0%B0b+c&x=1",
       "",
       "fv",
       "Got=\xE0"  // the UTF-8 "а" arrives as windows-1251 text
       "b c"},
      // Page assembly joins windows-1251 text (session, stored answers, buttons) with the
      // markup's UTF-8: each value reaches the movie as the text it is.
      {"movie.swf", {}, "s=\xCE\xF2\xE2\xE5\xF2&fv=%D0%B0&x=1", "", "s", "Got=\xCE\xF2\xE2\xE5\xF2"},
      {"movie.swf", {}, "s=\xCE\xF2&fv=%C0%E1+%E2", "", "fv", "Got=\xC0\xE1 \xE2"},
  };
  for (const Case& c : cases) {
    files_ = c.files;
    files_[c.movie] = ReportingMovie(c.load, c.variable, "Got%3D");
    commands_.clear();
    ASSERT_TRUE(window_->LoadMovie(c.movie, c.flashvars));
    ASSERT_TRUE(WaitForCommands(1)) << c.movie << " asked for " << ::testing::PrintToString(requested_);
    EXPECT_EQ(commands_.front(), c.expected);
  }
}

// The page's loader rescues a missing "data.txt" with its "data.inc" (the "remap-data" setting);
// the window asks for "data.txt" and takes what the loader gives.
TEST_F(MovieWindowTest, LoadVariablesTakesTheLoadersRescue) {
  files_["movie.swf"] = ReportingMovie("data.txt", "v", "Got%3D");
  const std::string inc = "v=\xEF\xF0\xE8\xE2\xE5\xF2";  // "привет" in windows-1251
  window_->SetContentLoader([&](std::string_view name) {
    requested_.emplace_back(name);
    if (name == "data.txt") return MakePageFile(Cp1251ToMovieUtf8(inc));
    const auto it = files_.find(std::string(name));
    return it == files_.end() ? PageFile() : MakePageFile(it->second);
  });
  ASSERT_TRUE(window_->LoadMovie("movie.swf", ""));
  ASSERT_TRUE(WaitForCommands(1)) << "asked for " << ::testing::PrintToString(requested_);
  EXPECT_EQ(commands_.front(), "Got=" + inc.substr(2));  // handed on as windows-1251 text
}

TEST_F(MovieWindowTest, TheKeyboardGoesToTheMovieItself) {
  files_["movie.swf"] = MovieOf({});
  QSignalSpy shown(window_, &MovieWindow::FrameShown);
  ASSERT_TRUE(window_->LoadMovie("movie.swf", ""));
  ASSERT_TRUE(shown.wait(kMovieWaitMs));
  QWebEnginePage* page = window_->page();
  page->runJavaScript(QStringLiteral(
      "window.__keys = []; document.addEventListener('keydown', e => window.__keys.push("
      "(document.activeElement ? document.activeElement.tagName : '') + ' ' + e.code), true);"));
  // Focus given to the window (as the main window does for a typing key) reaches the player.
  window_->Focus();
  QWidget* input = stage_->focusWidget();
  ASSERT_NE(input, nullptr);
  EXPECT_TRUE(stage_->isAncestorOf(input) && input != stage_.get());
  EXPECT_EQ(AnswerOnceSet(page, "document.activeElement.tagName === 'RUFFLE-PLAYER' ? 'player' : ''"),
            "player");
  QTest::keyClick(input, Qt::Key_A);
  EXPECT_EQ(AnswerOnceSet(page, "window.__keys.join(',')"), "RUFFLE-PLAYER KeyA");
}

TEST_F(MovieWindowTest, StopEndsTheMovie) {
  files_["movie.swf"] = MovieOf({SwfActions().GetUrl("fscmd%3Atick"), SwfActions()}, /*loop=*/true);
  ASSERT_TRUE(window_->LoadMovie("movie.swf", ""));
  ASSERT_TRUE(WaitForCommands(1));
  EXPECT_TRUE(window_->IsPlaying());
  window_->Stop();
  EXPECT_FALSE(window_->IsPlaying());
  // Commands sent before the stop still arrive, queued; none come once the page has run a
  // few frames without the movie.
  ASSERT_TRUE(testing::WaitForAnimationFrames(window_->page(), 3, kMovieWaitMs));
  commands_.clear();
  QSignalSpy sent(window_, &MovieWindow::CommandSent);
  EXPECT_FALSE(sent.wait(1500));  // the looping movie sent one about every 1/12 s
  EXPECT_TRUE(commands_.empty());
}

TEST_F(MovieWindowTest, AMissingMovieKeepsWhatWasShown) {
  files_["movie.swf"] = MovieOf({SwfActions().GetUrl("fscmd%3Aup")});
  ASSERT_TRUE(window_->LoadMovie("movie.swf", ""));
  const uint64_t id = window_->movie_id();
  EXPECT_FALSE(window_->LoadMovie("missing.swf", ""));
  EXPECT_EQ(window_->movie_id(), id);
  EXPECT_TRUE(WaitForCommands(1));
}

// A renderer that ends (crashed, killed) ends the movie's player with it: the movie starts
// again in a new renderer, with its flashvars, and only once.
TEST_F(MovieWindowTest, AMovieWhoseRendererEndsStartsAgainOnce) {
  files_["movie.swf"] = ReportingMovie("", "a", "Got%3D");
  QSignalSpy shown(window_, &MovieWindow::FrameShown);
  const auto started = [&](size_t count) {
    testing::SignalWait wait;
    return wait.On(window_, &MovieWindow::CommandSent)
        .On(window_, &MovieWindow::FrameShown)
        .Until([&] { return commands_.size() == count && shown.size() == static_cast<qsizetype>(count); },
               kMovieWaitMs);
  };
  ASSERT_TRUE(window_->LoadMovie("movie.swf", "a=1"));
  ASSERT_TRUE(started(1));
  QSignalSpy gone(window_->page(), &QWebEnginePage::renderProcessTerminated);
  ASSERT_EQ(::kill(static_cast<pid_t>(window_->page()->renderProcessPid()), SIGKILL), 0);
  ASSERT_TRUE(started(2));
  EXPECT_THAT(commands_, ::testing::ElementsAre("Got=1", "Got=1"));
  ExpectGreen();

  ASSERT_EQ(::kill(static_cast<pid_t>(window_->page()->renderProcessPid()), SIGKILL), 0);
  ASSERT_TRUE(gone.size() == 2 || gone.wait(kMovieWaitMs));
  testing::RunEventLoopFor(300);
  EXPECT_EQ(std::count(requested_.begin(), requested_.end(), "movie.swf"), 2);
}

// The word a window shows where its movie would be; empty when it shows none.
QString NoteOf(QWebEnginePage* page, int number = 0) {
  const std::optional<QVariant> note =
      testing::EvaluateScript(page,
                              QStringLiteral("(n => n && n.style.display !== 'none' ? n.textContent : '')"
                                             "(window.lumireadSlots[%1] && window.lumireadSlots[%1].note)")
                                  .arg(number),
                              kMovieWaitMs);
  return note ? note->toString() : QStringLiteral("no answer");
}

// Has the player page start a movie in window 0 that never draws a frame (nobody serves its
// address), as the page starts every movie: the window shows what it shows until a first frame.
void PlayNeverDrawn(QWebEnginePage* page, const QString& background) {
  page->runJavaScript(
      QStringLiteral("window.lumireadPlay(0, { load: { url: 'lumiread://player/movie/0/none.swf',"
                     " base: 'lumiread://player/movie/0/', parameters: [], autoplay: 'on',"
                     " splashScreen: false, preferredRenderer: 'canvas' }, background: '%1' });")
          .arg(background));
}

// A movie the player cannot show leaves the window black, and the window says so where the
// movie would be, within the budget; a movie without frames or with broken actions shows its
// stage. The next movie plays in the same page process.
TEST_F(MovieWindowTest, MoviesThatCannotPlayAreSaidSoAndTheNextOnePlays) {
  const std::string good = MovieOf({});
  SwfWriter frameless(200, 150);
  frameless.SetBackground(kGreen);
  // The getURL record's length runs past the end of its frame's actions.
  std::string broken = MovieOf({SwfActions().GetUrl("fscmd%3Abroken")});
  const std::string record = std::string("\x83") + char(sizeof("fscmd%3Abroken") + 1) + '\0';
  ASSERT_NE(broken.find(record), std::string::npos);
  broken.replace(broken.find(record) + 1, 2, "\xFF\x7F");
  const struct {
    const char* what;
    std::string bytes;
    bool frame;
  } cases[] = {
      {"not a movie", "this is no movie", false},
      {"no frame: the player still shows the stage", frameless.Finish(), true},
      {"broken actions", broken, true},
  };
  QSignalSpy crashed(window_->page(), &QWebEnginePage::renderProcessTerminated);
  for (const auto& c : cases) {
    window_->Stop();  // nothing of the movie before shows
    files_["bad.swf"] = c.bytes;
    QSignalSpy shown(window_, &MovieWindow::FrameShown);
    QSignalSpy missing(window_, &MovieWindow::NoFrameShown);
    ASSERT_TRUE(window_->LoadMovie("bad.swf", ""));
    if (c.frame) {
      ASSERT_TRUE(shown.wait(kMovieWaitMs)) << c.what;
      ExpectGreen();
      EXPECT_EQ(NoteOf(window_->page()), QString()) << c.what;
    } else {
      ASSERT_TRUE(missing.wait(kMovieWaitMs)) << c.what;
      EXPECT_TRUE(shown.isEmpty()) << c.what;
      EXPECT_EQ(stage_->grab().toImage().pixelColor(4, 4), QColor(Qt::black)) << c.what;
      EXPECT_EQ(NoteOf(window_->page()), QStringLiteral("Этот мультфильм не удаётся показать.")) << c.what;
    }
    files_["movie.swf"] = good;
    shown.clear();
    ASSERT_TRUE(window_->LoadMovie("movie.swf", ""));
    ASSERT_TRUE(shown.wait(kMovieWaitMs)) << "after " << c.what;
    ExpectGreen();
    EXPECT_EQ(NoteOf(window_->page()), QString()) << "after " << c.what;
  }
  EXPECT_TRUE(crashed.isEmpty());
}

// Until a movie draws its first frame, its window shows the last frame of the movie before, or
// else the new movie's own background: never an empty black stage.
TEST_F(MovieWindowTest, AMovieNotYetDrawnShowsTheLastFrameOrItsBackground) {
  files_["movie.swf"] = MovieOf({});
  QSignalSpy shown(window_, &MovieWindow::FrameShown);
  ASSERT_TRUE(window_->LoadMovie("movie.swf", ""));
  ASSERT_TRUE(shown.wait(kMovieWaitMs));
  ExpectGreen();
  PlayNeverDrawn(window_->page(), QStringLiteral("#3050d0"));
  ASSERT_TRUE(testing::WaitForAnimationFrames(window_->page(), 5, kMovieWaitMs));
  EXPECT_EQ(CentreColour(), kGreenColour);
  EXPECT_EQ(stage_->grab().toImage().pixelColor(4, 4), kGreenColour);
  // With nothing drawn before, the background the movie's file gives.
  window_->Stop();
  PlayNeverDrawn(window_->page(), QStringLiteral("#3050d0"));
  QColor seen;
  EXPECT_TRUE(testing::WaitForColour(stage_.get(), {4, 4}, QColor(0x30, 0x50, 0xD0), kPaintWaitMs, &seen))
      << seen.name().toStdString();
  // The window hands the page the background of the movie's own file.
  SwfWriter blue(200, 150);
  blue.SetBackground({0x30, 0x50, 0xD0});
  blue.ShowFrame();
  EXPECT_NE(PlayerOptions({.movie = QUrl(QStringLiteral("lumiread://player/movie/1/m.swf")),
                           .base = QUrl(QStringLiteral("lumiread://player/movie/1/")),
                           .flashvars = {},
                           .background = MovieBackground(blue.Finish())})
                .find("\"background\":\"#3050d0\""),
            std::string::npos);
}

// A stage shown again shows at once what its page shows before the first frame (the movie's
// own background), not what the engine drew before it was hidden.
TEST_F(MovieWindowTest, AStageShownAgainShowsTheMoviesBackgroundAtOnce) {
  constexpr SwfRgb kBlue{0x30, 0x50, 0xD0};
  SwfWriter blue(200, 150);
  blue.SetBackground(kBlue);
  blue.DoAction(SwfActions().Stop());
  blue.ShowFrame();
  files_["green.swf"] = MovieOf({});
  files_["blue.swf"] = blue.Finish();
  QSignalSpy shown(window_, &MovieWindow::FrameShown);
  ASSERT_TRUE(window_->LoadMovie("green.swf", ""));
  ASSERT_TRUE(shown.wait(kMovieWaitMs));
  ExpectGreen();
  stage_->hide();
  window_->Stop();
  ASSERT_TRUE(window_->LoadMovie("blue.swf", ""));
  stage_->show();
  const QColor kBlueColour(kBlue.red, kBlue.green, kBlue.blue);
  EXPECT_EQ(CentreColour(), kBlueColour);
  shown.clear();
  ASSERT_TRUE(shown.wait(kMovieWaitMs));
  QColor seen;
  EXPECT_TRUE(testing::WaitForColour(stage_.get(), Centre(), kBlueColour, kPaintWaitMs, &seen))
      << seen.name().toStdString();
}

// Without the movie player's files, the window says so where the movie would be.
TEST_F(MovieWindowTest, AWindowWithoutThePlayerSaysSo) {
  testing::TempFolder empty("lumiread-no-player");
  SetPlayerFilesFolder(empty.path());
  files_["movie.swf"] = MovieOf({});
  QSignalSpy missing(window_, &MovieWindow::NoFrameShown);
  ASSERT_TRUE(window_->LoadMovie("movie.swf", ""));
  const QString said =
      QStringLiteral("Мультфильм не может быть показан: проигрыватель мультфильмов не установлен.");
  // The budget's word does not replace it.
  ASSERT_TRUE(!missing.isEmpty() || missing.wait(kMovieWaitMs));
  EXPECT_EQ(NoteOf(window_->page()).toStdString(), said.toStdString());
  SetPlayerFilesFolder(LUMIREAD_BIN_DIR "/ruffle/");
}

// A stage prepared ahead has its player compiled before its first movie, which then plays.
TEST(MovieStagePrepareTest, APreparedStagePlaysItsFirstMovie) {
  SetPlayerFilesFolder(LUMIREAD_BIN_DIR "/ruffle/");
  MovieStage stage(1);
  stage.resize(200, 150);
  QSignalSpy prepared(&stage, &MovieStage::Prepared);
  stage.Prepare();  // hidden, as the page pane's stage is while HTML pages show
  ASSERT_TRUE(prepared.wait(kMovieWaitMs));
  const std::string movie = MovieOf({});
  stage.window(0)->SetContentLoader([&](std::string_view) { return MakePageFile(movie); });
  stage.show();
  QSignalSpy shown(stage.window(0), &MovieWindow::FrameShown);
  ASSERT_TRUE(stage.window(0)->LoadMovie("movie.swf", ""));
  ASSERT_TRUE(shown.wait(kMovieWaitMs));
  EXPECT_TRUE(testing::WaitForColour(&stage, {100, 75}, kGreenColour, kPaintWaitMs));
}

// A still movie, asleep, is drawn at once at its window's new size when the stage grows: no
// black band until the next look.
TEST_F(MovieWindowTest, AStillMovieFillsItsWindowAtOnceWhenTheStageGrows) {
  files_["movie.swf"] = MovieOf({});
  QSignalSpy shown(window_, &MovieWindow::FrameShown);
  ASSERT_TRUE(window_->LoadMovie("movie.swf", ""));
  ASSERT_TRUE(shown.wait(kMovieWaitMs));
  ExpectGreen();
  testing::RunEventLoopFor(1000);  // still for 0.5 s: asleep, the next look 2 s into the sleep
  stage_->resize(400, 150);
  window_->SetGeometry(QRect(0, 0, 400, 150));
  // Letterboxed, the movie now spans x 100 to 300, with black bars beside it: the old frame,
  // stretched or cleared, shows neither.
  QColor seen;
  EXPECT_TRUE(testing::WaitForColour(stage_.get(), {200, 75}, kGreenColour, 800, &seen))
      << seen.name().toStdString();
  EXPECT_TRUE(testing::WaitForColour(stage_.get(), {50, 75}, QColor(Qt::black), 800, &seen))
      << seen.name().toStdString();
}

// The windows of a stage share its one player page; each plays its own movie in its own
// rectangle, hears its own movie's commands, starts again with the page after a renderer
// ends, and stops or hides alone.
TEST(MovieStageTest, WindowsPlayTheirOwnMoviesSideBySide) {
  SetPlayerFilesFolder(LUMIREAD_BIN_DIR "/ruffle/");
  MovieStage stage(2);
  stage.resize(400, 150);
  const SwfRgb colours[] = {kGreen, {0xD0, 0x20, 0x20}};
  std::vector<std::string> movies;
  std::vector<std::string> commands[2];
  for (int number = 0; number < 2; ++number) {
    SwfWriter movie(200, 150);
    movie.SetBackground(colours[number]);
    movie.DoAction(SwfActions().GetUrl("fscmd%3Afrom" + std::to_string(number)).Stop());
    movie.ShowFrame();
    movies.push_back(movie.Finish());
    MovieWindow* window = stage.window(number);
    window->SetGeometry(QRect(200 * number, 0, 200, 150));
    window->SetContentLoader([&movies, number](std::string_view name) {
      return name == "movie.swf" ? MakePageFile(movies[static_cast<size_t>(number)]) : PageFile();
    });
    QObject::connect(window, &MovieWindow::CommandSent, [&commands, number](const std::string& command) {
      commands[number].push_back(command);
    });
  }
  stage.show();
  for (MovieWindow* window : stage.windows()) ASSERT_TRUE(window->LoadMovie("movie.swf", ""));
  testing::SignalWait wait;
  ASSERT_TRUE(wait.On(stage.window(0), &MovieWindow::CommandSent)
                  .On(stage.window(1), &MovieWindow::CommandSent)
                  .Until([&] { return !commands[0].empty() && !commands[1].empty(); }, kMovieWaitMs));
  EXPECT_EQ(commands[0], std::vector<std::string>{"from0"});
  EXPECT_EQ(commands[1], std::vector<std::string>{"from1"});
  const QPoint centres[] = {{100, 75}, {300, 75}};
  for (int number = 0; number < 2; ++number) {
    const SwfRgb& c = colours[number];
    EXPECT_TRUE(testing::WaitForColour(&stage, centres[number], QColor(c.red, c.green, c.blue), kMovieWaitMs))
        << "window " << number;
  }
  // The stage's renderer ends: the page comes again with both movies in their places.
  ASSERT_EQ(::kill(static_cast<pid_t>(stage.page()->renderProcessPid()), SIGKILL), 0);
  ASSERT_TRUE(wait.Until([&] { return commands[0].size() == 2 && commands[1].size() == 2; }, kMovieWaitMs));
  for (int number = 0; number < 2; ++number) {
    const SwfRgb& c = colours[number];
    EXPECT_TRUE(testing::WaitForColour(&stage, centres[number], QColor(c.red, c.green, c.blue), kMovieWaitMs))
        << "window " << number << " after its renderer ended";
  }
  stage.window(0)->Stop();
  EXPECT_TRUE(testing::WaitForColour(&stage, centres[0], QColor(Qt::black), kMovieWaitMs));
  EXPECT_TRUE(stage.window(1)->IsPlaying());
  EXPECT_EQ(stage.grab().toImage().pixelColor(centres[1]), QColor(0xD0, 0x20, 0x20));
  stage.window(1)->SetVisible(false);
  EXPECT_FALSE(stage.window(1)->IsVisible());
  EXPECT_TRUE(testing::WaitForColour(&stage, centres[1], QColor(Qt::black), kMovieWaitMs));
}

}  // namespace
}  // namespace lumiread
