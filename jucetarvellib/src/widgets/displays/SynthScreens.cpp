#include "widgets/displays/SynthScreens.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "graphics/TDrawable.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{

constexpr float kSynthScreensPi = 3.14159265f;
// The screens' frequency axis: 20 Hz to 20 kHz, three decades.
constexpr float kSynthScreensDecades = 3.0f;

// The magnitude, in a 0..1 screen height, of a gain in dB between -36 and +18.
float SynthScreensHeightOfDb(float db)
{
    return std::clamp((db + 36.0f) / 54.0f, 0.0f, 1.0f);
}

// A resonant two-pole low-pass's gain in dB at the ratio r of frequency to cutoff, with q from
// 0.5 (no peak) up.
float SynthScreensLowPassDb(float r, float q, int poles)
{
    const float r2 = r * r;
    const float magnitude2 = 1.0f / ((1.0f - r2) * (1.0f - r2) + r2 / (q * q));
    return 10.0f * std::log10(std::max(magnitude2, 1e-9f)) * static_cast<float>(poles) / 2.0f;
}

// A peak of gain g dB at ratio 1 with the width w in octaves.
float SynthScreensPeakDb(float r, float g, float w)
{
    const float octaves = std::log2(std::max(r, 1e-6f)) / std::max(w, 0.05f);
    return g * std::exp(-octaves * octaves);
}

} // namespace

ParameterCurveScreen::ParameterCurveScreen(const std::string& name, IParameterControllerGenerator* generator,
                                           const std::vector<int32_t>& paramIds)
    : SmartComponent(name)
    , IViewControlled(generator, paramIds, this)
{
    setRepaintsOnMouseActivity(false);
    UpdateViewFromModel(-1);
}

float ParameterCurveScreen::ValueAt(const std::vector<float>& values, size_t index)
{
    return index < values.size() ? std::clamp(values[index], 0.0f, 1.0f) : 0.5f;
}

void ParameterCurveScreen::UpdateViewFromModel(int32_t)
{
    m_values.clear();
    for (size_t i = 0; i < GetParamCount(); ++i)
    {
        const int32_t id = GetParamIdFromIdx(i);
        m_values.push_back(id != -1 ? GetParameterController(id).GetNormalizedValue() : 0.5f);
    }
    repaint();
}

juce::Path ParameterCurveScreen::CurvePath() const
{
    juce::Path path;
    const int width = getWidth();
    const float h = static_cast<float>(getHeight());
    if (width <= 1 || h <= 0.0f)
        return path;
    const float margin = lineThickness;
    for (int i = 0; i < width; ++i)
    {
        const float x = static_cast<float>(i) / static_cast<float>(width - 1);
        const float y = margin + (1.0f - std::clamp(CurveAt(x, m_values), 0.0f, 1.0f)) * (h - 2.0f * margin);
        if (i == 0)
            path.startNewSubPath(static_cast<float>(i), y);
        else
            path.lineTo(static_cast<float>(i), y);
    }
    return path;
}

void ParameterCurveScreen::PaintDrawables(juce::Graphics& g)
{
    TDrawable& drawable = GetCurrentDrawable();
    g.setColour(drawable.GetBackground().GetColour());
    g.fillRect(getLocalBounds());
    const juce::Path curve = CurvePath();
    if (curve.isEmpty())
        return;
    g.setColour(drawable.GetForeground().GetColour());
    g.strokePath(curve, juce::PathStrokeType(lineThickness));
}

FilterScreen::FilterScreen(const std::string& name, IParameterControllerGenerator* generator,
                           const std::vector<int32_t>& paramIds, Kind kind)
    : ParameterCurveScreen(name, generator, paramIds)
    , m_kind(kind)
{
}

float FilterScreen::CurveAt(float x, const std::vector<float>& values) const
{
    // x and the cutoff on the same three-decade axis; r is the frequency over the cutoff.
    const float cutoff = ValueAt(values, 0), resonance = ValueAt(values, 1), shape = ValueAt(values, 2);
    const float r = std::pow(10.0f, (x - cutoff) * kSynthScreensDecades);
    const float q = 0.5f + 9.5f * resonance * resonance;
    float db = 0.0f;
    switch (m_kind)
    {
    case Kind::Kelva:
        db = SynthScreensLowPassDb(r, q, 4);
        break;
    case Kind::Vostra:
        db = SynthScreensLowPassDb(r, q * (1.0f + 2.0f * shape), 2);
        break;
    case Kind::LoFi:
    {
        // The response in steps of a sixth of a decade, as a reduced rate quantizes it.
        const float stepped = std::floor(x * 18.0f) / 18.0f;
        db = SynthScreensLowPassDb(std::pow(10.0f, (stepped - cutoff) * kSynthScreensDecades), q, 2);
        break;
    }
    case Kind::MultiMode:
    {
        const float low = SynthScreensLowPassDb(r, q, 2);
        const float high = SynthScreensLowPassDb(1.0f / std::max(r, 1e-6f), q, 2);
        const float band = std::min(low, high) + 6.0f;
        db = shape < 0.5f ? low + (band - low) * shape * 2.0f : band + (high - band) * (shape - 0.5f) * 2.0f;
        break;
    }
    case Kind::Trinel:
        db = std::min(SynthScreensLowPassDb(r, q, 3), SynthScreensLowPassDb(1.0f / std::max(r, 1e-6f), q, 3));
        break;
    case Kind::Comb:
    {
        // Peaks at the multiples of the cutoff, linear in frequency.
        const float peak = std::cos(2.0f * kSynthScreensPi * r);
        db = (peak > 0.0f ? peak : 0.0f) * 18.0f * resonance - 12.0f * (1.0f - resonance);
        break;
    }
    case Kind::Formant:
        for (const float f : {1.0f, 2.3f, 3.9f})
            db = std::max(db, SynthScreensPeakDb(r / f, 18.0f * (0.4f + 0.6f * resonance), 0.25f));
        db -= 18.0f;
        break;
    case Kind::Cluster:
        for (const float f : {0.7f, 1.0f, 1.4f, 2.0f})
            db = std::max(db, SynthScreensPeakDb(r / f, 18.0f * resonance + 4.0f, 0.12f + 0.3f * shape));
        db -= 12.0f;
        break;
    case Kind::Phaser:
        db = 0.0f;
        for (const float f : {1.0f, 1.8f, 3.2f, 5.6f})
            db = std::min(db, -SynthScreensPeakDb(r / f, 30.0f * (0.3f + 0.7f * resonance), 0.08f));
        break;
    }
    return SynthScreensHeightOfDb(db);
}

