// Volume numbering and reading across volume files.
#include "vfs/volume_reader.h"

#include <gtest/gtest.h>

#include "vfs_fixture.h"

namespace lumiread {
namespace {

using testing::TempFolder;
using testing::WriteBytes;

TEST(VolumePatternTest, NumbersFromTheLastDigitRunOfTheFileName) {
  struct Case {
    const char* path;
    uint64_t index;
    const char* expected;
  } cases[] = {
      {"book.001", 0, "book.001"},
      {"book.001", 1, "book.002"},
      {"book.001", 8, "book.009"},
      {"book.001", 9, "book.010"},
      {"book.099", 901, "book.000"},  // higher digits dropped
      {"part1.vfs", 1, "part2.vfs"},
      {"vol1.vfs", 8, "vol9.vfs"},
      {"vol1.vfs", 9, "vol0.vfs"},
      {"a12b3.vfs", 1, "a12b4.vfs"},
      {"/x/books2/book.vfs", 5, "/x/books2/book.vfs"},  // folder digits never count
      {"/x/disk2/part7.vfs", 0, "/x/disk2/part7.vfs"},  // the named file is volume 0
      {"/x/disk2/part7.vfs", 2, "/x/disk2/part9.vfs"},
      {"book.vfs", 3, "book.vfs"},
  };
  for (const Case& c : cases) EXPECT_EQ(VolumePattern(c.path).VolumePath(c.index), c.expected) << c.path;
  EXPECT_EQ(VolumePattern("vol9.vfs").DistinctVolumes(), 10u);
  EXPECT_EQ(VolumePattern("book.vfs").DistinctVolumes(), 1u);
}

TEST(VolumeReaderTest, ReadsAcrossVolumesAndSeeks) {
  TempFolder folder;
  std::string whole;
  for (int i = 0; i < 25; ++i) whole.push_back(static_cast<char>('a' + i));
  WriteBytes(folder / "book.001", whole.substr(0, 10));
  WriteBytes(folder / "book.002", whole.substr(10, 10));
  WriteBytes(folder / "book.003", whole.substr(20));
  VolumeReader reader;
  ASSERT_TRUE(reader.Open(folder / "book.001"));
  EXPECT_EQ(reader.length(), 25u);
  std::string out(25, '\0');
  EXPECT_EQ(reader.Read(out.data(), 25), 25u);
  EXPECT_EQ(out, whole);
  ASSERT_TRUE(reader.Seek(18));
  std::string part(10, '\0');
  EXPECT_EQ(reader.Read(part.data(), 10), 7u);  // short at the end of the set
  EXPECT_EQ(part.substr(0, 7), whole.substr(18));
  ASSERT_TRUE(reader.Seek(10));
  EXPECT_EQ(reader.Read(part.data(), 3), 3u);
  EXPECT_EQ(part.substr(0, 3), "klm");
  EXPECT_FALSE(reader.Seek(40));  // volume 4 does not exist
}

TEST(VolumeReaderTest, MissingVolumeEndsTheSetAndOddNamesOpenAlone) {
  TempFolder folder;
  WriteBytes(folder / "set.001", "0123");
  WriteBytes(folder / "set.003", "89");  // volume 1 is missing
  VolumeReader reader;
  ASSERT_TRUE(reader.Open(folder / "set.001"));
  EXPECT_EQ(reader.length(), 4u);
  std::string out(8, '\0');
  EXPECT_EQ(reader.Read(out.data(), 8), 4u);

  // A set starts at the file named: "grade5.vfs" never reads "grade1.vfs" before itself.
  WriteBytes(folder / "grade1.vfs", "other");
  WriteBytes(folder / "grade5.vfs", "alone");
  ASSERT_TRUE(reader.Open(folder / "grade5.vfs"));
  EXPECT_EQ(reader.length(), 5u);
  EXPECT_EQ(reader.Read(out.data(), 8), 5u);
  EXPECT_EQ(out.substr(0, 5), "alone");
  ASSERT_TRUE(reader.Open(folder / "set.003"));  // the files numbered after it: none
  EXPECT_EQ(reader.length(), 2u);

  // A single-file reader never looks for other volumes.
  WriteBytes(folder / "grade6.vfs", "after");
  ASSERT_TRUE(reader.Open(folder / "grade5.vfs"));
  EXPECT_EQ(reader.length(), 10u);
  ASSERT_TRUE(reader.Open(folder / "grade5.vfs", VolumeMode::kSingleFile));
  EXPECT_EQ(reader.length(), 5u);
  EXPECT_FALSE(reader.Open(folder / "none.vfs"));
}

TEST(VolumeReaderTest, WrappingSingleDigitSetStopsAtDistinctNames) {
  TempFolder folder;
  // Ten full volumes vol1..vol9, vol0: the name after vol0 would be vol1 again.
  for (int k = 0; k < 10; ++k) WriteBytes(folder / ("vol" + std::to_string((k + 1) % 10) + ".vfs"), "xy");
  VolumeReader reader;
  ASSERT_TRUE(reader.Open(folder / "vol1.vfs"));
  EXPECT_EQ(reader.length(), 20u);
  std::string out(40, '\0');
  EXPECT_EQ(reader.Read(out.data(), 40), 20u);
}

}  // namespace
}  // namespace lumiread
