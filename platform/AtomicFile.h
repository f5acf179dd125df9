#pragma once

#include <string>
#include <string_view>

namespace Tarvel::Platform
{

// The one way the programs write a file: a fresh temporary file in the target's folder,
// written, flushed to disk, then renamed over the target, and the folder flushed so that the
// rename survives a power cut. A failed write leaves the old file as it was and removes the
// temporary. A replaced file keeps its permissions. A symbolic link is written through: its
// target gets the new content and the link stays. Temporaries left by a process that died
// while writing the same file are removed. Only a regular file or a new name is written: a
// device node, FIFO, socket or folder there is refused and left as it is. On failure, error
// (when given) receives the reason.
bool WriteFileAtomically(const std::string& path, std::string_view content, std::string* error = nullptr);

// Tests only: called with the temporary's path once it is written and flushed, just before
// the rename; a hook that ends the process stands for a crash at that point. Null: none.
using AtomicFileFaultHook = void (*)(const std::string& temporaryPath);
void SetAtomicFileFaultHook(AtomicFileFaultHook hook);

// Tests only: while a non-zero errno value is set, every write fails with it once its
// temporary file has been written, as a full disk or a lost folder would make it fail, so
// that failure paths can be tested whatever the rights of the test process. 0 clears it.
void SetAtomicWriteFaultForTesting(int errnoValue);

} // namespace Tarvel::Platform
