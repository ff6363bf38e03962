// Readable book sources written by tests: UTF-8 text files in a folder tree, as authors keep them.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "support/run_command.h"

namespace lumiread::testing {

inline void WriteSourceFile(const std::filesystem::path& root, const std::string& relative,
                            std::string_view content) {
  const std::filesystem::path path = root / relative;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

inline std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string{std::istreambuf_iterator<char>(in), {}};
}

// Runs lumiread-book with its own per-user home; standard error goes to err when given.
inline CommandResult RunBookTool(const std::string& home, const std::string& arguments,
                                 const std::string& err = "/dev/null") {
  return RunCommand("LUMIREAD_HOME='" + home + "' '" + LUMIREAD_BIN_DIR + "/lumiread-book' " + arguments +
                    " 2>'" + err + "'");
}

}  // namespace lumiread::testing
