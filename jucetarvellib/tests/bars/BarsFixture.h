// The row-of-values editors built by the real builder over the behaviour tests' registry.
#pragma once

#include "BehaviourFixture.h"

#include <string>

namespace BarsTest
{
using namespace BehaviourTest;

// A left-button event on the component at p, pressed at down (component coordinates).
inline juce::MouseEvent EventOn(juce::Component& c, juce::Point<float> p, juce::Point<float> down,
                                juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    return MakeSyntheticMouseEvent(p, &c, down, mods);
}

class BarsFixture : public BehaviourFixture
{
protected:
    // The "<multiple_params>" children of ids first .. last.
    static std::string Params(int first, int last)
    {
        std::string text;
        for (int id = first; id <= last; ++id)
            text += "<multiple_params param=\"" + std::to_string(id) + "\"/>";
        return text;
    }
    void AddParams(int first, int last, float value = 0.0f)
    {
        for (int id = first; id <= last; ++id)
            registry.At(id).value = value;
    }
};

} // namespace BarsTest
