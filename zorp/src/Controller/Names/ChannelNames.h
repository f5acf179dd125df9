#pragma once

// The user's own names for the channels and mixes of one unit, and the channels the user
// hides, kept per unit serial in a file of its own:
// "$XDG_CONFIG_HOME/Tarvel/Quillet Console/channels/<serial>.json",
//   {"version": 1, "model": "QL4", "serial": "...", "names": {"in1": "Vox"}, "hidden": ["usb3"]}
// Only names that differ from the unit's own are kept. A file that cannot be understood is
// moved aside ("<file>.bad") and the unit's own names are used.
//
// Channels are named by ids that do not change with the interface ("in1", "usb3", "main");
// ChannelsOfModel gives a model's channels with the names the unit shows for them.
//
// Thread: any; an object is not shared between threads.

#include <set>
#include <string>
#include <vector>

namespace Tarvel::Baltaro
{

struct ChannelInfo
{
    std::string id;
    std::string defaultName;
    // Whether a strip of it can leave the mixers.
    bool hideable = false;
};

// The channels of a model ("QL4", "QL1", "QL2"); empty for any other.
const std::vector<ChannelInfo>& ChannelsOfModel(const std::string& model);

class ChannelNames
{
public:
    static constexpr size_t kMaxNameLength = 32;

    enum class LoadResult
    {
        Loaded,
        Missing,  // no file: the unit's own names
        SetAside, // not understood: moved aside, the unit's own names
    };

    ChannelNames(std::string model, std::string serial);

    // The folder of the files; empty when there is no configuration folder.
    static std::string FolderPath();
    // The file of a serial in the folder; empty without a folder or serial. Characters other
    // than letters, digits, '-' and '_' of the serial are written as "%XX", so that no serial
    // reaches outside the folder.
    static std::string FilePath(const std::string& serial);

    const std::string& Model() const { return m_model; }
    const std::string& Serial() const { return m_serial; }
    const std::vector<ChannelInfo>& Channels() const { return *m_channels; }

    // The user's name, else the unit's; empty for an id the model does not have.
    std::string GetName(const std::string& id) const;
    std::string GetDefaultName(const std::string& id) const;
    bool IsRenamed(const std::string& id) const;
    // The name cleaned (control characters dropped, spaces at both ends trimmed, at most
    // kMaxNameLength characters); an empty name, or the unit's own, puts the unit's name back.
    // False for an id the model does not have.
    bool SetName(const std::string& id, const std::string& name);
    void ResetName(const std::string& id);
    // Every name back to the unit's own (hidden channels stay hidden).
    void ResetNames();

    bool IsHidden(const std::string& id) const;
    void SetHidden(const std::string& id, bool hidden);
    const std::set<std::string>& Hidden() const { return m_hidden; }

    // The file's text, and reading it back (false, and nothing changed, when not understood;
    // names of channels the model does not have are dropped).
    std::string ToJson() const;
    bool FromJson(const std::string& text);

    // FilePath(Serial()) by default.
    LoadResult Load();
    LoadResult Load(const std::string& path);
    // Written through a temporary file and a rename; false (logged) when it cannot be.
    bool Save() const;
    // error, when given, gets why the file could not be written.
    bool Save(const std::string& path, std::string* error = nullptr) const;

    // A name as SetName keeps it.
    static std::string CleanName(const std::string& name);

private:
    const ChannelInfo* Find(const std::string& id) const;

    std::string m_model;
    std::string m_serial;
    const std::vector<ChannelInfo>* m_channels;
    std::vector<std::pair<std::string, std::string>> m_names; // in the model's channel order
    std::set<std::string> m_hidden;
};

} // namespace Tarvel::Baltaro
