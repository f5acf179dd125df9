#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Tarvel::Baltaro
{

using PreferenceEntries = std::vector<std::pair<std::string, std::string>>;

// A store of named text values kept between runs in a small XML file:
//   <rootnode><param name="..." value="..."/>...</rootnode>
// Nothing saves by itself: the owner loads once and saves after the changes it wants kept.
class IPreferences
{
public:
    virtual ~IPreferences() = default;
    virtual std::string GetPrefFilePath() = 0;
    // Read without the lock: not to be walked while another thread loads or sets.
    virtual const PreferenceEntries& GetPrefs() = 0;
    virtual void SetPref(const std::string& name, const std::string& value) = 0;
    virtual bool Load() = 0;
    // Never throws: a file that cannot be written is logged and reported as false.
    virtual bool Save() = 0;
};

// The preferences of the user, in the per-user configuration folder:
// $XDG_CONFIG_HOME/Tarvel/<product>/<fileName> (never inside the installed resources, which
// may be read-only). Written through a temporary file renamed over the old one.
class Preferences : public IPreferences
{
public:
    static constexpr const char* kDefaultProduct = "Quillet Console";
    // A larger file is refused by Load and kept aside by the next Save, as a damaged one is.
    static constexpr std::uintmax_t kMaxFileSize = 1024 * 1024;

    explicit Preferences(std::string fileName, std::string product = kDefaultProduct);

    std::string GetPrefFilePath() override;
    const PreferenceEntries& GetPrefs() override { return entries; }
    // Names and values must be 7-bit ASCII; anything else is logged and refused.
    void SetPref(const std::string& name, const std::string& value) override;
    // Replaces the entries with the file's; false (logged) when the file is missing,
    // unreadable, malformed or larger than kMaxFileSize. Entries read before a malformed one stay.
    bool Load() override;
    // A file Load found damaged is first kept beside it as "<name>.bad", so that writing the
    // defaults never loses what the user had; when it cannot be kept, nothing is written.
    // Another program of the user (the command line, a second console) may have written the
    // file since: its entries are kept, and this store's own changes since its last save
    // replace theirs. The store holds the merged entries afterwards. A file that holds what
    // would be written already is not written again.
    bool Save() override;

    // Creates the missing folders of a file's path. Throws std::filesystem::filesystem_error.
    static bool CreatePathIfNeeded(const std::string& path);

protected:
    const std::string paramTag = "param";
    const std::string nameAttr = "name";
    const std::string valueAttr = "value";
    PreferenceEntries entries;
    std::mutex lock;
    std::string fileName;
    std::string product;
    // Set by a Load that found the file damaged; cleared once it is kept aside.
    bool damaged = false;
    // The names set since the last save.
    std::set<std::string> changed;
};

// Reads the file but never writes it.
class LoadOnlyPreferences : public Preferences
{
public:
    using Preferences::Preferences;
    bool Save() override { return false; }
};

// Keeps nothing.
class NoPreferences : public IPreferences
{
public:
    std::string GetPrefFilePath() override { return {}; }
    const PreferenceEntries& GetPrefs() override { return entries; }
    void SetPref(const std::string&, const std::string&) override {}
    bool Load() override { return false; }
    bool Save() override { return false; }

private:
    PreferenceEntries entries;
};

// The controller's store by type: 0 Preferences, 1 NoPreferences, 2 LoadOnlyPreferences,
// on the file "tmp/bt.pref.xml". Any other type throws Tarvel::CException.
enum PreferencesType
{
    PreferencesFile = 0,
    PreferencesNone = 1,
    PreferencesLoadOnly = 2,
};
std::unique_ptr<IPreferences> CreatePreferences(int type);

constexpr const char* kControllerPreferencesFile = "tmp/bt.pref.xml";

} // namespace Tarvel::Baltaro
