#include "core/graphics/CaseChecker.h"

#include <cwctype>
#include <filesystem>
#include <system_error>

#include "CException.h"
#include "CLog.h"
#include "WideStrings.h"

namespace Tarvel::JuceTarvelLib
{

namespace
{

bool EqualIgnoringCase(const std::wstring& a, const std::wstring& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i])))
            return false;
    }
    return true;
}

// The entry of folder whose name equals component ignoring case; an exact match wins over
// another spelling. Empty when there is none.
std::wstring FindEntry(const std::filesystem::path& folder, const std::wstring& component)
{
    std::error_code error;
    std::wstring candidate;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    {
        const std::wstring name = it->path().filename().wstring();
        if (name == component)
            return name;
        if (candidate.empty() && EqualIgnoringCase(name, component))
            candidate = name;
    }
    if (candidate.empty() && error && std::filesystem::exists(folder / component))
        return component; // a folder we may not list: only its existence can be told
    return candidate;
}

} // namespace

void CaseChecker::Reset()
{
    verifiedPaths.clear();
}

void CaseChecker::CheckPathCase(const std::string& path)
{
    if (!enabled || verifiedPaths.count(path) != 0)
        return;
    CheckPath(Utf8ToWide(path));
    verifiedPaths.insert(path);
}

void CaseChecker::CheckPath(const std::wstring& path)
{
    std::error_code error;
    std::filesystem::path full = std::filesystem::absolute(std::filesystem::path(ToForwardSlashes(path)), error);
    if (error)
        full = std::filesystem::path(ToForwardSlashes(path));
    full = full.lexically_normal();

    std::filesystem::path current = full.root_path();
    for (const auto& part : full.relative_path())
    {
        const std::wstring component = part.wstring();
        if (component.empty())
            continue;
        const std::wstring onDisk = FindEntry(current, component);
        current /= part;
        const std::string built = current.generic_string();
        if (onDisk.empty())
            throw CException("Internal error: path doesn't exist: " + built,
                             "Tarvel::JuceTarvelLib::CaseChecker::CheckPath", __LINE__);
        if (onDisk != component)
        {
            const std::string message =
                "Path " + built + " doesn't have the right case: expected " + WideToUtf8(onDisk);
            CLog::LogError("gui", message);
            throw CException(message, "Tarvel::JuceTarvelLib::CaseChecker::CheckPath", __LINE__);
        }
    }
}

} // namespace Tarvel::JuceTarvelLib
