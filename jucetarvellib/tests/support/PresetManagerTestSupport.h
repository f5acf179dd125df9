/*
 * Runs the preset manager's logic against parameters that live in plain maps. The manager installs
 * the wrapper in its constructor, and the wrapper copies values between a preset's parameter map
 * and its own live map, using the parameter name as the key in both. Along the way it logs the ids
 * applied and the slots asked for, which tests read back through Wrapper(). A separate listener
 * turns the manager's notifications into strings, so their order can be compared as a list.
 */
#pragma once

// A preset manager over a fake parameter wrapper: parameters are named slots of one map of
// live values, each with its part; the wrapper counts its hooks.

#include "core/presets/manager/IPresetManager.h"
#include "core/presets/manager/IPresetParamWrapper.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace PresetManagerTest
{

using namespace Tarvel::JuceTarvelLib;

class FakeWrapper : public IPresetParamWrapper
{
public:
    struct Parameter
    {
        std::string name;
        uint32_t part = 0;
    };

    using IPresetParamWrapper::IPresetParamWrapper;

    bool OnBeforeApply(PresetData&, uint32_t, unsigned) override
    {
        ++hooks;
        return false;
    }
    void ApplyParameter(PresetData& preset, uint32_t id, unsigned) override
    {
        // An id that is not in parameters throws std::out_of_range here rather than being skipped.
        const std::string& name = parameters.at(id).name;
        // A preset without this name leaves the live value alone: Cutoff stays at 0.25 if the
        // preset holds only Volume. The id is logged as applied in both cases.
        if (const auto found = preset.mParameters.find(name); found != preset.mParameters.end())
            live[name] = found->second;
        applied.push_back(id);
    }
    void CaptureParameter(PresetData& preset, uint32_t id, int) override
    {
        const std::string& name = parameters.at(id).name;
        // A parameter with no live value yet is captured as 0, and the lookup adds that 0 to live.
        preset.mParameters[name] = live[name];
    }
    std::string GetParameterLabel(uint32_t id) override { return "Label " + parameters.at(id).name; }
    std::string GetParameterPresetName(uint32_t id) override { return parameters.at(id).name; }
    uint32_t GetParameterPart(uint32_t id) override { return parameters.at(id).part; }
    std::vector<uint32_t> GetParameterIds(uint32_t slot, int) override
    {
        // The slot is logged but does not filter: every call returns all ids in ascending order, 1
        // and 2 by default.
        askedSlots.push_back(slot);
        std::vector<uint32_t> ids;
        for (const auto& [id, parameter] : parameters)
            ids.push_back(id);
        return ids;
    }

    // The names here are the keys of live, so a parameter added by a test needs the same spelling
    // in both maps.
    std::map<uint32_t, Parameter> parameters{{1, {"Cutoff", 0}}, {2, {"Volume", 0}}};
    std::map<std::string, float> live{{"Cutoff", 0.25f}, {"Volume", 0.5f}};
    std::vector<uint32_t> applied;
    std::vector<uint32_t> askedSlots;
    int hooks = 0;
};

class Manager : public IPresetManager
{
public:
    // Without a wrapper, Wrapper() must not be called, since it dereferences the pointer.
    explicit Manager(bool withWrapper = true)
    {
        if (withWrapper)
            SetPresetParamWrapper(std::make_unique<FakeWrapper>(this));
    }
    // The static cast holds as long as the wrapper is the one installed by the constructor;
    // putting in another type breaks it.
    FakeWrapper& Wrapper() { return static_cast<FakeWrapper&>(*GetPresetParamWrapper()); }
    PresetData& Edited() { return mCurrentEditedPreset; }
    void SetModified(bool modified) { mIsModified = modified; }
    bool IsSoundDesignMode() const override { return soundDesign; }

    bool soundDesign = false;
};

class Recorder : public IPresetManager::IListener
{
public:
    void PresetManagerChanged() override { events.push_back("manager"); }
    void CurrentPresetChanged() override { events.push_back("current"); }
    void ShownPresetChanged(const PresetDataId& id, int32_t part, int32_t index) override
    {
        // A preset named "Lead" shown for part 0 at index 2 is logged as "shown Lead 0 2".
        events.push_back("shown " + id.mName + " " + std::to_string(part) + " " + std::to_string(index));
    }
    std::vector<std::string> events;
};

// Only pack, name and instrument vary; the other two texts are fixed, so two identities built from
// equal arguments hold equal values.
inline PresetDataId Identity(const std::string& pack, const std::string& name, uint32_t instrument = 3)
{
    PresetDataId id(pack, name, "Pads", "Ann");
    id.mInstrumentIdx = instrument;
    return id;
}

} // namespace PresetManagerTest
