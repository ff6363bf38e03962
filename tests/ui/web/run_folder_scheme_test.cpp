#include "ui/web/run_folder_scheme.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "folders/user_folders.h"
#include "redirect/run_file_reader.h"
#include "run_folder_fixture.h"

namespace lumiread {
namespace {

using testing::RunFolderTest;

class RunFolderSchemeTest : public RunFolderTest {
 protected:
  // The path out-parameter is optional; when given, it receives whatever the lookup wrote, which
  // may be empty.
  RunFolderLookup LookUp(const QString& url, std::string* path = nullptr) {
    std::string found;
    const RunFolderLookup result = LookUpRunFolderUrl(QUrl(url), &found);
    if (path != nullptr) *path = found;
    return result;
  }
};

TEST_F(RunFolderSchemeTest, MapsRunFolderFilesToUrlsAndBack) {
  // A blank, Cyrillic letters and # in the name: the # must be escaped, not become a fragment.
  std::filesystem::create_directories(run_ + "sub dir");
  Expose("sub dir/Задание #1.htm", "x");
  const QUrl url = RunFolderUrl(run_ + "sub dir/Задание #1.htm");
  EXPECT_EQ(url.scheme(), kRunFolderScheme);
  EXPECT_EQ(url.host(), kRunFolderHost);
  EXPECT_TRUE(url.fragment().isEmpty());
  std::string path;
  // A query and a fragment added to the address are ignored by the lookup, and the returned path
  // is canonical.
  ASSERT_EQ(LookUp(url.toString(QUrl::FullyEncoded) + "?q=1#frag", &path), RunFolderLookup::kFound);
  EXPECT_EQ(path, std::filesystem::canonical(run_ + "sub dir/Задание #1.htm").string());

  // A path that leaves the run folder, or lies wholly outside it, gets an empty address.
  EXPECT_TRUE(RunFolderUrl(run_ + "../elsewhere.htm").isEmpty());
  EXPECT_TRUE(RunFolderUrl("/etc/passwd").isEmpty());
}

// Placeholders may be written after their records are registered: the page does not wait.
TEST_F(RunFolderSchemeTest, ServesARegisteredFileWhosePlaceholderIsNotWrittenYet) {
  Expose("late.htm", "late page");
  // The file on disk is deleted, yet the lookup still finds it and the reader returns the 9
  // registered bytes.
  ASSERT_EQ(::unlink((run_ + "late.htm").c_str()), 0);
  std::string path;
  ASSERT_EQ(LookUp(RunFolderUrl(run_ + "late.htm").toString(), &path), RunFolderLookup::kFound);
  RunFileReader reader;
  ASSERT_TRUE(reader.Open(path));
  char buffer[16];
  ASSERT_EQ(reader.Read(buffer, sizeof buffer), 9);
  EXPECT_EQ(std::string(buffer, 9), "late page");
  EXPECT_EQ(LookUp(RunFolderUrl(run_ + "never.htm").toString()), RunFolderLookup::kNotFound);
}

TEST_F(RunFolderSchemeTest, RefusesEveryWayOutOfTheRunFolder) {
  Expose("page.htm", "x");
  std::filesystem::create_directories(run_ + "sub");
  // A file beside the run folder that must stay out of reach.
  const std::string outside = home_ / "secret.txt";
  std::ofstream(outside) << "secret";
  // Two symlinks inside the run folder point outside it: one to a file, one to the home folder.
  std::filesystem::create_symlink(outside, run_ + "link.txt");
  std::filesystem::create_directory_symlink(home_.path(), run_ + "sub/up");

  const QString base = QStringLiteral("lumiread://run/");
  // Escaped ../ steps, also through a subfolder and in mixed case, both symlinks, and an escaped
  // NUL byte are all denied.
  for (const QString& way :
       {QStringLiteral("..%2F..%2Fsecret.txt"), QStringLiteral("sub%2F..%2F..%2F..%2Fsecret.txt"),
        QStringLiteral("%2E%2E%2f%2e%2e%2fsecret.txt"), QStringLiteral("link.txt"),
        QStringLiteral("sub/up/secret.txt"), QStringLiteral("page.htm%00.txt")}) {
    EXPECT_EQ(LookUp(base + way), RunFolderLookup::kDenied) << way.toStdString();
  }
  EXPECT_EQ(LookUp(base + "missing.htm"), RunFolderLookup::kNotFound);
  // A folder is not a servable file.
  EXPECT_EQ(LookUp(base + "sub"), RunFolderLookup::kNotFound);
  EXPECT_EQ(LookUp(base), RunFolderLookup::kNotFound);
  EXPECT_EQ(LookUp("lumiread://elsewhere/page.htm"), RunFolderLookup::kNotFound);
  EXPECT_EQ(LookUp("file://" + QString::fromStdString(run_) + "page.htm"), RunFolderLookup::kNotFound);
  // A ../ that stays inside the folder resolves back to page.htm and is found.
  EXPECT_EQ(LookUp(base + "sub/..%2Fpage.htm"), RunFolderLookup::kFound);
}

}  // namespace
}  // namespace lumiread
