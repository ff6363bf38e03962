// This run's private folder below the temp root, named by the time it was made.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace lumiread {

// The local time as 17 digits: year, month, day, hour, minute, second, milliseconds
// ("%04d%02d%02d%02d%02d%02d%03d").
std::string CurrentRunStamp();

// Where run-folder names come from; tests give a fixed stamp to make two runs meet.
using RunStampSource = std::function<std::string()>;

// Creates temp_root + stamp with mode 0700, or, when a folder of that name exists,
// the same name with one of the letters a..y appended (the first free one). mkdir
// fails on an existing name, so two processes never get the same folder. Returns the
// created folder ending with '/', or nullopt when no name could be created.
std::optional<std::string> CreateRunFolder(const std::string& temp_root, const std::string& stamp);

}  // namespace lumiread
