/*
 * Treats paths and versions mostly as plain text, and leaves folder lookup, the executable's path
 * and library loading to Tarvel::Platform. The SplitString overloads end in the string_view form,
 * on which ParseVersion builds together with a number reader that saturates instead of
 * overflowing. NaturalLess has its own digit reader for 64-bit runs. Splitting appends to the
 * caller's vector without clearing it. Failures come back as false, an empty string or a null
 * pointer, and some are also logged.
 */
#include "BasicTools.h"

#include "CLog.h"
#include "platform/PlatformFolders.h"
#include "platform/PlatformLibrary.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>
#include <fstream>
#include <limits>
#include <locale>
#include <random>
#include <sstream>

namespace
{

// Both separators count on input, whatever the platform.
bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

// Plain ASCII test, independent of the locale and well defined for negative char values, unlike
// std::isdigit.
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

size_t LastSeparator(const std::string& path)
{
    return path.find_last_of("/\\");
}

// atoi without locale or undefined overflow: optional blanks and sign, then digits,
// clamped to the 32-bit range.
int32_t ReadLeadingInt(const std::string& text)
{
    size_t pos = 0;
    while (pos < text.size() && (text[pos] == ' ' || (text[pos] >= '\t' && text[pos] <= '\r')))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
        negative = text[pos++] == '-';
    // Held in 64 bits and capped at 2147483648, one above INT32_MAX, so that a long digit run
    // cannot overflow and "-2147483648" still reaches INT32_MIN. A positive value at the cap is
    // brought down to 2147483647 by the final clamp.
    int64_t value = 0;
    for (; pos < text.size() && IsDigit(text[pos]); ++pos)
    {
        value = value * 10 + (text[pos] - '0');
        if (value > static_cast<int64_t>(INT32_MAX) + 1)
            value = static_cast<int64_t>(INT32_MAX) + 1;
    }
    if (negative)
        value = -value;
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// The digit run starting at pos, as a signed 64-bit number.
int64_t ReadDigitRun(const std::string& text, size_t pos)
{
    // The end is found first so that from_chars sees digits only. The caller passes the position
    // of a digit or of the run's start, so the run is not empty.
    size_t end = pos;
    while (end < text.size() && IsDigit(text[end]))
        ++end;
    int64_t value = 0;
    const auto result = std::from_chars(text.data() + pos, text.data() + end, value);
    if (result.ec == std::errc::result_out_of_range)
    {
        // A run too large for 64 bits becomes the maximum, so two such runs compare as equal
        // numbers and the caller has to break the tie.
        CLog::Log("common", CLog::Error, "Conversion from string to Long Long Int reached out of range.");
        return std::numeric_limits<int64_t>::max();
    }
    return value;
}

// Runs of delimiters count as one and no empty piece is produced: "a,,b," split on "," gives "a"
// and "b". With no delimiters, a non-empty text comes out as one piece. Piece may be a string,
// which copies, or a string_view, which points into the text.
template <typename Piece>
void SplitOnAnyOf(std::string_view text, std::vector<Piece>& out, std::string_view delimiters)
{
    size_t start = text.find_first_not_of(delimiters);
    while (start != std::string_view::npos)
    {
        const size_t end = text.find_first_of(delimiters, start);
        out.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        start = end == std::string_view::npos ? end : text.find_first_not_of(delimiters, end);
    }
}

} // namespace

// Paths

std::string GetParentFolder(const std::string& path)
{
    // Trailing separators go first, so "a/b/" and "a/b" both give "a". The result uses "/" even
    // where the input had backslashes. A path with no separator left, or with only a leading one
    // such as "/usr", gives an empty string.
    std::string result = path;
    while (!result.empty() && IsSeparator(result.back()))
        result.pop_back();
    std::replace(result.begin(), result.end(), '\\', '/');
    const size_t last = result.rfind('/');
    if (last == std::string::npos)
        return std::string();
    return result.substr(0, last);
}

// A path ending in a separator gives an empty name, and one without separators comes back whole.
std::string GetFileName(const std::string& path)
{
    const size_t last = LastSeparator(path);
    return last == std::string::npos ? path : path.substr(last + 1);
}

// The dot must come after the last separator, so "v1.2/readme" stays as it is. A leading dot
// counts as well: "dir/.profile" becomes "dir/".
std::string RemoveExtension(const std::string& path)
{
    const size_t dot = path.rfind('.');
    const size_t separator = LastSeparator(path);
    if (dot == std::string::npos || (separator != std::string::npos && dot < separator))
        return path;
    return path.substr(0, dot);
}

// The result includes the dot, as in ".xml". Without an extension the whole path comes back, not
// an empty string, so callers cannot test for emptiness.
std::string GetExtension(const std::string& path)
{
    const size_t dot = path.rfind('.');
    const size_t separator = LastSeparator(path);
    if (dot == std::string::npos || (separator != std::string::npos && dot < separator))
        return path;
    return path.substr(dot);
}

// Changes only a lower-case letter followed by a colon and a separator: "c:/x" becomes "C:/x",
// while "c:" and "/home" stay untouched.
void UpperCaseDriveLetter(std::string& path)
{
    if (path.size() >= 3 && path[1] == ':' && IsSeparator(path[2]) && path[0] >= 'a' && path[0] <= 'z')
        path[0] = static_cast<char>(path[0] - 'a' + 'A');
}

std::string PathSeparator()
{
    return "/";
}

std::string GetModuleFilePath()
{
    std::string path;
    if (!Tarvel::Platform::GetExecutablePath(path))
    {
        std::fprintf(stderr, "readlink of /proc/self/exe failed\n");
        return std::string();
    }
    UpperCaseDriveLetter(path);
    return path;
}

bool GetKnownFolderPath(KnownFolder folder, std::string& out)
{
    using namespace Tarvel::Platform;
    switch (folder)
    {
    case KnownFolder::ProgramData:
        return GetDataHome(out);
    case KnownFolder::Desktop:
        return GetUserDirectory(UserDirectory::Desktop, out);
    case KnownFolder::Documents:
        return GetUserDirectory(UserDirectory::Documents, out);
    case KnownFolder::Downloads:
        return GetUserDirectory(UserDirectory::Downloads, out);
    case KnownFolder::Profile:
        return GetHomeFolder(out);
    case KnownFolder::ProgramFiles:
        return GetInstallPrefix(out);
    }
    // Reached only for a value outside the enumerators. The output is cleared so the caller is not
    // left with an old path.
    out.clear();
    return false;
}

// Texts

std::string ReplaceAll(const std::string& text, const std::string& from, const std::string& to)
{
    std::string result = text;
    ReplaceAllInPlace(result, from, to);
    return result;
}

bool ReplaceAllInPlace(std::string& text, const std::string& from, const std::string& to)
{
    // An empty pattern matches at every position, so the loop below would not end by running out
    // of matches.
    if (from.empty())
        return false;
    bool replaced = false;
    size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::string::npos)
    {
        text.replace(pos, from.size(), to);
        pos += to.size(); // never search inside what was just inserted
        replaced = true;
    }
    return replaced;
}

