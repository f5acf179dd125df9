#pragma once

#include <string>

namespace Tarvel::Baltaro
{

// What a whole-unit preset keeps beside the unit's own values: the user's settings of the
// unit that live in this program rather than on the unit (channel names, hidden channels).
// They go into a side file of their own beside the preset file ("studio.names.json" beside
// "studio.ql4p"), so that the preset file keeps its format.
//
// Threads: both calls on the message thread.
class IUnitPresetExtras
{
public:
    virtual ~IUnitPresetExtras() = default;
    // The side file's text (JSON) for the unit with that serial; empty when there is nothing
    // to keep, and then no side file is written (an old one is removed).
    virtual std::string SaveUnitPresetExtras(const std::string& serial) = 0;
    // Takes a side file's text back for the unit; empty when taken, else why not, said after
    // the side file's path ("is not understood", "could not be saved: …"). The preset's values
    // are loaded all the same.
    virtual std::string LoadUnitPresetExtras(const std::string& serial, const std::string& text) = 0;
    // Before anything of the preset is loaded: why the side file's text is not the unit's
    // (another model's), or empty when it may be loaded.
    virtual std::string CheckUnitPresetExtras(const std::string& serial, const std::string& text)
    {
        (void)serial;
        (void)text;
        return std::string();
    }
};

// Until the program keeps such settings: nothing to save, nothing taken back.
class NoUnitPresetExtras : public IUnitPresetExtras
{
public:
    std::string SaveUnitPresetExtras(const std::string&) override { return std::string(); }
    std::string LoadUnitPresetExtras(const std::string&, const std::string&) override { return "is not understood"; }
};

// The side file of a preset file: the preset's name without its extension, ".names.json".
std::string UnitPresetSideFilePath(const std::string& presetPath);

} // namespace Tarvel::Baltaro
