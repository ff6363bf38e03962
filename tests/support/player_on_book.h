// A window test's player on a book: a home of its own, the build's movie player files, and a
// run started at a title path as `lumiread --book BOOK --goto PAGE` would start it.
#pragma once

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QString>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "app/book_stores.h"
#include "app/command_line.h"
#include "folders/user_folders.h"
#include "support/event_waits.h"
#include "support/temp_folder.h"
#include "ui/movie/player_requests.h"
#include "ui/page/page_controller.h"
#include "ui/player/main_window.h"
#include "ui/player/player_app.h"

namespace lumiread::testing {

class PlayerOnBook : public ::testing::Test {
 protected:
  PlayerOnBook(std::string book, std::string_view home_prefix) : book_(std::move(book)), home_(home_prefix) {}

  void SetUp() override {
    ::setenv("LUMIREAD_HOME", home_.path().c_str(), 1);
    ASSERT_TRUE(std::filesystem::exists(book_)) << book_;
    SetPlayerFilesFolder(LUMIREAD_BIN_DIR "/ruffle/");
  }
  void TearDown() override {
    app_.reset();
    ResetBookStoresForTest();
  }

  // Ends the run before (a run ends before the next one starts) and starts one at page.
  void Start(const std::u16string& page) {
    app_.reset();
    ResetUserFoldersForTest();
    ResetBookStoresForTest();
    command_line_ = ParseProcessArguments(
        {"lumiread", "--book", book_, "--goto", QString::fromStdU16String(page).toStdString()});
    command_line_.program_folder = std::filesystem::path(book_).parent_path().string();
    app_ = std::make_unique<PlayerApp>(command_line_, MessageOutput::kStderr);
    ASSERT_NE(frame(), nullptr) << app_->failure();
  }

  MainWindow* frame() const { return app_->main_window(); }

  // Runs the event loop until the page of the entry at path is assembled and the browser
  // completed its document; false when the time is up first.
  bool WaitForPage(std::u16string_view path, int timeout_ms = 30000) {
    const ContentNode* entry = frame()->session().contents().Find(path);
    return entry != nullptr && SignalWait()
                                   .On(&frame()->page(), &PageController::DocumentShown)
                                   .Until(
                                       [&] {
                                         return frame()->page().assembled_entry() == entry &&
                                                frame()->page().page_document_shown();
                                       },
                                       timeout_ms);
  }

  // Waits until the window is active, as the start delay leaves it: keys reach the window's
  // shortcuts in the active window only.
  void WaitUntilActive(int timeout_ms) {
    QSignalSpy activated(qApp, &QGuiApplication::focusWindowChanged);
    const QDeadlineTimer deadline(timeout_ms);
    while (!frame()->isActiveWindow())
      ASSERT_TRUE(activated.wait(static_cast<int>(deadline.remainingTime())))
          << "the window was not activated";
  }

  std::string book_;
  TempFolder home_;
  CommandLine command_line_;
  std::unique_ptr<PlayerApp> app_;
};

}  // namespace lumiread::testing
