// Archives for tests, built by the archive writer into a private temporary folder.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "lumiread-vfs/archive_writer.h"
#include "lumiread-vfs/pe_program.h"
#include "support/temp_folder.h"
#include "vfs/archive.h"

namespace lumiread::testing {

inline const ArchiveKey& TestKey() {
  static const ArchiveKey kEy = *ArchiveKey::BuiltIn();
  return kEy;
}

inline std::string BuildImage(const ArchiveWriter& writer, const WriterOptions& options = {},
                              const ArchiveKey& key = TestKey()) {
  std::string image, error;
  EXPECT_TRUE(writer.Build(key, options, &image, &error)) << error;
  return image;
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  ASSERT_TRUE(out.good()) << path;
}

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes the image to a file in folder and mounts it; null (and a test failure) if it
// does not mount.
inline std::unique_ptr<VfsArchive> MountImage(const TempFolder& folder, const std::string& image,
                                              const std::string& name = "book.vfs") {
  WriteBytes(folder / name, image);
  VfsError error = VfsError::kNone;
  std::unique_ptr<VfsArchive> archive = MountArchive(folder / name, 0, TestKey(), &error);
  EXPECT_NE(archive, nullptr) << "mount failed with " << static_cast<int>(error);
  return archive;
}

inline std::string Text(const FileBuffer& buffer) { return std::string(buffer.view()); }

}  // namespace lumiread::testing
