#include "rest/widgets/displays/FilterScreens.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include "rest/widgets/displays/FilledCurve.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{
constexpr double kFilterScreenPi = 3.141592653589793;
// A sample rate high enough that the models stay clear of their Nyquist frequency.
constexpr double kFilterScreenRate = 96000.0;

double ToDb(double magnitude)
{
    return 20.0 * std::log10(std::max(magnitude, 1e-6));
}

// The magnitude of a resonant two-pole low-pass (or band-pass) at w (radians per sample).
double TwoPole(double w, double cutoff, double q, bool bandPass)
{
    const double w0 = 2.0 * kFilterScreenPi * cutoff / kFilterScreenRate;
    const double alpha = std::sin(w0) / (2.0 * q);
    const double cosW0 = std::cos(w0);
    const std::complex<double> z1 = std::polar(1.0, -w), z2 = std::polar(1.0, -2.0 * w);
    std::complex<double> numerator;
    if (bandPass)
        numerator = alpha - alpha * z2;
    else
        numerator = (1.0 - cosW0) / 2.0 + (1.0 - cosW0) * z1 + (1.0 - cosW0) / 2.0 * z2;
    const std::complex<double> denominator = (1.0 + alpha) - 2.0 * cosW0 * z1 + (1.0 - alpha) * z2;
    return std::abs(numerator / denominator);
}

// A one-pole low-pass's magnitude.
double OnePole(double frequency, double cutoff)
{
    const double ratio = frequency / cutoff;
    return 1.0 / std::sqrt(1.0 + ratio * ratio);
}

// A bell of a gain (as a factor) and a width in octaves around its centre.
double Bell(double frequency, double centre, double gain, double octaves)
{
    const double distance = std::log2(frequency / centre) / std::max(octaves, 0.01);
    return 1.0 + (gain - 1.0) * std::exp(-distance * distance);
}
} // namespace

FilterResponseScreen::FilterResponseScreen(const std::string& name, Kind kind, IParameterControllerGenerator* generator,
                                           const std::vector<int32_t>& paramIds)
    : SmartComponent(name)
    , IViewControlled(generator, paramIds, this)
    , m_kind(kind)
{
    setRepaintsOnMouseActivity(false);
    ReadSettings();
}

float FilterResponseScreen::FrequencyOf(float normalized)
{
    const float position = std::clamp(normalized, 0.0f, 1.0f);
    return kMinFrequency * std::pow(kMaxFrequency / kMinFrequency, position);
}

float FilterResponseScreen::ResponseDb(Kind kind, float frequency, float cutoff, float resonance, float extra)
{
    const double f = frequency, fc = std::max(cutoff, 1.0f);
    const double r = std::clamp(resonance, 0.0f, 1.0f), e = std::clamp(extra, 0.0f, 1.0f);
    const double w = 2.0 * kFilterScreenPi * f / kFilterScreenRate;
    const double q = 0.5 + 9.5 * r * r;
    double magnitude = 1.0;
    switch (kind)
    {
    case Kind::MultiMode:
        magnitude = TwoPole(w, fc, q, false);
        break;
    case Kind::Kelva:
        // Two cascaded sections: 24 dB per octave, the resonance in the second.
        magnitude = TwoPole(w, fc, 0.707, false) * TwoPole(w, fc, 0.5 + 4.5 * r, false);
        break;
    case Kind::Trinel:
        magnitude = TwoPole(w, fc, q, false) * OnePole(f, fc);
        break;
    case Kind::Vostra:
        magnitude = TwoPole(w, fc, q, true);
        break;
    case Kind::Comb:
    {
        // Feedback comb: peaks at the multiples of the cutoff, sharper with the resonance;
        // the spread detunes the delay.
        const double delay = kFilterScreenRate / (fc * (0.5 + e));
        const double gain = 0.95 * r;
        magnitude = (1.0 - gain) / std::abs(1.0 - gain * std::polar(1.0, -w * delay));
        break;
    }
    case Kind::Phaser:
    {
        // 2 to 12 first-order all-pass stages at the cutoff, mixed with the dry signal.
        const int stages = 2 + 2 * static_cast<int>(std::lround(e * 5.0));
        const double phase = stages * 2.0 * std::atan(f / fc);
        const std::complex<double> wet = std::polar(0.5 + 0.5 * r, -phase);
        magnitude = std::abs(1.0 + wet) / (1.5 + 0.5 * r);
        break;
    }
    case Kind::Formant:
    {
        // Three formants of a vowel moving from "a" to "i" with the extra setting, moved by
        // the cutoff around 1 kHz.
        const double shift = fc / 1000.0;
        const double f1 = (800.0 - 500.0 * e) * shift, f2 = (1200.0 + 1000.0 * e) * shift, f3 = 2600.0 * shift;
        const double peak = 2.0 + 6.0 * r;
        magnitude = 0.25 * Bell(f, f1, peak, 0.3) * Bell(f, f2, peak * 0.8, 0.3) * Bell(f, f3, peak * 0.5, 0.25);
        break;
    }
    case Kind::Cluster:
    {
        // Five bells around the cutoff, the spread in octaves between them.
        const double spread = 0.25 + 1.25 * e;
        magnitude = 1.0;
        for (int k = -2; k <= 2; ++k)
            magnitude *= Bell(f, fc * std::pow(2.0, k * spread), 1.0 + 3.0 * r, 0.15);
        magnitude *= 0.5;
        break;
    }
    case Kind::LoFi:
    {
        // A low-pass whose response lands on steps of 3 dB to 12 dB as the bits go down.
        const double step = 3.0 + 9.0 * e;
        const double db = ToDb(TwoPole(w, fc, q, false));
        return static_cast<float>(std::floor(db / step + 0.5) * step);
    }
    }
    return static_cast<float>(ToDb(magnitude));
}

void FilterResponseScreen::ReadSettings()
{
    for (size_t position = 0; position < m_settings.size(); ++position)
        if (position < GetParamCount() && GetEntries()[position].controller != nullptr)
            m_settings[position] = GetEntries()[position].controller->GetNormalizedValue();
}

void FilterResponseScreen::UpdateViewFromModel(int32_t)
{
    ReadSettings();
    repaint();
}

void FilterResponseScreen::PaintDrawables(juce::Graphics& g)
{
    const int width = getWidth();
    const float h = static_cast<float>(getHeight());
    if (width <= 1 || h <= 1.0f)
        return;
    const auto yOf = [h](float db) {
        return (kMaxDb - std::clamp(db, kMinDb, kMaxDb)) / (kMaxDb - kMinDb) * (h - 1.0f);
    };
    g.setColour(zeroLineColour);
    g.drawHorizontalLine(static_cast<int>(yOf(0.0f)), 0.0f, static_cast<float>(width));
    const float cutoff = FrequencyOf(m_settings[0]);
    juce::Path line;
    for (int x = 0; x < width; ++x)
    {
        const float frequency = FrequencyOf(static_cast<float>(x) / static_cast<float>(width - 1));
        const float y = yOf(ResponseDb(m_kind, frequency, cutoff, m_settings[1], m_settings[2]));
        if (x == 0)
            line.startNewSubPath(0.0f, y);
        else
            line.lineTo(static_cast<float>(x), y);
    }
    PaintFilledCurve(g, line, width, h, lineColour);
}

} // namespace Tarvel::JuceTarvelLib
