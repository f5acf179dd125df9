#pragma once

// The browser controller's view of the preset tags: the tag the browser currently shows (empty
// when it shows no single tag) and the membership changes the result list makes. A change
// rewrites the tag's file and its rows in the database, then refreshes the browser's rows.
//
// Thread: message thread only.

#include <string>
#include <vector>

namespace Tarvel::JuceTarvelLib
{

class PresetBrowserController;

class TagModel
{
public:
    explicit TagModel(PresetBrowserController& controller)
        : m_controller(controller)
    {
    }

    // The tag the browser lists alone; empty otherwise.
    const std::string& GetCurrentTagName() const;
    // Its display name from the database; empty without a current tag.
    std::string GetCurrentTagDisplayName() const;

    // False when the tag is not one of the built-in tags or its rows cannot be written
    // (logged); the file is then left as it was.
    bool AddPresetsToTag(const std::vector<std::string>& paths, const std::string& tag);
    bool RemovePresetsFromTag(const std::vector<std::string>& paths, const std::string& tag);

private:
    bool Change(const std::vector<std::string>& paths, const std::string& tag, bool add);

    PresetBrowserController& m_controller;
};

} // namespace Tarvel::JuceTarvelLib
