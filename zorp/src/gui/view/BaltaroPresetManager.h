#pragma once

// The interface's own small preferences: the chosen skin ("__SKIN__") and the guided
// tutorials' flags ("StartTutoOnLaunch", "StartNewsTuto"), kept in "tmp/bt_skin.pref.xml" of
// the per-user configuration folder. The main view loads it once; setters save only when
// asked to.
//
// Thread: message thread only. Storing takes the store's lock; the getters read without it.

#include <cstdint>
#include <string>

#include "Controller/Preferences.h"
#include "core/presets/manager/IPresetManager.h"

namespace Tarvel::Baltaro
{

class BaltaroPresetManager : public JuceTarvelLib::IPresetManager
{
public:
    static constexpr const char* kFileName = "tmp/bt_skin.pref.xml";

    // Does not load: the owner calls Load once.
    BaltaroPresetManager();

    // A missing or unreadable file leaves the store empty.
    void Load();

    // The first entry of that name (byte for byte); false, and value untouched, without one.
    bool GetPreferenceString(const std::string& name, std::string& value) override;
    // Stores the value (non-ASCII names or values are refused and logged), then saves the
    // file when save is set.
    void SetPreferenceString(const std::string& name, const std::string& value, bool save,
                             int32_t instrumentIndex = 0) override;
    // The stored text read as the longest leading decimal number (0 when there is none).
    bool GetPreferenceFloat(const std::string& name, float& value) override;
    // Stored in "%f" form: 1.5 is "1.500000".
    void SetPreferenceFloat(const std::string& name, float value, bool save) override;

    std::string GetFilePath() { return m_preferences.GetPrefFilePath(); }

private:
    Preferences m_preferences;
};

} // namespace Tarvel::Baltaro
