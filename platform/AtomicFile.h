#pragma once

#include <string>
#include <string_view>

namespace Tarvel::Platform
{

// The one way the programs write a file: a fresh temporary file in the target's folder,
// written, flushed to disk, then renamed over the target. A failed write leaves the old
// file as it was and removes the temporary. A replaced file keeps its permissions.
// On failure, error (when given) receives the reason.
bool WriteFileAtomically(const std::string& path, std::string_view content, std::string* error = nullptr);

} // namespace Tarvel::Platform
