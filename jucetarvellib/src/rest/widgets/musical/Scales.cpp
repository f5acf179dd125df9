/*
 * Links twelve note buttons and optional weight bars to a user scale parameter and an optional
 * preset parameter. Model changes arrive in UpdateViewFromModel, which refreshes m_noteOn and
 * switches the buttons and bars; clicks and drags go the other way, through m_noteOn and Mask into
 * the user scale parameter. m_applying separates the two directions, so that showing a value is
 * not taken for an edit. The constructor resolves the scale names, and UpdateAfterChildrenLoading
 * has to run once the children exist, before there is a button to switch.
 */
#include "rest/widgets/musical/Scales.h"

#include <algorithm>
#include <cmath>

#include "CException.h"
#include "core/binding/IParameterController.h"
#include "core/binding/ParametersAttributes.h"
#include "language/description/SShared.h"
#include "core/widgets/buttons/ButtonBase.h"
#include "core/widgets/sliders/views/SliderWidgetHelpers.h"
#include "core/widgets/sliders/views/SoftBar.h"

namespace Tarvel::JuceTarvelLib
{

namespace
{
constexpr int32_t kUserScaleValues = 4096;
constexpr int32_t kWeightValues = 6;
// The largest mask, 4095, maps to 1.0. Notes C, E and G give mask 145, written as 145 / 4095,
// about 0.035.
constexpr float kMaskToValue = 1.0f / 4095.0f;
} // namespace

std::unique_ptr<Scales> Scales::Create(const rapidxml::xml_node<>& node, const std::string& name,
                                       DeclarativeUI::SShared& context)
{
    const DeclarativeUI::ParamListSpec spec(DeclarativeUI::GetParametersAttributes(node, name, context, "param"));
    return std::make_unique<Scales>(name, context.parameterControllerGenerator, spec,
                                    context.GetStringListAttribute("scales-to-use", &node, nullptr, ","));
}

Scales::Scales(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
               const DeclarativeUI::ParamListSpec& spec, std::vector<std::string> scaleNames)
    : SmartComponent(name)
    , IViewControlledWithParamList(generator, this, CopyScalesParamListSpec(spec))
    , ISmartComponentListener(name)
{
    CheckParam(UserScaleParam);
    // One value per twelve-bit mask makes the value index and the mask the same number, which
    // UpdateViewFromModel relies on.
    if (GetParameterController(paramList[UserScaleParam]).GetNumValues() != kUserScaleValues)
        THROW_TARVEL_EXCEPTION("[Scales] : ScaleData parameter has not a valid size.");
    m_noteOn.fill(1);
    m_noteWeight.fill(0);
    if (!HasPreset())
        return;
    m_scaleNames = std::move(scaleNames);
    // Without a given list the preset parameter's own value names are used. "Custom" is left out
    // because it names no library scale and the lookup below would throw on it.
    if (m_scaleNames.empty())
        for (const std::string& value : GetParameterController(paramList[PresetParam]).GetValueNames())
            if (value != "Custom")
                m_scaleNames.push_back(value);
    // m_scales is later indexed by the preset parameter's value index, so the names must come in
    // the order of that parameter's values.
    for (const std::string& scale : m_scaleNames)
    {
        const Tarvel::JuceTarvelLib::ScalePreset* preset = FindScalePreset(scale);
        if (preset == nullptr)
            THROW_TARVEL_EXCEPTION("[Scales] : Scale " + scale + " does not exist");
        m_scales.push_back(*preset);
    }
}

Scales::~Scales()
{
    // Slots are null before loading, and again after onSmartComponentDeleted has emptied them.
    for (ButtonBase* button : m_noteButtons)
        if (button != nullptr)
            DeclarativeUI::RemoveListener(button, this);
    for (SoftBar* slider : m_weightSliders)
        DeclarativeUI::RemoveListener(slider, this);
}

void Scales::UpdateAfterChildrenLoading()
{
    const std::string prefix = getName().toStdString() + "_";
    for (size_t i = 0; i < 12; ++i)
    {
        // For a widget named "scale" the second button is "scale_C#".
        const std::string childName = prefix + NoteNames()[i];
        auto* button = dynamic_cast<ButtonBase*>(GetChild(childName, true));
        if (button == nullptr)
            THROW_TARVEL_EXCEPTION("[Scales] : component " + childName + " is not a button.");
        m_noteButtons[i] = button;
        DeclarativeUI::AddListener(button, this);
    }
    std::vector<SoftBar*> sliders;
    CollectSoftBars(*this, sliders);
    if (!sliders.empty())
    {
        // Bars are all or nothing, and are matched by position instead of by name: the bar at
        // position j carries the weight of semitone j.
        if (sliders.size() != 12)
            THROW_TARVEL_EXCEPTION("[Scales] : if using weights, 12 weight sliders must be defined");
        for (SoftBar* slider : sliders)
        {
            IParameterController& controller = slider->GetParameterController(slider->CurrentParamId());
            if (!controller.IsDiscrete() || controller.GetNumValues() != kWeightValues)
                THROW_TARVEL_EXCEPTION("[Scales] : weights sliders must use a discrete parameter with " +
                                       std::to_string(kWeightValues) + " values");
        }
        // Listening starts only after each bar has passed the check, so a throw above leaves no
        // bar registered and m_weightSliders empty.
        for (SoftBar* slider : sliders)
            DeclarativeUI::AddListener(slider, this);
        m_weightSliders = std::move(sliders);
    }
    // Replaces the all-on starting notes with the parameter's current mask.
    UpdateViewFromModel(paramList[UserScaleParam]);
}

uint32_t Scales::Mask() const
{
    uint32_t mask = 0;
    for (size_t i = 0; i < 12; ++i)
        if (m_noteOn[i] != 0)
            mask |= 1u << i;
    return mask;
}

void Scales::WriteUserScale()
{
    SetParamValue(paramList[UserScaleParam], static_cast<float>(Mask()) * kMaskToValue, true);
}

void Scales::SetButton(size_t index, bool on)
{
    // Buttons forgotten after a deletion are skipped.
    if (ButtonBase* button = m_noteButtons[index])
        button->SetToggleState(on);
}

uint8_t Scales::WeightOf(SoftBar& slider)
{
    // Gives a zero-based weight, one less than the 1 to 6 of the presets: 0.4 gives 2.4 and so 2,
    // while 1.0 gives 6 and is clamped to 5.
    const float x = slider.GetSliderValue(slider.GetActiveParamId());
    return static_cast<uint8_t>(std::clamp(static_cast<int>(std::trunc(x * 6.0f)), 0, 5));
}

int Scales::NoteIndexOf(const DeclarativeUI::SmartComponent* component) const
{
    // Emptied button slots are null too, so without this test a null component would match the
    // first of them.
    if (component == nullptr)
        return -1;
    for (size_t i = 0; i < 12; ++i)
        if (m_noteButtons[i] == component)
            return static_cast<int>(i);
    return -1;
}

int Scales::SliderIndexOf(const DeclarativeUI::SmartComponent* component) const
{
    for (size_t j = 0; j < m_weightSliders.size(); ++j)
        if (m_weightSliders[j] == component)
            return static_cast<int>(j);
    return -1;
}

void Scales::UpdateViewFromModel(int32_t id)
{
    // -1 is the id of an unbound parameter, as HasPreset tests.
    if (id == -1)
        return;
    // The old value is put back at the end instead of false, so a nested call does not lower the
    // flag while the outer one is still switching buttons.
    const bool wasApplying = m_applying;
    m_applying = true;
    if (id == paramList[UserScaleParam])
    {
        const auto mask = static_cast<uint32_t>(GetParameterController(id).GetValueIndex());
        // C always belongs to the scale.
        m_noteOn[0] = 1;
        SetButton(0, true);
        for (size_t i = 1; i < 12; ++i)
            m_noteOn[i] = (mask >> i) & 1u;
        // With three library scales, preset indexes 0 to 2 show the library and 3 shows the user's
        // scale. While a library scale is shown, the new mask is only stored in m_noteOn and the
        // buttons, apart from C, stay as they are.
        const bool libraryShown =
            HasPreset() &&
            static_cast<size_t>(GetParameterController(paramList[PresetParam]).GetValueIndex()) < m_scales.size();
        if (!libraryShown)
            for (size_t i = 1; i < 12; ++i)
                SetButton(i, m_noteOn[i] != 0);
    }
    else if (HasPreset() && id == paramList[PresetParam])
    {
        const auto preset = static_cast<size_t>(GetParameterController(id).GetValueIndex());
        if (preset < m_scales.size())
        {
            const Tarvel::JuceTarvelLib::ScalePreset& scale = m_scales[preset];
            for (size_t i = 0; i < 12; ++i)
                SetButton(i, ((scale.notes >> i) & 1u) != 0);
            // Weights 1 to 6 become 0 to 1 in steps of 0.2, so weight 4 sets 0.6.
            for (size_t j = 0; j < m_weightSliders.size() && j < 12; ++j)
                m_weightSliders[j]->SetNormalizedValue(static_cast<float>(scale.weights[j] - 1) * 0.2f);
        }
        else
        {
            for (size_t i = 0; i < 12; ++i)
                SetButton(i, m_noteOn[i] != 0);
            // m_noteWeight is already zero-based, so nothing is subtracted here.
            for (size_t j = 0; j < m_weightSliders.size() && j < 12; ++j)
                m_weightSliders[j]->SetNormalizedValue(static_cast<float>(m_noteWeight[j]) * 0.2f);
        }
    }
    m_applying = wasApplying;
    RepaintPaintBounds();
}

void Scales::onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent&)
{
    if (m_applying)
        return;
    if (auto* button = dynamic_cast<ButtonBase*>(component))
    {
        const int index = NoteIndexOf(button);
        if (index < 0)
            return;
        // Without a preset parameter m_noteOn already matches the buttons, so only the clicked
        // note needs updating.
        if (!HasPreset())
        {
            m_noteOn[static_cast<size_t>(index)] = button->GetToggleState() ? 1 : 0;
            WriteUserScale();
            return;
        }
    }
    else if (dynamic_cast<SoftBar*>(component) == nullptr)
        return;
    if (!HasPreset())
        return;
    // A hand edit leaves the library: the preset goes to its last value, the user's own scale.
    SetParamValue(paramList[PresetParam], m_customPresetValue, false);
    // All the buttons are read, not just the clicked one: they may have been showing a library
    // scale while m_noteOn still held the user's. The new user scale is thus that library scale
    // plus the edit.
    for (size_t i = 0; i < 12; ++i)
        if (ButtonBase* note = m_noteButtons[i])
            m_noteOn[i] = note->GetToggleState() ? 1 : 0;
    for (size_t j = 0; j < m_weightSliders.size() && j < 12; ++j)
        m_noteWeight[j] = WeightOf(*m_weightSliders[j]);
    // Only the notes go to the parameter; the weights stay in m_noteWeight.
    WriteUserScale();
}

