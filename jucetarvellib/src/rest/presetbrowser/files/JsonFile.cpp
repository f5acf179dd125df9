/*
 * Reads and writes the JSON files behind playlist and tag records. The public overloads forward to
 * one reading and one writing template, so both record types go through the same steps. Reading
 * runs from a file check through parsing to conversion, and the caller's record is replaced only
 * when all of them succeed.
 */
#include "JsonFile.h"

#include "CLog.h"
#include "platform/AtomicFile.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <system_error>

namespace Tarvel::JuceTarvelLib::JsonFileDetail
{

namespace
{

void LogInvalid(const std::filesystem::path& file)
{
    TLOG("preset", CLog::Error, "[INVALID JSON] The json file is not valid " << file.string());
}

// The unreadable file stays beside, since the next save replaces it.
void KeepAside(const std::filesystem::path& file)
{
    std::error_code error;
    const std::filesystem::path aside = file.string() + ".invalid";
    // Overwriting means that only the latest invalid copy is kept for each file.
    std::filesystem::copy_file(file, aside, std::filesystem::copy_options::overwrite_existing, error);
    if (error)
        TLOG("preset", CLog::Error, "Could not keep " << file.string() << " aside: " << error.message());
    else
        TLOG("preset", CLog::Warning, "Kept the invalid file as " << aside.string());
}

template <class T>
bool ParseInto(const std::filesystem::path& file, bool& documentRead, T& data)
{
    documentRead = false;
    std::error_code error;
    // A missing file is the normal case for a new record, so it returns without logging or making
    // a copy.
    if (!std::filesystem::is_regular_file(file, error))
        return false;
    std::ifstream stream(file, std::ios::binary);
    if (!stream)
        return false;
    // The last argument turns parse exceptions off; a syntax error comes back as a discarded value
    // instead.
    nlohmann::json document = nlohmann::json::parse(stream, nullptr, false);
    if (document.is_discarded())
    {
        LogInvalid(file);
        KeepAside(file);
        return false;
    }
    // Set before the conversion, so valid JSON of the wrong shape returns false with documentRead
    // true.
    documentRead = true;
    // Converting into a local keeps a half-filled record out of data when FromJson fails.
    T read;
    if (!JsonData::FromJson(document, read))
    {
        LogInvalid(file);
        KeepAside(file);
        return false;
    }
    data = std::move(read);
    return true;
}

template <class T>
bool WriteFrom(const std::filesystem::path& file, const T& data)
{
    // Without the replace handler, dump would throw on a string that is not valid UTF-8.
    const std::string text = JsonData::ToJson(data).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::error_code error;
    // The error is not looked at here: a folder that could not be made shows up as the failed
    // write below.
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path(), error);
    std::string message;
    if (!Platform::WriteFileAtomically(file.string(), text, &message))
    {
        TLOG("preset", CLog::Error, "Could not write " << file.string() << ": " << message);
        return false;
    }
    return true;
}

} // namespace

bool Parse(const std::filesystem::path& file, bool& documentRead, JsonData::Playlist& data)
{
    return ParseInto(file, documentRead, data);
}

bool Parse(const std::filesystem::path& file, bool& documentRead, JsonData::Tag& data)
{
    return ParseInto(file, documentRead, data);
}

bool Write(const std::filesystem::path& file, const JsonData::Playlist& data)
{
    return WriteFrom(file, data);
}

bool Write(const std::filesystem::path& file, const JsonData::Tag& data)
{
    return WriteFrom(file, data);
}

} // namespace Tarvel::JuceTarvelLib::JsonFileDetail