void SplitString(const std::string& text, std::vector<std::string>& out, const std::string& delimiters,
                 bool wholeDelimiter)
{
    // The explicit string_view arguments select the overload that does the work; passing the
    // strings on unchanged would call this function again.
    SplitString(std::string_view(text), out, std::string_view(delimiters), wholeDelimiter);
}

void SplitString(const char* text, std::vector<std::string>& out, const char* delimiters, bool wholeDelimiter)
{
    // Both pointers must be non-null and zero-terminated, since string_view measures their length.
    SplitString(std::string_view(text), out, std::string_view(delimiters), wholeDelimiter);
}

void SplitString(std::string_view text, std::vector<std::string>& out, std::string_view delimiters, bool wholeDelimiter)
{
    if (!wholeDelimiter)
    {
        SplitOnAnyOf(text, out, delimiters);
        return;
    }
    if (delimiters.empty())
    {
        out.emplace_back(text);
        return;
    }
    // One leading delimiter is dropped, but later empty pieces are kept. With "::" as delimiter,
    // "::a::::b::" gives "a", "", "b" and "". An empty text gives one empty piece, unlike the
    // any-of mode, which gives none.
    if (text.substr(0, delimiters.size()) == delimiters)
        text.remove_prefix(delimiters.size());
    size_t start = 0;
    while (true)
    {
        const size_t found = text.find(delimiters, start);
        if (found == std::string_view::npos)
        {
            out.emplace_back(text.substr(start));
            return;
        }
        out.emplace_back(text.substr(start, found - start));
        start = found + delimiters.size();
    }
}

