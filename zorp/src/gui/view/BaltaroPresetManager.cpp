/*
 * Keeps named text values in a preferences store and builds the float access on top of the text
 * access, so both share the same entries and thread check. Changes stay in the store until a
 * setter is called with save set.
 */
#include "gui/view/BaltaroPresetManager.h"

#include <cstdio>
#include <cstdlib>

#include "Controller/MessageThreadCheck.h"

namespace Tarvel::Baltaro
{

BaltaroPresetManager::BaltaroPresetManager()
    : m_preferences(kFileName)
{
}

void BaltaroPresetManager::Load()
{
    QC_ASSERT_MESSAGE_THREAD();
    m_preferences.Load();
}

bool BaltaroPresetManager::GetPreferenceString(const std::string& name, std::string& value)
{
    QC_ASSERT_MESSAGE_THREAD();
    // Entries are searched in order, so the first match wins.
    for (const auto& [entryName, entryValue] : m_preferences.GetPrefs())
    {
        if (entryName == name)
        {
            value = entryValue;
            return true;
        }
    }
    return false;
}

void BaltaroPresetManager::SetPreferenceString(const std::string& name, const std::string& value, bool save,
                                               int32_t /*instrumentIndex*/)
{
    QC_ASSERT_MESSAGE_THREAD();
    m_preferences.SetPref(name, value);
    if (save)
        m_preferences.Save();
}

bool BaltaroPresetManager::GetPreferenceFloat(const std::string& name, float& value)
{
    // Read into a local text first, so that value stays untouched when the name is missing.
    std::string text;
    if (!GetPreferenceString(name, text))
        return false;
    // strtof reads the longest leading number after blanks, 0 when there is none; the
    // programs run with LC_NUMERIC "C".
    value = std::strtof(text.c_str(), nullptr);
    return true;
}

void BaltaroPresetManager::SetPreferenceFloat(const std::string& name, float value, bool save)
{
    // The largest float takes 47 characters in this form, sign included, so 64 bytes are enough.
    // Six decimals are kept: 0.0000001 is stored as "0.000000" and reads back as 0.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", static_cast<double>(value));
    SetPreferenceString(name, buffer, save);
}

} // namespace Tarvel::Baltaro
