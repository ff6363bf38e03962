// A private run folder for one test (LUMIREAD_HOME in a temporary folder) and a way
// to expose in-memory files in it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "folders/user_folders.h"
#include "platform/file_buffer.h"
#include "redirect/placeholders.h"
#include "support/temp_folder.h"
#include "ui/web/run_folder_scheme.h"

namespace lumiread::testing {

class RunFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("LUMIREAD_HOME", home_.path().c_str(), 1);
    ResetUserFoldersForTest();
    run_ = GetRunFolder();
    ServeRunFolder(run_);
  }
  void TearDown() override {
    ServeRunFolder({});
    ResetRedirects();
    ResetUserFoldersForTest();
  }

  void Expose(const std::string& name, std::string_view content) {
    FileBuffer buffer = FileBuffer::Allocate(content.size());
    std::memcpy(buffer.data(), content.data(), content.size());
    ASSERT_TRUE(ExposeBuffer(run_ + name, std::move(buffer)));
  }

  TempFolder home_{"lumiread-web"};
  std::string run_;
};

}  // namespace lumiread::testing
