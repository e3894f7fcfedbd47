// Reading a whole text file that someone else gave us (a level, a script): only a
// regular file, and only up to a size no file of ours comes near, so that a device, a
// FIFO or a huge file is refused at once instead of hanging the game or filling memory.
#pragma once
#include <cstddef>
#include <string>

#include "engine/Result.h"

namespace eng {

// The most a level file or a script may hold.
constexpr std::size_t kMaxTextFileBytes = 16u * 1024u * 1024u;

// The whole of `path`, or why not ("does not exist", "is not a regular file", "is larger
// than 16 MB", ...; the path is not repeated).
Result<std::string> ReadTextFile(const std::string& path, std::size_t maxBytes = kMaxTextFileBytes);

// The same checks without reading: ok when the file could be read now.
Result<> CheckTextFile(const std::string& path, std::size_t maxBytes = kMaxTextFileBytes);

}  // namespace eng
