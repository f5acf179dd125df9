#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <tsl/robin_map.h>

// Path, text and version helpers shared by every program. Paths accept "/" and "\\"
// as separators on input and produce "/".

// Known folders the programs use. Mapped to XDG folders on this platform.
enum class KnownFolder
{
    ProgramData,
    Desktop,
    Documents,
    Downloads,
    Profile,
    ProgramFiles,
};

// Paths
std::string GetParentFolder(const std::string& path);
std::string GetFileName(const std::string& path);
std::string RemoveExtension(const std::string& path);
std::string GetExtension(const std::string& path);
void UpperCaseDriveLetter(std::string& path);
std::string PathSeparator();
std::string GetModuleFilePath();
bool GetKnownFolderPath(KnownFolder folder, std::string& out);

// Texts
std::string ReplaceAll(const std::string& text, const std::string& from, const std::string& to);
bool ReplaceAllInPlace(std::string& text, const std::string& from, const std::string& to);
void SplitString(const std::string& text, std::vector<std::string>& out, const std::string& delimiters,
                 bool wholeDelimiter = false);
void SplitString(std::string_view text, std::vector<std::string>& out, std::string_view delimiters,
                 bool wholeDelimiter = false);
// Two literals would otherwise match both forms above equally well.
void SplitString(const char* text, std::vector<std::string>& out, const char* delimiters, bool wholeDelimiter = false);
void SplitStringViews(std::string_view text, std::vector<std::string_view>& out, std::string_view delimiters);
bool IsNumber(const std::string& text);

using ConstantMap = tsl::robin_map<std::string, double>;
std::string ReplaceConstants(const std::string& text, const ConstantMap& constants,
                             const std::vector<std::string>& excluded);
std::string RandomHexString(const std::string& model);

// Versions
// Threads: a DynamicLibrary is used by the thread that owns it; the functions here are free of shared state,
// any thread.
struct VersionTriple
{
    int32_t major = 0;
    int32_t minor = 0;
    int32_t patch = 0;
};

VersionTriple ParseVersion(const std::string& text);
bool IsVersionLowerOrEqual(const VersionTriple& version, const std::string& text);
bool IsVersionLowerOrEqual(const VersionTriple& version, const VersionTriple& other);
bool NaturalLess(const std::string& a, const std::string& b);

// Modules and files
class DynamicLibrary
{
public:
    DynamicLibrary() = default;
    ~DynamicLibrary();
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // keptToTheEnd: the library stays mapped after Unload (see Platform::OpenLibrary).
    bool Load(const std::string& path, bool keptToTheEnd = false);
    void Unload();
    bool IsLoaded() const { return m_handle != nullptr; }
    void* GetSymbol(const char* name) const;
    const std::string& GetLastError() const { return m_error; }

private:
    void* m_handle = nullptr;
    std::string m_error;
};

bool GetFileVersion(const std::string& path, std::string& out);
