#include "XmlTools.h"
#include "XmlToolsInternal.h"

#include "CLog.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <fstream>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utf8.h>

namespace XmlToolsDetail
{

std::string ToFileSystemPath(std::string_view path)
{
    std::string result(path);
    std::replace(result.begin(), result.end(), '\\', '/');
    return result;
}

namespace
{

bool WriteAll(int fd, std::string_view content)
{
    const char* data = content.data();
    size_t left = content.size();
    while (left > 0)
    {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        left -= static_cast<size_t>(written);
    }
    return true;
}

// Creates a new, unique file beside target. The mode 0666 lets the umask decide, as for
// any file the program creates.
int CreateTemporaryBeside(const std::string& target, std::string& tempPath)
{
    static std::atomic<uint32_t> counter{0};
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        tempPath = folder + "." + name + ".tmp-" + std::to_string(::getpid()) + "-" +
                   std::to_string(counter.fetch_add(1));
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

} // namespace

bool WriteFileReplacing(const std::string& path, std::string_view content)
{
    const std::string target = ToFileSystemPath(path);
    if (target.empty() || target.back() == '/')
        return false;

    std::string tempPath;
    const int fd = CreateTemporaryBeside(target, tempPath);
    if (fd < 0)
        return false;

    // A replaced file keeps its permissions.
    struct stat existing {};
    bool ok = true;
    if (::stat(target.c_str(), &existing) == 0)
        ok = ::fchmod(fd, existing.st_mode & 07777) == 0;

    ok = ok && WriteAll(fd, content) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(tempPath.c_str(), target.c_str()) == 0;
    if (!ok)
        ::unlink(tempPath.c_str());
    return ok;
}

} // namespace XmlToolsDetail

std::string ReadFileToString(const std::string& path)
{
    std::ifstream file(XmlToolsDetail::ToFileSystemPath(path), std::ios::in | std::ios::binary);
    if (!file.is_open())
        return {};

    // Sizes of 2 GiB or more are refused, as the measure is a 32-bit number.
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.fail() ? -1 : static_cast<std::streamoff>(file.tellg());
    if (size < 0 || size > std::numeric_limits<int32_t>::max())
        return {};
    file.seekg(0, std::ios::beg);
    if (file.fail())
        return {};

    std::string buffer(static_cast<size_t>(size), '\0');
    if (size == 0)
        return buffer;
    file.read(buffer.data(), size);
    if (file.gcount() < size)
    {
        // The buffer keeps its measured size; the unread tail stays zero bytes.
        if (file.eof())
            CLog::Log("description", CLog::Error, "Unexpected end of file while reading: ", path);
        else
            CLog::Log("description", CLog::Error, "Error reading: ", path);
    }
    return buffer;
}

std::string ReadFileToString(const std::wstring& path)
{
    std::string narrow;
    try
    {
        // wchar_t holds UTF-32 here.
        utf8::utf32to8(path.begin(), path.end(), std::back_inserter(narrow));
    }
    catch (const utf8::exception&)
    {
        return {};
    }
    return ReadFileToString(narrow);
}

bool SaveXmlFile(const std::string& path, const rapidxml::xml_document<>* document)
{
    if (document == nullptr)
        return false;
    // Printed in full first, so that a value the printer rejects leaves the file untouched.
    const std::string content = NodeToString(document);
    return XmlToolsDetail::WriteFileReplacing(path, content);
}

bool ReplaceNodeInFile(const std::string& path, const rapidxml::xml_node<>* node)
{
    std::string text = ReadFileToString(path);
    if (text.empty())
        return false;
    const std::optional<XmlTextSpan> span = LocateNodeInText(text, node, 0);
    if (!span)
        return false;
    // The element and the character after it (normally its line break): the printed node
    // ends with a line feed of its own.
    text.replace(span->start, span->end - span->start + 1, NodeToString(node));
    return XmlToolsDetail::WriteFileReplacing(path, text);
}
