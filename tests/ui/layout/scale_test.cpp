// The whole window at the window's scale, as the program starts it: each side is a process of its
// own on an offscreen screen of the size given, with the scale set before its application starts
// as the program does; it opens the sample book and measures, in the screen's own pixels, the
// contents tree's text, the page's heading and its picture, and the adults' settings dialog. A
// classroom board at 3840 × 2160 against a laptop at 1366 × 768.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QFontInfo>
#include <QTreeWidget>
#include <QWebEnginePage>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "app/book_stores.h"
#include "app/command_line.h"
#include "app/settings_store.h"
#include "folders/user_folders.h"
#include "support/event_waits.h"
#include "support/temp_folder.h"
#include "ui/kiosk/settings_dialog.h"
#include "ui/layout/startup_scale.h"
#include "ui/movie/player_requests.h"
#include "ui/page/page_controller.h"
#include "ui/player/player_app.h"
#include "ui/views/content_view.h"
#include "ui/views/page_pane.h"
#include "ui/web/run_folder_scheme.h"

namespace lumiread {
namespace {

constexpr int kTimeoutMs = 60000;

struct Sizes {
  double scale = 0;     // the window's pixels per pixel of its own
  double contents = 0;  // the contents tree's text height
  double heading = 0;   // the page heading's font size
  double picture = 0;   // the width of the page's picture
  double dialog = 0;    // the width of the adults' settings dialog
};

// The child's side: the player on the sample book's cover, measured.
int Measure(int argc, char** argv) {
  RegisterRunFolderScheme();
  SetWindowScaleBeforeStart(argc, argv, 0);
  QApplication app(argc, argv);
  SetPlayerFilesFolder(LUMIREAD_BIN_DIR "/ruffle/");
  CommandLine command_line = ParseProcessArguments({"lumiread", "--book", SAMPLE_BOOK, "--goto", "/Обложка"});
  command_line.program_folder = std::filesystem::path(SAMPLE_BOOK).parent_path().string();
  PlayerApp player(command_line, MessageOutput::kStderr);
  MainWindow* frame = player.main_window();
  if (frame == nullptr) return 2;
  if (!testing::SignalWait()
           .On(&frame->page(), &PageController::DocumentShown)
           .OnEvent(frame, QEvent::Show)
           .Until([&] { return frame->page().page_document_shown() && frame->isVisible(); }, kTimeoutMs))
    return 3;
  Sizes sizes;
  sizes.scale = frame->devicePixelRatio();
  sizes.contents = QFontInfo(frame->content_view()->contents_tree()->font()).pixelSize() * sizes.scale;
  const std::optional<QVariant> page = testing::EvaluateScript(
      frame->page_pane()->html_view()->page(),
      QStringLiteral(
          "[parseFloat(getComputedStyle(document.querySelector('h1')).fontSize) * devicePixelRatio,"
          " document.images[0].getBoundingClientRect().width * devicePixelRatio]"),
      kTimeoutMs);
  if (!page) return 4;
  sizes.heading = page->toList().value(0).toDouble();
  sizes.picture = page->toList().value(1).toDouble();
  const SettingsDialog dialog(frame);
  sizes.dialog = dialog.width() * dialog.devicePixelRatio();
  std::printf("%f %f %f %f %f\n", sizes.scale, sizes.contents, sizes.heading, sizes.picture, sizes.dialog);
  return 0;
}

class ScaleTest : public ::testing::Test {
 protected:
  // A run on a screen of width × height pixels (at the offscreen platform's 100 pixels an inch),
  // with the user's settings of this machine.
  std::optional<Sizes> Run(int width, int height, const std::u16string& user_settings) {
    const testing::TempFolder home("lumiread-scale");
    std::filesystem::create_directories(home / "data");
    SettingsStore config;
    config.Parse(user_settings);
    if (!SaveToDisk(config, home / "data/config.txt")) return std::nullopt;
    std::ofstream(home / "screen.json")
        << "{\"screens\": [{\"name\": \"screen\", \"x\": 0, \"y\": 0, \"width\": " << width
        << ", \"height\": " << height << "}]}";
    const std::string command = "LUMIREAD_HOME='" + home.path() +
                                "' QT_QPA_PLATFORM='offscreen:configfile=" + (home / "screen.json") + "' '" +
                                std::filesystem::read_symlink("/proc/self/exe").string() + "' --measure";
    FILE* child = ::popen(command.c_str(), "r");
    Sizes sizes;
    const bool read =
        child != nullptr && std::fscanf(child, "%lf %lf %lf %lf %lf", &sizes.scale, &sizes.contents,
                                        &sizes.heading, &sizes.picture, &sizes.dialog) == 5;
    if (child != nullptr) ::pclose(child);
    if (!read) return std::nullopt;
    return sizes;
  }

  // Every size of large is times those of small.
  static void ExpectTimes(const Sizes& large, const Sizes& small, double times) {
    EXPECT_DOUBLE_EQ(large.scale, small.scale * times);
    const struct {
      const char* what;
      double large;
      double small;
    } measured[] = {{"contents text", large.contents, small.contents},
                    {"page heading", large.heading, small.heading},
                    {"picture", large.picture, small.picture},
                    {"settings dialog", large.dialog, small.dialog}};
    for (const auto& m : measured) {
      EXPECT_GT(m.small, 0) << m.what;
      EXPECT_NEAR(m.large / m.small, times, 0.08 * times)
          << m.what << ": " << m.large << " against " << m.small;
    }
  }
};

TEST_F(ScaleTest, ABoardAt3840x2160DrawsEverythingLargerThanALaptop) {
  const std::optional<Sizes> laptop = Run(1366, 768, u"");
  const std::optional<Sizes> board = Run(3840, 2160, u"sensor-type=2\r\n");
  ASSERT_TRUE(laptop && board);
  EXPECT_DOUBLE_EQ(laptop->scale, 1.0);
  ExpectTimes(*board, *laptop, 3.0);
  // At a desk, a screen of that many pixels at 100 an inch is drawn as the laptop's.
  const std::optional<Sizes> desk = Run(3840, 2160, u"sensor-type=0\r\n");
  ASSERT_TRUE(desk);
  ExpectTimes(*desk, *laptop, 1.0);
}

TEST_F(ScaleTest, TheAdultsChoiceHoldsOnAnyScreen) {
  const std::optional<Sizes> laptop = Run(1366, 768, u"");
  const std::optional<Sizes> chosen = Run(1366, 768, u"window-scale=150\r\nsensor-type=2\r\n");
  ASSERT_TRUE(laptop && chosen);
  ExpectTimes(*chosen, *laptop, 1.5);
  // Kept for the user: the dialog's choice is what the next start reads.
  const std::optional<Sizes> board_at_100 = Run(3840, 2160, u"window-scale=100\r\nsensor-type=2\r\n");
  ASSERT_TRUE(board_at_100);
  ExpectTimes(*board_at_100, *laptop, 1.0);
}

}  // namespace
}  // namespace lumiread

int main(int argc, char** argv) {
  ::setenv("LUMIREAD_AUDIO", "null", 1);
  if (::getuid() == 0) ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
  if (argc == 2 && std::string(argv[1]) == "--measure") return lumiread::Measure(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
