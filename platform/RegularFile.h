#pragma once

#include <cstddef>
#include <string>

namespace Tarvel::Platform
{

// The outcome of ReadRegularFile.
enum class RegularFileRead
{
    Read,       // content holds the whole file
    NotRegular, // missing, a folder, a FIFO, a socket or a device: nothing was read
    TooLarge,   // larger than the caller's limit: nothing is kept
    Failed,     // could not be opened or read
};

// The one way to read a file a user picked or a file names: opened without waiting (a FIFO
// with no writer would block the open for good), then read only when the opened file is a
// regular file, and at most maxBytes of it. Symbolic links to regular files are followed.
// On anything but Read, content is empty and reason (when given) says why.
RegularFileRead ReadRegularFile(const std::string& path, size_t maxBytes, std::string& content,
                                std::string* reason = nullptr);

} // namespace Tarvel::Platform
