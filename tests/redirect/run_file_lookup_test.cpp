// Run-folder references as pages written on Windows make them: any letter case, '\\' for '/'.
#include "redirect/run_file_lookup.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "redirect/placeholders.h"

namespace lumiread {
namespace {

namespace fs = std::filesystem;

// Builds a run folder with a file beside it outside, a symlink leading out, and a buffer exposed
// under a name whose file is then deleted, then checks how each reference resolves and what path
// comes back.
TEST(RunFileLookup, NamesMatchWithoutRegardToCaseAndNeverOutsideTheFolder) {
  std::string templ = ::testing::TempDir() + "lumiread-lookup-XXXXXX";
  // mkdtemp fills in the XXXXXX of templ in place, so templ names the created folder from here on.
  ASSERT_NE(::mkdtemp(templ.data()), nullptr);
  const std::string home = templ + "/";
  const std::string run = home + "run/";
  fs::create_directories(run + "sub");
  std::ofstream(home + "secret.txt") << "secret";
  std::ofstream(run + "рис.jpg") << "picture";
  std::ofstream(run + "sub/inner.css") << "body{}";
  std::ofstream(run + "Mixed.Htm") << "as written";
  // The link sits inside the run folder but resolves to secret.txt outside it, which is why
  // "LINK.TXT" expects kDenied.
  fs::create_symlink(home + "secret.txt", run + "link.txt");
  // A page file whose record exists before its placeholder does.
  FileBuffer content = FileBuffer::Allocate(3);
  std::memcpy(content.data(), "png", 3);
  ExposeBuffer(run + "pic.png", std::move(content));
  // With its file gone, pic.png exists only as the exposed buffer's record, so every pic.png case
  // shows that lookup finds it without a file on disk.
  ASSERT_TRUE(fs::remove(run + "pic.png"));

  struct Case {
    std::string reference;
    RunFileLookup result;
    // Only compared when result is kFound.
    std::string found;  // relative to the run folder
  } cases[] = {
      {"pic.png", RunFileLookup::kFound, "pic.png"},
      {"Pic.PNG", RunFileLookup::kFound, "pic.png"},
      {"/PIC.png", RunFileLookup::kFound, "pic.png"},
      {"РИС.JPG", RunFileLookup::kFound, "рис.jpg"},
      {"Рис.jpg", RunFileLookup::kFound, "рис.jpg"},
      {"sub\\Inner.CSS", RunFileLookup::kFound, "sub/inner.css"},
      {"SUB/../Pic.png", RunFileLookup::kFound, "pic.png"},
      {"Mixed.Htm", RunFileLookup::kFound, "Mixed.Htm"},  // a name on disk as written
      {"mixed.htm", RunFileLookup::kNotFound, ""},        // only the reference is lowered
      {"missing.png", RunFileLookup::kNotFound, ""},
      {"sub", RunFileLookup::kNotFound, ""},
      {"..\\secret.txt", RunFileLookup::kDenied, ""},
      {"sub\\..\\..\\Secret.TXT", RunFileLookup::kDenied, ""},
      {"SUB/../../secret.txt", RunFileLookup::kDenied, ""},
      {"LINK.TXT", RunFileLookup::kDenied, ""},  // lowered, it is a link leading out
      {std::string("pic.png\0.txt", 12), RunFileLookup::kDenied, ""},
  };
  for (const Case& c : cases) {
    std::string path;
    EXPECT_EQ(FindRunFile(run, c.reference, &path), c.result) << c.reference;
    if (c.result == RunFileLookup::kFound) {
      const std::string expected =
          c.found == "pic.png" ? run + c.found : fs::canonical(run + c.found).string();
      EXPECT_EQ(path, expected) << c.reference;
    }
  }
  // "sub/.." collapses, and the result is rooted at the run folder with a leading slash.
  EXPECT_EQ(RunFolderRelativePath(run, run + "sub/../pic.png"), "/pic.png");
  // A path that climbs out of the run folder gives no relative path.
  EXPECT_EQ(RunFolderRelativePath(run, run + "../secret.txt"), std::nullopt);
  ResetRedirects();
  fs::remove_all(templ);
}

}  // namespace
}  // namespace lumiread
