/*
 * Checks WalkTree and DeleteTree against real temporary folders. Record turns each walk event into
 * "event:depth:path", with the path taken relative to the temp root. The expected lists show event
 * 1 for a folder before its entries, event 2 for the same folder after them, and event 3 for any
 * other entry. A nonzero callback return stops the walk and becomes WalkTree's result. The
 * DeleteTree tests cover read-only entries, links whose targets must survive with their mode
 * unchanged, and paths that name more than one entry.
 */
#include "folders/file_tree.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "folders/temp_tree.h"

namespace lumiread {
namespace {

// With stop_at set, the callback returns 7 on that event number; the default of -1 never stops the
// walk.
std::vector<std::string> Record(const std::string& root, const std::string& path, int stop_at = -1) {
  std::vector<std::string> events;
  WalkTree(path, [&](const TreeEntry& e) {
    events.push_back(std::to_string(static_cast<int>(e.event)) + ":" + std::to_string(e.depth) + ":" +
                     e.path.substr(root.size()));
    return static_cast<int>(events.size()) == stop_at ? 7 : 0;
  });
  return events;
}

TEST(WalkTreeTest, ReportsFoldersAroundTheirEntriesAndStopsOnRequest) {
  TempTree tree;
  ::mkdir((tree / "top").c_str(), 0700);
  ::mkdir((tree / "top/sub").c_str(), 0700);
  WriteFile(tree / "top/sub/f", "1");
  ::symlink(tree.dir().c_str(), (tree / "top/sub/up").c_str());  // a loop if it were followed

  // The trailing slash does not appear in the reported path, and the start point gets depth 0.
  std::vector<std::string> events = Record(tree.dir(), tree / "top/");
  // The first two and last two events have fixed places, so only the entries inside sub are
  // sorted.
  std::sort(events.begin() + 2, events.end() - 2);  // the order inside a folder is the file system's
  EXPECT_EQ(events, (std::vector<std::string>{"1:0:top", "1:1:top/sub", "3:2:top/sub/f", "3:2:top/sub/up",
                                              "2:1:top/sub", "2:0:top"}));
  EXPECT_EQ(Record(tree.dir(), tree / "top/sub/f"), std::vector<std::string>{"3:0:top/sub/f"});
  // Stopping on the second event leaves exactly two events.
  EXPECT_EQ(Record(tree.dir(), tree / "top", 2).size(), 2u);
  EXPECT_EQ(WalkTree(tree / "top", [](const TreeEntry&) { return 7; }), 7);
  // A missing path produces no events.
  EXPECT_TRUE(Record(tree.dir(), tree / "missing").empty());
}

TEST(DeleteTreeTest, DeletesReadOnlyFilesAndFolders) {
  TempTree tree;
  ::mkdir((tree / "run").c_str(), 0700);
  ::mkdir((tree / "run/locked").c_str(), 0700);
  WriteFile(tree / "run/locked/f", "1");
  WriteFile(tree / "run/ro", "1");
  ::chmod((tree / "run/ro").c_str(), 0400);
  ::chmod((tree / "run/locked").c_str(), 0500);  // no write: its entries cannot go unless unlocked
  EXPECT_TRUE(DeleteTree(tree / "run/"));
  EXPECT_FALSE(Exists(tree / "run"));
  EXPECT_TRUE(DeleteTree(tree / "run"));  // nothing left to delete
}

TEST(DeleteTreeTest, RemovesLinksButNeverTheirTargets) {
  TempTree tree;
  ::mkdir((tree / "outside").c_str(), 0700);
  WriteFile(tree / "outside/precious", "keep");
  ::chmod((tree / "outside").c_str(), 0500);  // unlocking must not reach the target either
  ::mkdir((tree / "run").c_str(), 0700);
  ::symlink((tree / "outside").c_str(), (tree / "run/folder-link").c_str());
  ::symlink((tree / "outside/precious").c_str(), (tree / "run/file-link").c_str());
  ::symlink((tree / "outside").c_str(), (tree / "top-link").c_str());

  EXPECT_TRUE(DeleteTree(tree / "run"));
  EXPECT_TRUE(DeleteTree(tree / "top-link"));
  EXPECT_FALSE(Exists(tree / "run"));
  EXPECT_FALSE(Exists(tree / "top-link"));
  EXPECT_TRUE(Exists(tree / "outside/precious"));
  struct stat st {};
  ::stat((tree / "outside").c_str(), &st);
  // The target folder keeps mode 0500, so unlocking never reached through a link.
  EXPECT_EQ(st.st_mode & 0777, 0500u);
}

TEST(DeleteTreeTest, RefusesPathsThatNameMoreThanOneEntry) {
  TempTree tree;
  ::mkdir((tree / "a").c_str(), 0700);
  WriteFile(tree / "a/f", "1");
  // The root, "." and ".." names, even with a trailing slash, are all refused, and nothing under a
  // is deleted.
  for (const std::string& path : {std::string("/"), tree / "a/.", tree / "a/..", tree / "a/./"}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(DeleteTree(path));
  }
  EXPECT_TRUE(Exists(tree / "a/f"));
}

}  // namespace
}  // namespace lumiread
