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

// Test hook: while a non-zero errno value is set, every write fails with it once its
// temporary file has been written, as a full disk or a lost folder would make it fail, so
// that failure paths can be tested whatever the rights of the test process. 0 clears it.
void SetAtomicWriteFaultForTesting(int errnoValue);

} // namespace Tarvel::Platform
