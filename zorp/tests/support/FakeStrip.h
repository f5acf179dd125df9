// A mixer strip of the tests: its Select writes come back to its mixer, as the real strips'
// parameter notifications do, and what the mixer asks of it is recorded.
#pragma once

#include <string>
#include <vector>

#include "gui/mixer/MixerComponent.h"

namespace ViewTest
{

using Tarvel::Baltaro::IMixerStrip;
using Tarvel::Baltaro::MixerComponent;

class FakeStrip : public IMixerStrip
{
public:
    // A stereo strip shows its first side only.
    FakeStrip(MixerComponent& m, std::string n, bool isStereo)
        : mixer(m)
        , name(std::move(n))
        , stereo(isStereo)
        , shown{true, !isStereo}
    {
        mixer.AddStrip(this);
    }
    std::string GetStripName() const override { return name; }
    bool IsStereo() const override { return stereo; }
    bool IsSideShown(int side) const override { return shown[side]; }
    bool IsSelected(int side) const override { return selected[side]; }
    void SetSelected(bool on, int side) override
    {
        const bool changed = selected[side] != on;
        selected[side] = on;
        if (changed)
            mixer.SelectChannel(on, this, side);
    }
    float GetLevel(int side) const override { return levels[side]; }
    float GetVirtualLevel(int side) const override { return virtualLevels[side]; }
    void SetVirtualLevel(int side, float level) override { virtualLevels[side] = level; }
    void MoveFader(float target, int side) override
    {
        moves.push_back({side, target});
        virtualLevels[side] = target;
    }
    void ClearMoving() override { ++clears; }
    void SetActive(bool on) override { log->push_back(name + (on ? " active" : " inactive")); }
    void CopyTo(IMixerStrip& target) override { log->push_back(name + " copy to " + target.GetStripName()); }
    void Disable(int ms) override { log->push_back(name + " disabled " + std::to_string(ms)); }

    // A click on a side as the strip reports it: its Select parameter changes first.
    void Click(int side, bool on = true)
    {
        selected[side] = on;
        mixer.SelectChannel(on, this, side);
    }

    struct Move
    {
        int side;
        float target;
    };
    MixerComponent& mixer;
    std::string name;
    bool stereo;
    bool shown[2];
    bool selected[2] = {false, false};
    float levels[2] = {0.f, 0.f};
    float virtualLevels[2] = {0.f, 0.f};
    std::vector<Move> moves;
    int clears = 0;
    std::vector<std::string>* log = nullptr;
};

} // namespace ViewTest
