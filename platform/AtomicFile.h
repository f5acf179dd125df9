#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Tarvel::Platform
{

// The one way the programs write a file: a fresh temporary file in the target's folder,
// written, flushed to disk, then renamed over the target, and the folder flushed so that the
// rename survives a power cut. The temporary is unnamed while it is written (O_TMPFILE, where
// the file system has it) and named ".NAME.tmp-PID-N" only just before the rename, so that a
// process killed meanwhile leaves nothing behind; what a writer killed between the two left,
// the next write in that folder removes (the temporaries of processes that are gone, of any
// file). A failed write leaves the old file as it was and removes the temporary. A replaced
// file keeps its permissions. A symbolic link is written through: its target gets the new
// content and the link stays. Only a regular file or a new name is written: a
// device node, FIFO, socket or folder there is refused and left as it is. On failure, error
// (when given) receives the reason.
bool WriteFileAtomically(const std::string& path, std::string_view content, std::string* error = nullptr);

// One file of a set written together: its new content, or none to remove the regular file
// of that name (anything else there is left as it is).
// Threads: any; the set is written on the calling thread, and files no other writer touches meanwhile stay
// whole.
struct FileWrite
{
    std::string path;
    std::optional<std::string> content;
};

// Writes (and removes) the files as one, for files that belong together: every new content
// goes to its temporary first; then the files are replaced or removed in order, the last one
// last. When any step fails the files are left as they were (the earlier ones, replaced
// already, are put back), and failedPath names the file that failed, error its reason. The
// earlier files are read whole to be put back: they are to be small.
bool WriteFilesTogether(const std::vector<FileWrite>& files, std::string* error = nullptr,
                        std::string* failedPath = nullptr);

// Tests only: while set, replacing or removing the file at that path (links followed) fails
// with the errno value, as an immutable file or a folder entry that cannot be changed makes it
// fail. 0 clears it.
void SetFileReplaceFaultForTesting(const std::string& path, int errnoValue);

// Tests only: called with the temporary's path once it is written and flushed, just before
// the rename; a hook that ends the process stands for a crash at that point. Null: none.
using AtomicFileFaultHook = void (*)(const std::string& temporaryPath);
void SetAtomicFileFaultHook(AtomicFileFaultHook hook);

// Tests only: while a non-zero errno value is set, every write fails with it once its
// temporary file has been written, as a full disk or a lost folder would make it fail, so
// that failure paths can be tested whatever the rights of the test process. 0 clears it.
void SetAtomicWriteFaultForTesting(int errnoValue);

} // namespace Tarvel::Platform
