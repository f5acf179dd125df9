#pragma once

// The five-band parametric equaliser editor: the magnitude response of a low shelf, three
// peaks and a high shelf computed from the bound parameters (it never processes audio), with a
// pin per band dragged for frequency and gain, and right-dragged for a peak's Q. The response
// is evaluated once per pixel column when a parameter or the layout changes; painting reuses
// the stored paths.
//
// Thread: the message thread only.

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/binding/IViewControlled.h"
#include "core/component/SmartComponent.h"
#include "rest/widgets/points/DraggablePoint.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SShared;
struct ParametersAttributes;
} // namespace DeclarativeUI

// The arithmetic the equaliser editors share: their frequency axis, the tables that turn
// normalised values into hertz, amplitudes and Q, and the band filters.
namespace EqMath
{
inline constexpr int kMinFrequency = 12;
inline constexpr int kMaxFrequency = 20000;
// The integer quotient of the two: every mapping of the axis uses it.
inline constexpr int kFrequencyRatio = kMaxFrequency / kMinFrequency;
inline constexpr double kSampleRate = 44100.0;

enum BandType : int32_t
{
    LowShelf,
    Peak,
    HighShelf,
};

struct Biquad
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double MagnitudeAt(double frequency) const;
};

// Table look-ups of a normalised value, interpolated between neighbours.
double TableFrequency(double normalised);
// The same on an axis from fmin to fmax: only the table entries above fmin and up to fmax
// are used, and a value of 1 or more is fmax.
double TableFrequency(double normalised, int fmin, int fmax);
// Back from hertz to the normalised value of the table between fmin and fmax.
double NormalisedTableFrequency(double frequency, int fmin, int fmax);
// A band's own range lo..hi stretches the table's 20 Hz..20 kHz over it, and back.
double IntoRange(double frequency, double low, double high);
double OutOfRange(double frequency, double low, double high);
// Peaks' Q is scaled by 2^(1 - log10(fmax div fmin) / log10(1000)), with integer quotients.
double QScale(int fmin, int fmax);
double TableGain(double normalised); // linear amplitude: 0.5 is 1
double TableQ(double normalised);
// The DAFX shelving and peak designs; a cut is the exact inverse of the boost.
Biquad Design(BandType type, double frequency, double gainDb, double q);
// "12", "142.2", "1.6K", "20K".
std::string LabelText(double value);
// The level in dB of the bands that are on (an "enabled" above 0), at a frequency.
template <class Bands>
double ResponseDb(const Bands& bands, double frequency)
{
    double total = 1.0;
    for (const auto& band : bands)
        if (band.enabled > 0)
            total *= band.filter.MagnitudeAt(frequency);
    return 20.0 * std::log10(total);
}
// The row of a level on a plot of range dB each way between the top and the bottom margin
// (height h), clamped to the plot; a plot with no height keeps its top row.
float RowOfDb(double db, double range, double h, double top, double bottom);
// The normalised value of a bound parameter; the fallback for an entry without one.
float ReadOr(DeclarativeUI::IViewControlled& view, int32_t id, float fallback);
// The ids the editors bind: the "multiple_params" list, else the single "param".
std::vector<int32_t> ListedParamIds(const DeclarativeUI::ParametersAttributes& parameters);
// The curve through a row per column from left + 1 on, smoothed by a centred moving average
// of up to five samples, and the area between it and the row baseY across the width.
void BuildResponsePaths(const std::vector<float>& samples, std::vector<float>& smoothed, float left, float startY,
                        float width, float baseY, juce::Path& curve, juce::Path& area);
} // namespace EqMath

