#pragma once

// A JSON file beside the presets bound to one record (a playlist or a tag): read when the
// object is made, written on demand. A file that exists but cannot be read as its record is
// kept beside as "<name>.json.invalid" before anything replaces it.

#include "JsonData.h"

#include <filesystem>
#include <string>

namespace Tarvel::JuceTarvelLib
{

class IPresetFileOwner;
class PresetBrowserModel;

namespace JsonFileDetail
{
// True when the file was read and converted; false (logged) otherwise.
bool Parse(const std::filesystem::path& file, bool& documentRead, JsonData::Playlist& data);
bool Parse(const std::filesystem::path& file, bool& documentRead, JsonData::Tag& data);
// Compact, keys sorted, invalid UTF-8 replaced; written atomically. False (logged) on failure.
bool Write(const std::filesystem::path& file, const JsonData::Playlist& data);
bool Write(const std::filesystem::path& file, const JsonData::Tag& data);
} // namespace JsonFileDetail

// Threads: one thread at a time, the one that holds the record (as PresetBrowserModel's records).
template <class T>
class JsonFile
{
public:
    JsonFile(std::string stem, const std::filesystem::path& folder, IPresetFileOwner* owner, PresetBrowserModel* model)
        : mOwner(owner)
        , mModel(model)
        , mStem(std::move(stem))
        , mPath(folder / (mStem + ".json"))
    {
        std::error_code error;
        const auto canonical = std::filesystem::weakly_canonical(mPath, error);
        mPathText = (error ? mPath : canonical).generic_string();
        ParseJsonFile();
    }
    virtual ~JsonFile() = default;
    JsonFile(const JsonFile&) = delete;
    JsonFile& operator=(const JsonFile&) = delete;

    virtual bool Save(bool updateDatabase) = 0;
    virtual bool UpdateDatabase() = 0;

    bool ParseJsonFile() { return JsonFileDetail::Parse(mPath, mDocumentRead, mData); }
    bool WriteJsonFile() const { return JsonFileDetail::Write(mPath, mData); }

    T& Data() { return mData; }
    const T& Data() const { return mData; }
    const std::string& PathText() const { return mPathText; }
    bool DocumentRead() const { return mDocumentRead; }

protected:
    IPresetFileOwner* mOwner;
    PresetBrowserModel* mModel;
    std::string mStem;
    std::filesystem::path mPath;
    std::string mPathText;
    bool mDocumentRead = false;
    T mData;
};

} // namespace Tarvel::JuceTarvelLib
