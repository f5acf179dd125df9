#pragma once

// One built-in tag: its JSON file (the tagged presets, in the order they were tagged) under
// <presets folder>/Shared/Tags/<name>.json, and its rows in the preset database. Made for one
// operation; nothing is written before the caller saves.
//
// Thread: message thread only.

#include "JsonFile.h"

#include <map>
#include <string>

namespace Tarvel::JuceTarvelLib
{

class TagFile : public JsonFile<JsonData::Tag>
{
public:
    // Throws CException "Tag <name> not defined." for a name that is not a built-in tag (no
    // file is opened for it).
    TagFile(const std::string& name, IPresetFileOwner& controller);

    // Writes the file when asked not to update the database or once the update succeeded.
    bool Save(bool updateDatabase) override;
    // Drops presets whose file is gone and rewrites the tag's membership rows in one
    // transaction; false (rolled back) when the rows cannot be written.
    bool UpdateDatabase() override;

    void AddPreset(const std::string& presetPath);
    void RemovePreset(const std::string& presetPath);
    // False, and the name kept, when the database refuses the new display name.
    bool Rename(const std::string& displayName);
    // Relative path to preset key of every preset whose file exists; the others are dropped.
    void CheckPresets(std::map<std::string, std::string>& keys);

    const std::string& Key() const { return mKey; }

private:
    static std::filesystem::path FolderFor(const std::string& name, IPresetFileOwner& controller);
    void Init();

    std::string mKey;
};

} // namespace Tarvel::JuceTarvelLib
