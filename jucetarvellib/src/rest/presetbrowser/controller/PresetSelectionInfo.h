#pragma once

// What the info view shows of one or more selected presets: each field holds the value the
// presets share, or stays empty with its bit set in the differs mask when they disagree.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Tarvel::JuceTarvelLib
{

class PresetBrowserController;

// Threads: a value, made and shown on the message thread.
struct PresetSelectionInfo
{
    // Field numbers, which are also the bits of the differs mask.
    enum Field : int
    {
        Name = 0,
        TypeKey = 1,
        TypeName = 2,
        SubtypeKey = 3,
        SubtypeName = 4,
        PackKey = 5,
        PackName = 6,
        SoundDesigner = 7,
        Artist = 8,
        InstrumentKey = 9,
        Favorite = 10,
        FilePath = 11,
        Comment = 12,
    };

    void Clear();
    void MergeField(int field, const std::string& value);
    // Keys as the database gives them: 64-bit.
    void LoadFromKeys(const std::vector<int64_t>& presetKeys, PresetBrowserController& controller);
    std::string* FieldText(int field);

    std::string name;
    std::vector<std::string> keys;
    std::map<std::string, std::vector<std::pair<std::string, bool>>> characteristics;
    std::string comment;
    std::string packName;
    std::string packKey;
    std::string furtherText;
    std::string instrumentKey;
    std::string soundDesigner;
    std::string artist;
    std::string typeKey;
    std::string typeName;
    std::string subtypeKey;
    std::string subtypeName;
    std::string favorite;
    std::string filePath;
    bool factory = false;
    bool hidden = false;
    bool thirdFlag = false;
    uint32_t differs = 0;
    std::string extraText;
};

} // namespace Tarvel::JuceTarvelLib