LfoShapeScreen::LfoShapeScreen(const std::string& name, IParameterControllerGenerator* generator,
                               const std::vector<int32_t>& paramIds, std::vector<std::string> paramNames)
    : ParameterCurveScreen(name, generator, paramIds)
    , m_paramNames(std::move(paramNames))
{
}

float LfoShapeScreen::CurveAt(float x, const std::vector<float>& values) const
{
    const int shape = static_cast<int>(std::lround(ValueAt(values, 0) * 4.0f));
    const float depth = values.size() > 1 ? ValueAt(values, 1) : 1.0f;
    float v = 0.0f; // -1..1
    switch (shape)
    {
    case 0:
        v = std::sin(2.0f * kSynthScreensPi * x);
        break;
    case 1:
        v = x < 0.25f ? 4.0f * x : (x < 0.75f ? 2.0f - 4.0f * x : 4.0f * x - 4.0f);
        break;
    case 2:
        v = 1.0f - 2.0f * x;
        break;
    case 3:
        v = x < 0.5f ? 1.0f : -1.0f;
        break;
    default:
    {
        // Eight held random steps, the same on every drawing.
        const uint32_t step = static_cast<uint32_t>(std::min(x, 0.999f) * 8.0f);
        const uint32_t hash = (step + 1u) * 2654435761u;
        v = static_cast<float>(hash >> 8 & 0xFFFF) / 32767.5f - 1.0f;
        break;
    }
    }
    return 0.5f + 0.45f * depth * v;
}

float GrainShapeScreen::CurveAt(float x, const std::vector<float>& values) const
{
    const float shape = ValueAt(values, 0), size = 0.1f + 0.9f * ValueAt(values, 1);
    const float start = 0.5f - size / 2.0f;
    const float t = (x - start) / size;
    if (t <= 0.0f || t >= 1.0f)
        return 0.0f;
    // From a Hann bell (shape 0) to a window with short fades (shape 1).
    const float fade = 0.5f - 0.45f * shape;
    const float rise = std::min(t, 1.0f - t) / fade;
    return rise >= 1.0f ? 0.9f : 0.9f * (0.5f - 0.5f * std::cos(kSynthScreensPi * rise));
}

float DispersionPanel::CurveAt(float x, const std::vector<float>& values) const
{
    const float amount = ValueAt(values, 0), centre = ValueAt(values, 1);
    const float d = (x - centre) * 6.0f;
    return 0.1f + 0.8f * amount / (1.0f + d * d);
}

Oscilloscope::Oscilloscope(const std::string& name, IParameterControllerGenerator* generator,
                           const std::vector<int32_t>& paramIds)
    : SmartComponent(name)
    , IViewControlled(generator, paramIds, this)
    , m_traces(paramIds.size())
{
    setRepaintsOnMouseActivity(false);
    startTimerHz(30);
}

Oscilloscope::~Oscilloscope()
{
    stopTimer();
}

void Oscilloscope::Sample()
{
    const size_t keep = static_cast<size_t>(std::max(getWidth(), 1));
    for (size_t i = 0; i < m_traces.size(); ++i)
    {
        const int32_t id = GetParamIdFromIdx(i);
        m_traces[i].push_back(id != -1 ? GetParameterController(id).GetNormalizedValue() : 0.0f);
        while (m_traces[i].size() > keep)
            m_traces[i].pop_front();
    }
}

void Oscilloscope::timerCallback()
{
    Sample();
    repaint();
}

void Oscilloscope::UpdateViewFromModel(int32_t) {}

void Oscilloscope::PaintDrawables(juce::Graphics& g)
{
    TDrawable& drawable = GetCurrentDrawable();
    g.setColour(drawable.GetBackground().GetColour());
    g.fillRect(getLocalBounds());
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    g.setColour(drawable.GetForeground().GetColour());
    for (const std::deque<float>& trace : m_traces)
    {
        if (trace.size() < 2)
            continue;
        juce::Path path;
        const float x0 = w - static_cast<float>(trace.size());
        for (size_t k = 0; k < trace.size(); ++k)
        {
            const float v = std::clamp(0.5f + (trace[k] - 0.5f) * zoom, 0.0f, 1.0f);
            const float px = x0 + static_cast<float>(k), py = 1.0f + (1.0f - v) * (h - 2.0f);
            if (k == 0)
                path.startNewSubPath(px, py);
            else
                path.lineTo(px, py);
        }
        g.strokePath(path, juce::PathStrokeType(1.5f));
    }
}

} // namespace Tarvel::JuceTarvelLib
