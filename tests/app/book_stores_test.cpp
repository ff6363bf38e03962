// The process-wide stores of the reader's settings and state: what is held is what is saved.
#include "app/book_stores.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "folders/user_folders.h"
#include "support/temp_folder.h"

namespace lumiread {
namespace {

class BookStoresTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("LUMIREAD_HOME", home_.path().c_str(), 1);
    ResetUserFoldersForTest();
    ResetBookStoresForTest();
    ASSERT_TRUE(PrepareUserFolders());
  }
  void TearDown() override {
    ResetBookStoresForTest();
    ReleaseUserFolders();
  }

  testing::TempFolder home_{"lumiread-stores"};
};

// A store kept by reference (as the window keeps it) is changed twice while its file did not
// exist at first: the second save must not read the first one back over the change.
TEST_F(BookStoresTest, ChangesSavedOneAfterAnotherAllStay) {
  SettingsStore& config = GetUserConfig();
  SettingsStore& state = GetBookState();
  for (const int level : {2, 4}) {
    config.SetInt(u"font-level", level);
    ASSERT_TRUE(SaveUserConfig());
    state.SetInt(u"page", level);
    ASSERT_TRUE(SaveBookState());
  }
  ResetBookStoresForTest();
  EXPECT_EQ(GetUserConfig().GetInt(u"font-level", 0), 4);
  EXPECT_EQ(GetBookState().GetInt(u"page", 0), 4);
}

}  // namespace
}  // namespace lumiread
