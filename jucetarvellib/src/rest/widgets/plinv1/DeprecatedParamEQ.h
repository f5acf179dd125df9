#pragma once

// The older four-band parametric equaliser editor (low shelf, two peaks, high shelf). It shares
// the newer editor's tables, band filters and paths, but spans 40 dB each way, leaves margins for
// its own grid labels and draws and drags its pins itself instead of using point children.
//
// Thread: the message thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/binding/IViewControlled.h"
#include "core/component/SmartComponent.h"
#include "rest/widgets/eq/ParamEQ.h"

namespace Tarvel::JuceTarvelLib
{

class DeprecatedParamEQ : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    static constexpr int kBands = 4;
    static constexpr double kDbRange = 40.0;

    struct Attributes
    {
        juce::Colour colour{0x00000000u};
        int32_t pointSize = 10;
        int32_t dbLines = 2;
        int32_t freqLines = 11;
        bool drawGrid = true;
        bool drawGlow = false;
        std::string pinImage;
        int32_t minFrequency = EqMath::kMinFrequency;
        int32_t maxFrequency = EqMath::kMaxFrequency;
        // Per band, a frequency range lo..hi in Hz, used when lo >= 0 and lo < hi.
        std::array<int32_t, kBands> rangeLow{-1, -1, -1, -1};
        std::array<int32_t, kBands> rangeHigh{-1, -1, -1, -1};
    };

    struct Band
    {
        float frequency = 0.0f; // normalised
        float gain = 0.6f;
        float q = 0.5f;
        int32_t enabled = 0;
        double low = -1.0, high = -1.0;
        EqMath::Biquad filter;
        bool HasRange() const { return low >= 0.0 && low < high; }
    };

    DeprecatedParamEQ(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                      const std::vector<int32_t>& paramIds, const Attributes& attributes);
    ~DeprecatedParamEQ() override;

    // The older "param-eq" element. Errors are Tarvel::CException.
    static std::unique_ptr<DeprecatedParamEQ> Create(const XmlNode& node, const std::string& name,
                                                     DeclarativeUI::SShared& context,
                                                     DeclarativeUI::IParameterControllerGenerator* generator);
    static Attributes GetParamEQAttribute(const XmlNode& node, DeclarativeUI::SShared& context);

    // SmartComponent
    void UpdateAfterChildrenLoading() override;
    void PaintDrawables(juce::Graphics& g) override;
    void UpdateChildrenLayout() override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    // IViewControlled
    void UpdateViewFromModel(int32_t id) override;

    // The plot's margins: room for the labels with the grid, one pixel without.
    int MarginLeft() const { return m_attributes.drawGrid ? 35 : 0; }
    int MarginBottom() const { return m_attributes.drawGrid ? 14 : 0; }
    int MarginRight() const { return m_attributes.drawGrid ? m_attributes.pointSize : 1; }
    int MarginTop() const { return m_attributes.drawGrid ? m_attributes.pointSize / 2 : 1; }

    double FrequencyOfColumn(double x) const;
    int ColumnOfFrequency(double frequency) const;
    double BandFrequency(int band) const;
    double NormalisedFrequencyOfColumn(int band, double x) const;
    double ResponseDb(double frequency) const;
    float RowOfDb(double db) const;
    // Where a band's pin sits.
    juce::Point<int> PinCentre(int band) const;
    void RecomputeResponse();

    const Band& GetBand(int band) const { return m_bands[static_cast<size_t>(band)]; }
    // The band being dragged, -1 when none.
    int GetActiveBand() const { return m_activeBand; }
    const juce::Path& GetCurvePath() const { return m_curve; }
    const Attributes& GetAttributes() const { return m_attributes; }
    juce::Colour GetHalfColour() const { return m_attributes.colour.withAlpha(static_cast<uint8_t>(128)); }

private:
    int32_t ParamOf(int band, int role) const;
    float ReadParam(int32_t id, float fallback);
    void UpdateBands();
    // The parameters a gesture on a band touches: frequency, gain and a peak's Q.
    std::vector<int32_t> GestureParams(int band) const;
    void ApplyPointer(int band, juce::Point<float> position, const juce::MouseEvent& e);
    float Scale() const;
    void PaintGrid(juce::Graphics& g) const;
    void PaintPins(juce::Graphics& g);

    std::vector<int32_t> m_ids;
    Attributes m_attributes;
    std::array<Band, kBands> m_bands;
    int m_activeBand = -1;
    float m_qAtPress = 0.0f;
    juce::Path m_curve;
    juce::Path m_area;
    int m_referenceHeight = 0;
    int m_pinImageHeight = 0;
    std::vector<float> m_samples;
    std::vector<float> m_smoothed;
};

} // namespace Tarvel::JuceTarvelLib
