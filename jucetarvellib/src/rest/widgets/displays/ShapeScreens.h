#pragma once

// Three small screens of a synth's sources, painted in software:
// - Oscilloscope ("oscilloscope"): the latest samples of a live stream of the stream registry
//   (its first parameter names the stream), pulled on a 30 ms timer and drawn as a line across
//   the widget, the newest at the right; "zoom" stretches the time axis (2 shows half as many
//   samples). The stream's ring has one reader: the scope.
// - LfoShapeScreen ("lfoscreen"): two cycles of an LFO's wave (sine, triangle, saw, square or
//   a fixed random staircase, by the value index of "Shape") scaled by "Depth".
// - GrainShapeScreen ("grainshapescreen"): a grain's window, its length a fraction "Size" of
//   the width around the centre and its shape "Shape" from a rectangle (0) to a bell (1).
// Parameters are bound by their titles, or by position in the order named.
//
// Thread: the message thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <juce_events/juce_events.h>

#include "core/binding/IViewControlled.h"
#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

struct StreamRecord;

class Oscilloscope : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled, private juce::Timer
{
public:
    static constexpr int kPullMs = 30;

    Oscilloscope(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                 const std::vector<int32_t>& paramIds);
    ~Oscilloscope() override;

    void SetZoom(float zoom);
    float GetZoom() const { return m_zoom; }
    // The samples shown, oldest first.
    const std::vector<float>& GetSamples() const { return m_samples; }
    // Reads what the stream holds into the samples shown; false without a stream.
    bool Pull();

    void PaintDrawables(juce::Graphics& g) override;
    void UpdateViewFromModel(int32_t id) override;
    void UpdateChildrenLayout() override;

    juce::Colour lineColour{0xFF3FA7D6u};

private:
    void timerCallback() override;
    void Bind();
    size_t ShownCount() const;

    std::shared_ptr<StreamRecord> m_record;
    std::vector<float> m_samples;
    std::vector<float> m_buffer;
    float m_zoom = 1.0f;
};

class ShapeScreen : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    // The roles' titles in their positional order.
    ShapeScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                const std::vector<int32_t>& paramIds, const std::vector<std::string>& paramNames,
                std::vector<std::string> roles);

    // The bound value of a role (its normalised value), or the fallback.
    float RoleValue(size_t role, float fallback);
    // The value index of a role, or 0.
    int32_t RoleIndex(size_t role);
    // The shape's level (0 bottom ... 1 top) at a position 0 ... 1 across the widget.
    virtual float LevelAt(float position) = 0;

    void PaintDrawables(juce::Graphics& g) override;
    void UpdateViewFromModel(int32_t id) override;

    juce::Colour lineColour{0xFF3FA7D6u};

private:
    std::vector<int32_t> m_roleIds;
};

class LfoShapeScreen : public ShapeScreen
{
public:
    enum Role : size_t
    {
        ShapeRole,
        DepthRole
    };
    LfoShapeScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                   const std::vector<int32_t>& paramIds, const std::vector<std::string>& paramNames);
    float LevelAt(float position) override;
};

class GrainShapeScreen : public ShapeScreen
{
public:
    enum Role : size_t
    {
        SizeRole,
        ShapeRole
    };
    GrainShapeScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                     const std::vector<int32_t>& paramIds, const std::vector<std::string>& paramNames);
    float LevelAt(float position) override;
};

} // namespace Tarvel::JuceTarvelLib
