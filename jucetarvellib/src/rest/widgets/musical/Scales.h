#pragma once

// The scale selector ("scales"): twelve note buttons (children named after the widget, "_" and
// the note name) and optional twelve weight bars, driven by a user scale (a twelve-bit set in a
// parameter of 4096 values) and optionally by a preset parameter whose values name library
// scales, its last value standing for the user's own scale. It draws nothing itself.
//
// Thread: the message thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/binding/IViewControlledWithParamList.h"
#include "core/component/SmartComponent.h"
#include "rest/widgets/musical/ScalePresets.h"

namespace Tarvel::JuceTarvelLib
{

class ButtonBase;
class SoftBar;

class Scales : public DeclarativeUI::SmartComponent,
               public DeclarativeUI::IViewControlledWithParamList,
               public DeclarativeUI::ISmartComponentListener
{
public:
    enum ParamIndex : size_t
    {
        UserScaleParam = 0,
        PresetParam = 1,
    };

    // scaleNames: the "scales-to-use" list (empty: the preset parameter's value names).
    // Errors are Tarvel::CException.
    Scales(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
           const DeclarativeUI::ParamListSpec& spec, std::vector<std::string> scaleNames);
    ~Scales() override;

    // The creator of "scales".
    static std::unique_ptr<Scales> Create(const rapidxml::xml_node<>& node, const std::string& name,
                                          DeclarativeUI::SShared& context);

    void UpdateAfterChildrenLoading() override;
    void UpdateViewFromModel(int32_t id) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    using DeclarativeUI::IViewControlled::RegisterSignalImpl;
    using DeclarativeUI::IViewControlled::RegisterSlotImpl;
    using SmartComponent::RegisterSignalImpl;
    using SmartComponent::RegisterSlotImpl;

    // Packs the user's notes into a mask and writes it (with notification).
    void WriteUserScale();

    const std::array<uint8_t, 12>& GetNoteOn() const { return m_noteOn; }
    const std::array<uint8_t, 12>& GetNoteWeight() const { return m_noteWeight; }
    const std::vector<std::string>& GetScaleNames() const { return m_scaleNames; }
    ButtonBase* GetNoteButton(size_t index) const { return m_noteButtons[index]; }
    const std::vector<SoftBar*>& GetWeightSliders() const { return m_weightSliders; }

private:
    bool HasPreset() const { return paramList[PresetParam] != -1; }
    int NoteIndexOf(const DeclarativeUI::SmartComponent* component) const;
    int SliderIndexOf(const DeclarativeUI::SmartComponent* component) const;
    uint8_t WeightOf(SoftBar& slider);
    void SetButton(size_t index, bool on);
    uint32_t Mask() const;

    std::array<ButtonBase*, 12> m_noteButtons{};
    std::vector<SoftBar*> m_weightSliders;
    std::array<uint8_t, 12> m_noteOn{};
    std::array<uint8_t, 12> m_noteWeight{};
    std::vector<ScalePreset> m_scales;
    std::vector<std::string> m_scaleNames;
    float m_customPresetValue = 1.0f;
    // Set while a model change is shown: the buttons switched then must not write back.
    bool m_applying = false;
};

} // namespace Tarvel::JuceTarvelLib
