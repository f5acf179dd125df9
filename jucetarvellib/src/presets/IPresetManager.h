#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <set>
#include <stdexcept>
#include <string>

namespace Tarvel::JuceTarvelLib
{

class PresetBrowserController;
class PresetData;
class IUndoSystem;

// What the interface asks of the program's preset manager: string preferences (the chosen
// skin among them), the sound-design switch and the preset browser, when one is set up.
// The base answers as a program without stored preferences. Message thread only.
class IPresetManager
{
public:
    virtual ~IPresetManager() = default;

    // False when nothing is stored under the name.
    virtual bool GetPreferenceString(const std::string& /*name*/, std::string& /*value*/) { return false; }
    virtual void SetPreferenceString(const std::string& /*name*/, const std::string& /*value*/, bool /*save*/,
                                     int32_t /*instrumentIndex*/)
    {
    }
    // False when nothing is stored under the name.
    virtual bool GetPreferenceFloat(const std::string& /*name*/, float& /*value*/) { return false; }
    // A usage event (category, action and its value); the base reports nothing.
    virtual void ReportEvent(const std::string& /*category*/, const std::string& /*action*/,
                             const nlohmann::json& /*value*/, int /*flag*/)
    {
    }
    // Narrows the product ids the preset queries accept; the base keeps them all.
    virtual void FilterProductIds(std::set<unsigned>& /*productIds*/, bool /*flag*/) {}
    // The preset the program has loaded; none here.
    virtual const PresetData* GetCurrentPreset() const { return nullptr; }
    virtual bool IsSoundDesignMode() const { return false; }
    // The product information of that index (a JSON object with links such as "FAQUrl");
    // false, and the object untouched, when there is none.
    virtual bool GetProductInfo(nlohmann::json& /*info*/, int /*index*/) { return false; }

    // The undo system steps are recorded in; none here.
    virtual IUndoSystem* GetUndoSystem() { return nullptr; }
    // While a preset loads, actions leave the values it brings alone.
    virtual bool IsLoadingPreset() const { return false; }
    virtual bool GetStateFlag() const { return m_stateFlag; }
    virtual void SetStateFlag(bool value) { m_stateFlag = value; }
    virtual std::string GetInstrumentFolderName() const { return {}; }

    bool HasPresetBrowserController() const { return presetBrowserController != nullptr; }
    PresetBrowserController& GetPresetBrowserController() const
    {
        if (presetBrowserController == nullptr)
            throw std::runtime_error("The preset Browser Controller hasn't been created yet");
        return *presetBrowserController;
    }

    // Set by the preset toolbar before it asks the view to rebuild; every build clears it.
    bool rebuildRequested = false;

protected:
    PresetBrowserController* presetBrowserController = nullptr;

private:
    bool m_stateFlag = false;
};

} // namespace Tarvel::JuceTarvelLib
