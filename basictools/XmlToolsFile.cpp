#include "XmlTools.h"
#include "XmlToolsInternal.h"

#include "CLog.h"
#include "platform/AtomicFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <filesystem>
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

bool WriteFileReplacing(const std::string& path, std::string_view content, std::string* error)
{
    const std::string target = ToFileSystemPath(path);
    return Tarvel::Platform::WriteFileAtomically(target, content, error);
}

} // namespace XmlToolsDetail

std::string ReadFileToString(const std::string& path)
{
    // Only a regular file: a FIFO would wait for a writer for good.
    const std::string fileSystemPath = XmlToolsDetail::ToFileSystemPath(path);
    std::error_code status;
    if (!std::filesystem::is_regular_file(fileSystemPath, status))
        return {};
    std::ifstream file(fileSystemPath, std::ios::in | std::ios::binary);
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

bool SaveXmlFile(const std::string& path, const rapidxml::xml_document<>* document, std::string* error)
{
    if (document == nullptr)
    {
        if (error != nullptr)
            *error = "no document";
        return false;
    }
    // Printed in full first, so that a value the printer rejects leaves the file untouched.
    const std::string content = NodeToString(document);
    return XmlToolsDetail::WriteFileReplacing(path, content, error);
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
