/*
 * Checks that RemoveInterruptedSaves deletes from one folder only regular files whose name has the
 * given kind, then a dot and exactly six letters or digits, and whose modification time is past
 * the age limit. Folders and links with matching names stay, and a missing folder reports
 * kNotFound.
 */
#include "folders/interrupted_saves.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <string>

#include "folders/temp_tree.h"

namespace lumiread {
namespace {

// Changes only the modification time, since the access time is omitted, and for a link it changes
// the link's own time rather than its target's.
void SetModified(const std::string& path, time_t when) {
  timespec times[2] = {{0, UTIME_OMIT}, {when, 0}};
  ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

TEST(InterruptedSavesTest, RemovesOnlyOldTemporaryFilesOfTheNamedKind) {
  TempTree tree;
  const time_t now = std::time(nullptr);
  // One second past the limit, so the old cases are strictly older than it.
  const time_t old = now - kInterruptedSaveAgeSeconds - 1;
  ::mkdir((tree / "a.i.Fold3r").c_str(), 0700);
  WriteFile(tree / "target", "kept");
  ::symlink((tree / "target").c_str(), (tree / "b.i.L1nked").c_str());
  const struct {
    const char* name;
    time_t modified;
    bool removed;
  } cases[] = {
      {"4142.i.aB3xYz", old, true},       {"4142.i", old, false},        {"4142.i.aB3xY", old, false},
      {"4142.i.aB3xYz0", old, false},     {"4142.i.aB3-Yz", old, false}, {"4142.ini.aB3xYz", old, false},
      {"young.i.aB3xYz", now - 1, false}, {"i.Abcdef", old, false},      {".i.Abcdef", old, true},
  };
  for (const auto& c : cases) {
    WriteFile(tree / c.name, "x");
    SetModified(tree / c.name, c.modified);
  }
  SetModified(tree / "a.i.Fold3r", old);
  SetModified(tree / "b.i.L1nked", old);
  // 2 counts the two true cases, 4142.i.aB3xYz and .i.Abcdef; the folder and the link with
  // matching names are not counted.
  EXPECT_EQ(RemoveInterruptedSaves(tree.dir(), ".i", now), 2u);
  for (const auto& c : cases) EXPECT_EQ(Exists(tree / c.name), !c.removed) << c.name;
  EXPECT_TRUE(Exists(tree / "a.i.Fold3r"));
  EXPECT_TRUE(Exists(tree / "b.i.L1nked"));
  EXPECT_EQ(ReadFileText(tree / "target"), "kept");

  FoldersError error = FoldersError::kNone;
  EXPECT_EQ(RemoveInterruptedSaves(tree / "missing", ".i", now, &error), 0u);
  EXPECT_EQ(error, FoldersError::kNotFound);
}

}  // namespace
}  // namespace lumiread