class ParamEQ : public DeclarativeUI::SmartComponent,
                public DeclarativeUI::IViewControlled,
                public DraggablePoint::Owner
{
public:
    static constexpr int kBands = 5;
    static constexpr int kMarginLeft = 0, kMarginBottom = 0, kMarginRight = 1, kMarginTop = 1;

    struct Attributes
    {
        juce::Colour colour{0x00000000u};
        int32_t pointSize = 10;
        int32_t dbLines = 2;
        int32_t freqLines = 1;
        bool drawGrid = true;
        bool drawGlow = false;
        std::string pinImage;
        bool invertedQ = false;
    };

    struct Band
    {
        float frequency = 0.0f; // normalised
        float gain = 0.5f;
        float q = 0.5f;
        int32_t enabled = 0;
        float low = -1.0f, high = -1.0f; // a range in Hz when low >= 0 and low < high
        EqMath::Biquad filter;
        DraggablePoint* point = nullptr;
        bool HasRange() const { return low >= 0.0f && low < high; }
    };

    ParamEQ(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
            const std::vector<int32_t>& paramIds, const Attributes& attributes);
    ~ParamEQ() override;

    // The "param-eq" element. Errors are Tarvel::CException, and std::runtime_error for a
    // grid of no frequency interval.
    static std::unique_ptr<ParamEQ> Create(const XmlNode& node, const std::string& name,
                                           DeclarativeUI::SShared& context,
                                           DeclarativeUI::IParameterControllerGenerator* generator);
    static Attributes GetParamEQAttribute(const XmlNode& node, DeclarativeUI::SShared& context);

    virtual void SelectBand(int band);

    // SmartComponent
    void UpdateAfterChildrenLoading() override;
    void PaintDrawables(juce::Graphics& g) override;
    void UpdateChildrenLayout() override;
    // IViewControlled
    void UpdateViewFromModel(int32_t id) override;
    // DraggablePoint::Owner
    void OnPointDragged(DraggablePoint* point, int index, juce::Point<int> centre, const juce::MouseEvent& e) override;
    void OnPointMouseDown(DraggablePoint* point, int index, juce::Point<int> centre,
                          const juce::MouseEvent& e) override;
    void OnPointDoubleClicked(DraggablePoint* point, int index, const juce::MouseEvent& e) override;

    // The axis: the column of a frequency and the frequency of a column.
    double FrequencyOfColumn(double x) const;
    int ColumnOfFrequency(double frequency) const;
    // A band's normalised frequency in Hz, and a column back to its normalised frequency.
    double BandFrequency(int band) const;
    double NormalisedFrequencyOfColumn(int band, double x) const;
    // The response in dB at a frequency, over the enabled bands.
    double ResponseDb(double frequency) const;
    // The row of a level in dB, clamped to the plot.
    float RowOfDb(double db) const;
    // Recomputes the band filters and both paths.
    void RecomputeResponse();

    const Band& GetBand(int band) const { return m_bands[static_cast<size_t>(band)]; }
    int GetSelectedBand() const { return m_selectedBand; }
    int32_t GetSelectedBandParamId() const { return m_selectedBandId; }
    const juce::Path& GetCurvePath() const { return m_curve; }
    const juce::Path& GetAreaPath() const { return m_area; }
    const Attributes& GetAttributes() const { return m_attributes; }
    juce::Colour GetGridColour() const { return m_attributes.colour.withAlpha(static_cast<uint8_t>(51)); }

private:
    // The parameter of a band's role (frequency 0, gain 1, Q 2 for peaks, on last); -1 when
    // the list has none.
    int32_t ParamOf(int band, int role) const;
    float ReadParam(int32_t id, float fallback);
    void UpdateBand(int band);
    void PaintFrequencyGrid(juce::Graphics& g, float s) const;
    void PaintDbGrid(juce::Graphics& g, float s) const;

    std::vector<int32_t> m_ids;
    Attributes m_attributes;
    std::array<Band, kBands> m_bands;
    int32_t m_selectedBandId = -1;
    int m_selectedBand = 0;
    float m_qAtPress = 0.0f;
    juce::Path m_curve;
    juce::Path m_area;
    int m_referenceHeight = 0;
    std::vector<float> m_samples;
    std::vector<float> m_smoothed;
};

} // namespace Tarvel::JuceTarvelLib
