#pragma once

// The small screens of a synthesizer's sections, each a picture of what its parameters do, drawn
// again whenever one of them changes: the response of a filter over the frequencies, one cycle
// of an LFO, the envelope of a grain, the delay that a dispersion gives each frequency; and an
// oscilloscope that traces parameter values as they come. A screen takes the normalized values
// of its parameter list in order; one missing from the description counts as its middle.
//
// The screens paint their background colour and their curve in the foreground colour.
//
// Thread: the message thread only.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "binding/IViewControlled.h"
#include "component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

class ParameterCurveScreen : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    ParameterCurveScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                         const std::vector<int32_t>& paramIds);

    // The curve's height, 0 (bottom) to 1 (top), at x in [0, 1] for these parameter values.
    virtual float CurveAt(float x, const std::vector<float>& values) const = 0;
    // The value of the parameter at that index of the list, its middle when there is none.
    static float ValueAt(const std::vector<float>& values, size_t index);

    // The curve across the screen's width, one point per pixel column.
    juce::Path CurvePath() const;
    const std::vector<float>& Values() const { return m_values; }

    void PaintDrawables(juce::Graphics& g) override;
    void UpdateViewFromModel(int32_t id) override;

    float lineThickness = 2.0f;

private:
    std::vector<float> m_values;
};

// A filter's magnitude response on a log-like frequency axis: the parameters are the cutoff
// (or centre), the resonance and, for the filters that have one, a third shape control.
class FilterScreen : public ParameterCurveScreen
{
public:
    enum class Kind
    {
        Cluster,   // a cluster of resonant peaks around the centre
        Comb,      // evenly spaced peaks, the resonance their height
        Formant,   // three vowel formants moved by the centre
        Kelva,     // a four-pole ladder low-pass
        LoFi,      // a low-pass whose response steps like a reduced sample rate
        MultiMode, // a biquad whose third parameter morphs low-pass, band-pass and high-pass
        Phaser,    // notches spread above the centre
        Trinel,    // a band-pass of three poles
        Vostra     // a state-variable low-pass with a drive that lifts the resonance
    };

    FilterScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                 const std::vector<int32_t>& paramIds, Kind kind);

    float CurveAt(float x, const std::vector<float>& values) const override;
    Kind GetKind() const { return m_kind; }

private:
    Kind m_kind;
};

class ClusterFilterScreen : public FilterScreen
{
public:
    ClusterFilterScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                        const std::vector<int32_t>& paramIds)
        : FilterScreen(name, generator, paramIds, Kind::Cluster)
    {
    }
};
class CombFilterScreen : public FilterScreen
{
public:
    CombFilterScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                     const std::vector<int32_t>& paramIds)
        : FilterScreen(name, generator, paramIds, Kind::Comb)
    {
    }
};
class FormantFilterScreen : public FilterScreen
{
public:
    FormantFilterScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                        const std::vector<int32_t>& paramIds)
        : FilterScreen(name, generator, paramIds, Kind::Formant)
    {
    }
};
class KelvaFilterScreen : public FilterScreen
{
public:
    KelvaFilterScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                      const std::vector<int32_t>& paramIds)
        : FilterScreen(name, generator, paramIds, Kind::Kelva)
    {
    }
};
class LoFiFilterScreen : public FilterScreen
{
public:
    LoFiFilterScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                     const std::vector<int32_t>& paramIds)
        : FilterScreen(name, generator, paramIds, Kind::LoFi)
    {
    }
};
class MultiModeBiquadScreen : public FilterScreen
{
public:
    MultiModeBiquadScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                          const std::vector<int32_t>& paramIds)
        : FilterScreen(name, generator, paramIds, Kind::MultiMode)
    {
    }
};
class PhaserFilterScreen : public FilterScreen
{
public:
    PhaserFilterScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                       const std::vector<int32_t>& paramIds)
        : FilterScreen(name, generator, paramIds, Kind::Phaser)
    {
    }
};
class TrinelFilterScreen : public FilterScreen
{
public:
    TrinelFilterScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                       const std::vector<int32_t>& paramIds)
        : FilterScreen(name, generator, paramIds, Kind::Trinel)
    {
    }
};
class VostraFilterScreen : public FilterScreen
{
public:
    VostraFilterScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                       const std::vector<int32_t>& paramIds)
        : FilterScreen(name, generator, paramIds, Kind::Vostra)
    {
    }
};

// One cycle of an LFO: the parameters are its shape (a discrete choice of sine, triangle, saw,
// square and random, in that order) and its depth, which scales the cycle about the middle.
class LfoShapeScreen : public ParameterCurveScreen
{
public:
    LfoShapeScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                   const std::vector<int32_t>& paramIds, std::vector<std::string> paramNames);

    float CurveAt(float x, const std::vector<float>& values) const override;
    const std::vector<std::string>& GetParamNames() const { return m_paramNames; }

private:
    std::vector<std::string> m_paramNames;
};

// A grain's envelope: the parameters are its shape (from a narrow bell to a flat window) and its
// size, the part of the screen's width the grain lasts.
class GrainShapeScreen : public ParameterCurveScreen
{
public:
    using ParameterCurveScreen::ParameterCurveScreen;
    float CurveAt(float x, const std::vector<float>& values) const override;
};

// The group delay a dispersion gives each frequency: the parameters are its amount and the
// frequency about which the delay is centred.
class DispersionPanel : public ParameterCurveScreen
{
public:
    using ParameterCurveScreen::ParameterCurveScreen;
    float CurveAt(float x, const std::vector<float>& values) const override;
};

// A trace per parameter of the values taken on its timer, the newest at the right; the zoom
// stretches the trace about the middle. Output parameters (a meter's level) are its use.
class Oscilloscope : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled, private juce::Timer
{
public:
    Oscilloscope(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                 const std::vector<int32_t>& paramIds);
    ~Oscilloscope() override;

    // Takes one value of each parameter into its trace.
    void Sample();
    const std::deque<float>& Trace(size_t index) const { return m_traces.at(index); }

    void PaintDrawables(juce::Graphics& g) override;
    void UpdateViewFromModel(int32_t id) override;

    float zoom = 1.0f;

private:
    void timerCallback() override;

    std::vector<std::deque<float>> m_traces;
};

} // namespace Tarvel::JuceTarvelLib