void Scales::onSmartComponentMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e)
{
    if (auto* slider = dynamic_cast<SoftBar*>(component))
    {
        // Dragging a bar updates the stored weight without writing a parameter or leaving the
        // preset.
        const int j = SliderIndexOf(slider);
        if (j >= 0 && j < 12)
            m_noteWeight[static_cast<size_t>(j)] = WeightOf(*slider);
        return;
    }
    auto* start = dynamic_cast<ButtonBase*>(component);
    if (start == nullptr || HasPreset() || NoteIndexOf(start) < 0)
        return;
    // The button under the pointer, found in the widget's own coordinates.
    const juce::Point<int> point = getLocalPoint(start, e.getPosition());
    auto* under = dynamic_cast<ButtonBase*>(getComponentAt(point));
    const int k = NoteIndexOf(under);
    if (under == start || k < 0)
        return;
    // Paints the state of the button where the drag began onto the one under the pointer. Testing
    // for a difference avoids writing again while the pointer rests on a button that already
    // matches.
    if (start->GetToggleState() != under->GetToggleState())
    {
        m_noteOn[static_cast<size_t>(k)] = start->GetToggleState() ? 1 : 0;
        WriteUserScale();
    }
}

void Scales::onSmartComponentDeleted(DeclarativeUI::SmartComponent* component)
{
    // After this NoteIndexOf finds nothing and SetButton does nothing, whichever component was
    // deleted.
    m_noteButtons.fill(nullptr);
    // A deleted bar must not be driven afterwards either.
    if (SliderIndexOf(component) >= 0)
        m_weightSliders.clear();
}

} // namespace Tarvel::JuceTarvelLib
