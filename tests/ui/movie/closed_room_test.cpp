// A movie that tries to leave the player: its script addresses run nothing, its commands
// still arrive.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>
#include <QWebEnginePage>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "swf-writer/swf_writer.h"
#include "ui/movie/movie_stage.h"
#include "ui/movie/movie_test_files.h"
#include "ui/movie/player_requests.h"

namespace lumiread {
namespace {

using testing::kMovieWaitMs;
using testing::MakePageFile;

TEST(MovieClosedRoomTest, ScriptAddressesRunNothingAndCommandsStillArrive) {
  SetPlayerFilesFolder(LUMIREAD_BIN_DIR "/ruffle/");
  // Each script would send a command of its own if it ran; the last frame sends "done" after
  // them, a few frames later, so that a script run would have arrived first.
  SwfWriter writer(200, 150);
  writer.SetBackground({0x20, 0xC0, 0x40});
  for (const char* target : {"", "_self", "_blank"}) {
    writer.DoAction(
        SwfActions().GetUrl("javascript:fetch('fscmd%3Aran');document.title='ran';void 0", target));
    writer.ShowFrame();
  }
  for (int i = 0; i < 10; ++i) writer.ShowFrame();
  writer.DoAction(SwfActions().GetUrl("fscmd%3Adone").Stop());
  writer.ShowFrame();
  const std::string movie = writer.Finish();

  MovieStage stage(1);
  stage.resize(200, 150);
  MovieWindow& window = *stage.window(0);
  window.SetContentLoader(
      [&](std::string_view name) { return name == "movie.swf" ? MakePageFile(movie) : PageFile(); });
  std::vector<std::string> commands;
  std::vector<std::u16string> addresses;
  QEventLoop loop;
  QTimer::singleShot(kMovieWaitMs, &loop, [&] { loop.exit(1); });
  QObject::connect(&window, &MovieWindow::CommandSent, &loop, [&](const std::string& command) {
    commands.push_back(command);
    if (command == "done") loop.exit(0);
  });
  QObject::connect(&window, &MovieWindow::AddressOpened,
                   [&](const std::u16string& address) { addresses.push_back(address); });
  stage.show();
  ASSERT_TRUE(window.LoadMovie("movie.swf", ""));
  ASSERT_EQ(loop.exec(), 0) << "the movie's command never arrived";
  EXPECT_EQ(commands, std::vector<std::string>{"done"});
  QEventLoop title_loop;
  QString title;
  window.page()->runJavaScript(QStringLiteral("document.title"), [&](const QVariant& value) {
    title = value.toString();
    title_loop.quit();
  });
  title_loop.exec();
  EXPECT_NE(title, QStringLiteral("ran"));
  // What left the movie by another way is the main window's to judge (it opens none of them).
  for (const std::u16string& address : addresses) EXPECT_TRUE(address.starts_with(u"javascript:"));
}

}  // namespace
}  // namespace lumiread
