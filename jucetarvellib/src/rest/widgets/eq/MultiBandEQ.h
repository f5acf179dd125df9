#pragma once

// The combined magnitude response of any number of equaliser bands (peaks and shelves) on a
// logarithmic 10 Hz .. 30 kHz axis and a linear +-15 dB axis. Every band has a pin dragged for
// frequency and gain, turned with the wheel or right-dragged for Q, double-clicked back to
// 0 dB. Each band is bound to its own parameters by role name.
//
// Thread: the message thread only.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/binding/IViewControlledWithParamList.h"
#include "core/component/SmartComponent.h"
#include "math/mapping/PotardMappingHolder.h"
#include "rest/widgets/axes/LogAxis.h"
#include "rest/widgets/points/DraggablePoint.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SShared;
}

// One band of the display: its parameters by role and its response at the display's columns.
class Band : public DeclarativeUI::IViewControlled
{
public:
    class Owner
    {
    public:
        virtual ~Owner() = default;
        virtual void OnBandChanged(Band* band, int index) = 0;
    };
    enum Type : int32_t
    {
        LowShelf = 0,
        HighShelf = 1,
        Peak = 2,
    };
    enum Role : size_t
    {
        FreqRole,
        GainRole,
        QRole,
        ActiveRole,
        FreqControlRole,
    };

    Band(int32_t type, Owner* owner, int index, DeclarativeUI::IParameterControllerGenerator* generator,
         const std::vector<int32_t>& paramIds, const std::vector<std::string>& names, bool defaultFreqMapping,
         bool defaultGainMapping, bool defaultQMapping);

    void UpdateViewFromModel(int32_t id) override;
    void SetFreqAndGain(float frequency, float gain);
    void ChangeQ(float step);
    void SetSamples(const std::vector<float>& frequencies);
    void Recompute();
    // The magnitude of one band at frequency f.
    float MagnitudeAt(float f) const;

    int32_t type;
    float frequency = 1000.0f;
    float gain = 0.0f;
    float q = 0.7f;
    bool active = true;
    std::vector<float> magnitudes;

private:
    Owner* m_owner;
    int m_index;
    std::array<int32_t, 5> m_roles{-1, -1, -1, -1, -1};
    Tarvel::MappingTools::PotardMappingHolder m_frequencyMapping;
    Tarvel::MappingTools::PotardMappingHolder m_gainMapping;
    Tarvel::MappingTools::PotardMappingHolder m_qMapping;
    std::vector<float> m_samples;
};

class MultiBandEQ : public DeclarativeUI::SmartComponent,
                    public DeclarativeUI::IViewControlledWithParamList,
                    public DraggablePoint::Owner,
                    public Band::Owner
{
public:
    MultiBandEQ(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                const std::vector<int32_t>& paramIds);
    ~MultiBandEQ() override;

    // The "multibandeq" element with its "band" children. Errors are Tarvel::CException.
    static std::unique_ptr<MultiBandEQ> Create(const XmlNode& node, const std::string& name,
                                               DeclarativeUI::SShared& context,
                                               DeclarativeUI::IParameterControllerGenerator* generator);
    void BuildBands(const XmlNode& node, DeclarativeUI::SShared& context);

    void PaintDrawables(juce::Graphics& g) override;
    void UpdateChildrenLayout() override;
    void UpdateViewFromModel(int32_t id) override;
    void OnPointDragged(DraggablePoint* point, int index, juce::Point<int> centre, const juce::MouseEvent& e) override;
    void OnPointMouseDown(DraggablePoint* point, int index, juce::Point<int> centre,
                          const juce::MouseEvent& e) override;
    void OnPointDoubleClicked(DraggablePoint* point, int index, const juce::MouseEvent& e) override;
    void OnPointMouseWheel(DraggablePoint* point, int index, const juce::MouseEvent& e,
                           const juce::MouseWheelDetails& wheel) override;
    void OnBandChanged(Band* band, int index) override;

    void UpdateSelection();
    void SetPointsColourText(const std::string& text);
    void SetAlphaColourText(const std::string& text);

    size_t GetBandCount() const { return m_bands.size(); }
    Band& GetBand(size_t k) { return *m_bands[k]; }
    DraggablePoint& GetPin(size_t k) { return *m_pins[k]; }
    const std::vector<float>& GetRows() const { return m_rows; }
    const std::vector<float>& GetFrequencies() const { return m_frequencies; }
    const std::vector<int>& GetDecadeLines() const { return m_decades; }
    const std::vector<int>& GetInBetweenLines() const { return m_inBetween; }

    juce::Colour gridColour{0xFF000000u};
    juce::Colour alphaColour{0x00FFFFFFu};
    float lineThickness = 2.0f;
    float fillAlphaAmount = 0.4f;

private:
    void RecomputeTotal();
    void PlacePin(size_t k);
    int32_t EditedBandId() const { return paramList.empty() ? -1 : paramList[0]; }

    std::vector<std::unique_ptr<Band>> m_bands;
    std::vector<DraggablePoint*> m_pins;
    std::vector<float> m_frequencies;
    std::vector<float> m_rows;
    std::vector<int> m_decades;
    std::vector<int> m_inBetween;
    LogAxis m_axis;
    float m_lastMouseY = 0.0f;
};

} // namespace Tarvel::JuceTarvelLib