// The pieces point into the text, so its buffer must outlive them and stay unchanged.
void SplitStringViews(std::string_view text, std::vector<std::string_view>& out, std::string_view delimiters)
{
    SplitOnAnyOf(text, out, delimiters);
}

// The whole text has to be consumed: "1.5" passes, while "", " 1" and "1x" fail. The classic
// locale fixes the dot as decimal separator whatever the user's settings.
bool IsNumber(const std::string& text)
{
    std::istringstream stream(text);
    stream.imbue(std::locale::classic());
    double value = 0.0;
    stream >> std::noskipws >> value;
    return !stream.fail() && stream.eof();
}

std::string ReplaceConstants(const std::string& text, const ConstantMap& constants,
                             const std::vector<std::string>& excluded)
{
    std::string result = text;
    for (const auto& [name, value] : constants)
    {
        if (name.empty() || std::find(excluded.begin(), excluded.end(), name) != excluded.end())
            continue;
        // Default stream formatting keeps six significant digits, so 0.1234567 is inserted as
        // 0.123457. The classic locale keeps the decimal point a dot.
        std::ostringstream printed;
        printed.imbue(std::locale::classic());
        printed << value;
        ReplaceAllInPlace(result, name, printed.str());
    }
    return result;
}

// Each "%" in the model becomes one random lower-case hex digit and the other characters stay, so
// the length is that of the model. The generator is local, so calls share no state.
std::string RandomHexString(const std::string& model)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::random_device device;
    std::mt19937 generator(device());
    std::string result = model;
    for (char& c : result)
    {
        if (c == '%')
            c = digits[generator() & 0xF];
    }
    return result;
}

// Versions

VersionTriple ParseVersion(const std::string& text)
{
    // Empty pieces are dropped by the split, so "1..2" reads as 1.2.0. Missing numbers stay 0, and
    // text after the leading digits is ignored: "4.2rc1.7" gives 4, 2 and 7.
    std::vector<std::string> parts;
    SplitString(std::string_view(text), parts, std::string_view("."));
    if (parts.size() > 3)
        CLog::Log("common", CLog::Warning,
                  "Version provided with more than 3 numbers. Be careful, comparison is only performed on the 3 "
                  "first numbers");
    VersionTriple version;
    if (parts.size() > 0)
        version.major = ReadLeadingInt(parts[0]);
    if (parts.size() > 1)
        version.minor = ReadLeadingInt(parts[1]);
    if (parts.size() > 2)
        version.patch = ReadLeadingInt(parts[2]);
    return version;
}

bool IsVersionLowerOrEqual(const VersionTriple& version, const std::string& text)
{
    return IsVersionLowerOrEqual(version, ParseVersion(text));
}

// The first number that differs decides, so 1.9.9 is below 2.0.0 although its later numbers are
// larger. Equal versions give true.
bool IsVersionLowerOrEqual(const VersionTriple& version, const VersionTriple& other)
{
    if (version.major != other.major)
        return version.major < other.major;
    if (version.minor != other.minor)
        return version.minor < other.minor;
    return version.patch <= other.patch;
}

