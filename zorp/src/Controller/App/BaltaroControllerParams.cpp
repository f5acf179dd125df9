// The controller's side of the parameter traffic: the message thread's calls, the stored
// preferences, what the routing asks of the controller (its host).
#include "Controller/App/BaltaroController.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "CLog.h"
#include "Controller/App/ControllerInternals.h"
#include "Controller/MessageThreadCheck.h"

namespace Tarvel::Baltaro
{

namespace
{
bool BaltaroControllerParamsParseFloat(const std::string& text, float& out)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    while (begin != end && (*begin == ' ' || *begin == '\t'))
        ++begin;
    if (begin != end && *begin == '+')
        ++begin;
    const auto result = std::from_chars(begin, end, out);
    return result.ec == std::errc() && std::isfinite(out);
}

} // namespace

bool BaltaroController::WriteInternalParam(const USBParameter& record, float value, const std::string& text)
{
    // Kept in the preferences file, which is where such a value lives: one that could not be
    // written there (a full disk) is not answered as written.
    const bool stored =
        SaveParamToPreferences(record, record.value.IsNumber() ? Internal::FixedText(value) : record.GetText());
    OnInternalParamChanged(record, value, text);
    return stored;
}

void BaltaroController::OnInternalParamChanged(const USBParameter& param, float value, const std::string&)
{
    if (param.name != "Skin" || view == nullptr || !view->HasDeviceBuilder())
        return;
    const auto count = static_cast<int64_t>(param.items.size());
    if (count == 0)
        return;
    const std::string& wanted = param.items[static_cast<size_t>(ValueToIndex(value, count))];
    const std::vector<std::string> skins = view->GetDeviceSkins();
    if (std::find(skins.begin(), skins.end(), wanted) != skins.end())
        view->SetDeviceSkin(wanted);
}

bool BaltaroController::SaveParamToPreferences(const USBParameter& param, const std::string& text)
{
    std::string key;
    if ((param.flags & ParamFlags::SavedInGlobalPref) != 0)
    {
        key = param.name;
    }
    else if ((param.flags & ParamFlags::SavedInDevicePref) != 0)
    {
        if (!session.GetCurrentDevice())
            return true;
        key = "__" + session.GetCurrentDeviceIdentifier().serial + "__" + param.name;
    }
    else
    {
        return true;
    }
    preferences->SetPref(key, text);
    return preferences->Save();
}

void BaltaroController::ApplyStoredPreferences(bool keepUnchanged)
{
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
    } applying(applyingStoredPreferences);
    std::string deviceKey = parameters.GetDeviceFolderName();
    if (session.GetCurrentDevice())
        deviceKey = session.GetCurrentDeviceIdentifier().serial;

    // Applying an entry saves entries again: walk a copy.
    const PreferenceEntries entries = preferences->GetPrefs();
    for (const auto& [storedName, storedValue] : entries)
    {
        std::string name = storedName;
        if (name.rfind("__", 0) == 0)
        {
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
            record = &parameters.GetParamByName(name);
        }
        catch (const std::out_of_range&)
        {
            continue;
        }
        if ((record->flags & ParamFlags::LoadOnlyAtInit) != 0 && initialised)
            continue;

        const uint32_t id = record->id;
        if (record->value.IsNumber())
        {
            float value = 0.0f;
            if (!BaltaroControllerParamsParseFloat(storedValue, value))
                continue;
            if (keepUnchanged && record->value.GetNumber() == value)
                continue;
            router.SetParamAndSend(id, value, true, true);
        }
        else
        {
            if (keepUnchanged && record->GetText() == storedValue)
                continue;
            router.SetParamAndSend(id, storedValue, true, true);
        }
    }
}

std::string BaltaroController::GetPreferenceValue(const std::string& name)
{
    LoadOrCreatePreferences();
    const PreferenceEntries entries = preferences->GetPrefs();
    for (const auto& [key, value] : entries)
    {
        if (key == name)
            return value;
    }
    return std::string();
}

} // namespace Tarvel::Baltaro
