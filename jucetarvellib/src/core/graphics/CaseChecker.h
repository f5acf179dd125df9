#pragma once

#include <string>
#include <unordered_set>

namespace Tarvel::JuceTarvelLib
{

// Verifies that a file is named on disk with exactly the letter case used to ask for it, so
// that descriptions written on a case-blind file system fail here too instead of only on
// the machines whose file system cares. Off until switched on; each path is verified once.
// Message thread only.
class CaseChecker
{
public:
    virtual ~CaseChecker() = default;

    // Forgets which paths were verified.
    virtual void Reset();

    // Nothing while verification is off or the path was verified before; otherwise the path
    // (UTF-8) is verified by CheckPath. Throws CException on a missing entry or a wrong case.
    void CheckPathCase(const std::string& path);
    // Walks the path from its root (relative paths start at the working folder) and compares
    // each component with the folder's entries, ignoring case to find it.
    void CheckPath(const std::wstring& path);

    void SetEnabled(bool on) { enabled = on; }
    bool IsEnabled() const { return enabled; }

protected:
    bool enabled = false;
    std::unordered_set<std::string> verifiedPaths;
};

} // namespace Tarvel::JuceTarvelLib
