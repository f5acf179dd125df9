// The values the preferences file keeps, their reading and their applying.
#include "Controller/App/StoredPreferences.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "CLog.h"
#include "Controller/App/OpenUnit.h"
#include "Controller/App/ParameterRouter.h"
#include "Controller/ParameterSet.h"
#include "Controller/Preferences.h"

namespace Tarvel::Baltaro
{

namespace
{
// The number is read the same whatever the user's locale, since std::from_chars ignores it. On
// failure out is not to be used.
bool StoredPreferencesParseFloat(const std::string& text, float& out)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    // std::from_chars takes neither leading blanks nor a plus sign, so both are stepped over here:
    // " +0.5" is read from "0.5".
    while (begin != end && (*begin == ' ' || *begin == '\t'))
        ++begin;
    if (begin != end && *begin == '+')
        ++begin;
    const auto result = std::from_chars(begin, end, out);
    // Only the start of the text has to be a number: "0.5 dB" gives 0.5. The words "inf" and "nan"
    // do parse, and the finite test refuses them.
    return result.ec == std::errc() && std::isfinite(out);
}

} // namespace

StoredPreferences::StoredPreferences(IPreferences& file, ParameterSet& registry, const OpenUnit& unit,
                                     ParameterRouter& router, std::function<bool()> started)
    : m_file(file)
    , m_registry(registry)
    , m_unit(unit)
    , m_router(router)
    , m_started(std::move(started))
{
}

void StoredPreferences::LoadOrCreatePreferences()
{
    try
    {
        const std::filesystem::path path(m_file.GetPrefFilePath());
        if (path.empty())
            return;
        std::error_code error;
        // The error_code overloads answer false instead of throwing. A folder at this path also
        // goes to Load, so Save is never tried over it.
        if (std::filesystem::is_regular_file(path, error) || std::filesystem::is_directory(path, error))
        {
            m_file.Load();
            return;
        }
        const std::filesystem::path folder = path.parent_path();
        // One folder level at most is made. This create_directory may throw, which the handler
        // below logs, and then Save is not reached.
        if (!std::filesystem::is_directory(folder, error) && std::filesystem::is_directory(folder.parent_path(), error))
            std::filesystem::create_directory(folder);
        m_file.Save();
    }
    catch (const std::exception& error)
    {
        TLOG("init", CLog::Error, "An error occured when processing preferences file : " << error.what());
    }
}

void StoredPreferences::KeepLastUnit()
{
    // Without the flag nothing is written at all, not even other values set since the last save.
    if (!m_keepsLastUnit)
        return;
    m_file.SetPref("LastConnectedDevice", m_unit.Identifier().uid);
    m_file.Save();
}

bool StoredPreferences::SaveParamToPreferences(const USBParameter& param, const std::string& text)
{
    std::string key;
    // A record with both flags is kept under the global key only.
    if ((param.flags & ParamFlags::SavedInGlobalPref) != 0)
    {
        key = param.name;
    }
    else if ((param.flags & ParamFlags::SavedInDevicePref) != 0)
    {
        // Having nothing to store counts as success; false comes only from a failed Save.
        if (!m_unit.Device())
            return true;
        key = "__" + m_unit.Identifier().serial + "__" + param.name;
    }
    else
    {
        return true;
    }
    m_file.SetPref(key, text);
    return m_file.Save();
}

void StoredPreferences::ApplyStoredPreferences(bool keepUnchanged)
{
    // Puts the flag back on every way out, exceptions included. It restores the earlier value
    // rather than false, so a nested call does not end the outer one's applying.
    struct Applying
    {
        bool& flag;
        const bool before;
        explicit Applying(bool& f)
            : flag(f)
            , before(f)
        {
            flag = true;
        }
        ~Applying() { flag = before; }
        Applying(const Applying&) = delete;
        Applying& operator=(const Applying&) = delete;
    } applying(m_applying);
    // With no unit open, the registry's folder name stands in for the serial.
    std::string deviceKey = m_registry.GetDeviceFolderName();
    if (m_unit.Device())
        deviceKey = m_unit.Identifier().serial;

    // Applying an entry saves entries again: walk a copy.
    const PreferenceEntries entries = m_file.GetPrefs();
    for (const auto& [storedName, storedValue] : entries)
    {
        std::string name = storedName;
        if (name.rfind("__", 0) == 0)
        {
            // "__AB12__Gain" has its last "__" at 6: the device part is the 4 characters from 2,
            // "AB12", and the name starts at 8, "Gain". "__Gain" finds only its own prefix, at 0.
            const size_t last = name.rfind("__");
            if (last < 2)
                continue; // no device part
            if (name.substr(2, last - 2) != deviceKey)
                continue;
            name = name.substr(last + 2);
        }

        const USBParameter* record = nullptr;
        try
        {
            record = &m_registry.GetParamByName(name);
        }
        catch (const std::out_of_range&)
        {
            // An entry the registry has no parameter for is passed over, and the rest still apply.
            continue;
        }
        if ((record->flags & ParamFlags::LoadOnlyAtInit) != 0 && m_started())
            continue;

        const uint32_t id = record->id;
        if (record->value.IsNumber())
        {
            float value = 0.0f;
            // Text that is no number leaves the registry's value as it is.
            if (!StoredPreferencesParseFloat(storedValue, value))
                continue;
            if (keepUnchanged && record->value.GetNumber() == value)
                continue;
            m_router.SetParamAndSend(id, value, true, true);
        }
        else
        {
            if (keepUnchanged && record->GetText() == storedValue)
                continue;
            m_router.SetParamAndSend(id, storedValue, true, true);
        }
    }
}

std::string StoredPreferences::GetPreferenceValue(const std::string& name)
{
    LoadOrCreatePreferences();
    const PreferenceEntries entries = m_file.GetPrefs();
    for (const auto& [key, value] : entries)
    {
        if (key == name)
            return value;
    }
    // A name that is not stored and one stored with no text give the same answer.
    return std::string();
}

} // namespace Tarvel::Baltaro