bool NaturalLess(const std::string& a, const std::string& b)
{
    // An empty text sorts before any other, and two empty texts are not less than each other, as a
    // sort's strict ordering requires.
    if (a.empty())
        return !b.empty();
    if (b.empty())
        return false;

    const size_t shorter = std::min(a.size(), b.size());
    size_t pos = 0;
    while (pos < shorter && a[pos] == b[pos])
        ++pos;
    // One text is the start of the other, or they are equal; the shorter sorts first and equal
    // texts give false.
    if (pos == shorter)
        return a.size() < b.size();

    // Cast to signed char so the order does not depend on whether plain char is signed; bytes
    // above 127 sort before ASCII.
    const bool byteLess = static_cast<signed char>(a[pos]) < static_cast<signed char>(b[pos]);
    if (!IsDigit(a[pos]) || !IsDigit(b[pos]))
        return byteLess;

    // Compare whole numbers: digits shared before the difference belong to both, so
    // track100 sorts after track11.
    size_t start = pos;
    while (start > 0 && IsDigit(a[start - 1]))
        --start;
    const int64_t numberA = ReadDigitRun(a, start);
    const int64_t numberB = ReadDigitRun(b, start);
    if (numberA != numberB)
        return numberA < numberB;
    // Same number written differently: "a01" and "a1" both read as 1, so the bytes '0' and '1' put
    // "a01" first.
    return byteLess;
}

// Modules and files

DynamicLibrary::~DynamicLibrary()
{
    Unload();
}

bool DynamicLibrary::Load(const std::string& path, bool keptToTheEnd)
{
    // The old library is released before the new one is opened, so a failed load leaves nothing
    // loaded. GetLastError keeps its text after a later success, so the return value tells whether
    // this load worked.
    Unload();
    std::string error;
    m_handle = Tarvel::Platform::OpenLibrary(path, error, keptToTheEnd);
    if (m_handle == nullptr)
        m_error = error; // kept until the next failure
    return m_handle != nullptr;
}

void DynamicLibrary::Unload()
{
    Tarvel::Platform::CloseLibrary(m_handle);
    // Resetting the handle keeps a second Unload, such as the one in the destructor, from closing
    // the same library twice.
    m_handle = nullptr;
}

void* DynamicLibrary::GetSymbol(const char* name) const
{
    return Tarvel::Platform::FindSymbol(m_handle, name);
}

// The version comes from the first line of a text file beside the given one, named with ".version"
// appended. The output is written only on success, so it keeps its old value on each false return.
bool GetFileVersion(const std::string& path, std::string& out)
{
    std::string sidecar = path + ".version";
    std::replace(sidecar.begin(), sidecar.end(), '\\', '/');
    std::ifstream file(sidecar);
    if (!file)
        return false;
    std::string text;
    std::getline(file, text);
    // Trimming "\r" lets a file with Windows line endings parse.
    const size_t first = text.find_first_not_of(" \t\r");
    const size_t last = text.find_last_not_of(" \t\r");
    if (first == std::string::npos)
        return false;
    text = text.substr(first, last - first + 1);

    // Four 16-bit numbers, as a version resource holds them.
    unsigned parts[4] = {};
    const char* cursor = text.data();
    const char* end = text.data() + text.size();
    for (int i = 0; i < 4; ++i)
    {
        if (i > 0)
        {
            if (cursor == end || *cursor != '.')
                return false;
            ++cursor;
        }
        if (cursor == end || !IsDigit(*cursor))
            return false;
        // Values above 65535 are refused, not clamped. from_chars moves the cursor past the
        // digits, where the next pass expects a dot.
        const auto result = std::from_chars(cursor, end, parts[i]);
        if (result.ec != std::errc() || parts[i] > 0xFFFF)
            return false;
        cursor = result.ptr;
    }
    if (cursor != end)
        return false;
    out = std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." + std::to_string(parts[2]) + "." +
          std::to_string(parts[3]);
    return true;
}
