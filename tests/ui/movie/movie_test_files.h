// What the movie window tests share: how long a movie's start may take, and a movie's bytes as
// the page assembly hands them to the stage.
#pragma once

#include <cstring>
#include <string_view>
#include <utility>

#include "page/page_file.h"
#include "platform/file_buffer.h"

namespace lumiread::testing {

inline constexpr int kMovieWaitMs = 60000;  // the first start compiles the player's WebAssembly

inline PageFile MakePageFile(std::string_view content) {
  FileBuffer buffer = FileBuffer::Allocate(content.size());
  std::memcpy(buffer.data(), content.data(), content.size());
  return PageFile(std::move(buffer), nullptr, 0);
}

}  // namespace lumiread::testing
