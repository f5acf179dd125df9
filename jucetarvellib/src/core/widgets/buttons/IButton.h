#pragma once

// The button that descriptions declare with the tag "ibutton": a toggle or momentary button
// that may be bound to one parameter. Pressing it writes one of two normalised values; a change
// of the parameter sets its state and never writes back. Each state has its own drawable,
// background image and set of enabled component effects. The button composers extend it with
// one feature each.
//
// Thread: the message thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/binding/IViewControlled.h"
#include "core/widgets/buttons/ButtonBase.h"

namespace Tarvel::JuceTarvelLib
{

class IButton : public ButtonBase, public DeclarativeUI::IViewControlled
{
public:
    IButton(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
            const std::vector<int32_t>& paramIds);
    IButton(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, int32_t paramId);
    // An unbound button: it never touches a parameter.
    explicit IButton(const std::string& name);
    ~IButton() override;

    // juce::Component and SmartComponent
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    bool hitTest(int x, int y) override;
    void InitAfterAllGUILoaded() override;
    void PaintUnderDrawables(juce::Graphics& g) override;
    void UpdateChildrenLayout() override;
    TDrawable& GetCurrentDrawable() override;
    std::string GetCurrentBackgroundImageAttribute() const override;
    void ReadExtraAttributes(const rapidxml::xml_node<>& node, const rapidxml::xml_node<>* style,
                             DeclarativeUI::SShared& context) override;
    const AttributeTable& GetAttributeDescriptors() const override;
    using DeclarativeUI::IViewControlled::RegisterSignalImpl;
    using DeclarativeUI::IViewControlled::RegisterSlotImpl;
    using SmartComponent::RegisterSignalImpl;
    using SmartComponent::RegisterSlotImpl;
    bool RegisterSlotImpl(const std::string& name) override;
    bool RegisterSignalImpl(const std::string& name) override;

    // IViewControlled: a parameter change sets the state without writing back.
    void UpdateViewFromModel(int32_t id) override;

    // ButtonBase
    bool GetToggleState() const override { return m_state; }
    void SetToggleState(bool on) override;

    // The normalised value that the state writes.
    virtual float GetValueForState(bool state);
    // The state that the parameter's current value means.
    virtual bool GetStateFromParam(int32_t id);

    bool IsBound() const { return GetParamCount() > 0; }
    bool IsMonostable() const { return m_monostable; }
    void SetMonostable(bool on) { m_monostable = on; }
    float GetActiveValue() const { return m_activeValue; }
    float GetInactiveValue() const { return m_inactiveValue; }
    bool IsInverted() const { return m_invert; }
    TDrawable& GetActiveDrawable() { return m_activeDrawable; }
    TDrawable& GetHoverActiveDrawable() { return m_hoverActiveDrawable; }
    TDrawable& GetDisableActiveDrawable() { return m_disableActiveDrawable; }
    const std::vector<bool>& GetInactiveEffectStates() const { return m_inactiveEffects; }
    const std::vector<bool>& GetActiveEffectStates() const { return m_activeEffects; }

private:
    struct OwnSignals;
    void ChainDrawables();
    void EmitState();

    bool m_monostable = false;
    bool m_state = false;
    float m_activeValue = 1.0f;
    float m_inactiveValue = 0.0f;
    bool m_invert = false;
    TDrawable m_activeDrawable;
    TDrawable m_hoverActiveDrawable;
    TDrawable m_disableActiveDrawable;
    std::vector<bool> m_inactiveEffects;
    std::vector<bool> m_activeEffects;
    std::unique_ptr<OwnSignals> m_signals;
    bool m_applyingParameter = false;
};

} // namespace Tarvel::JuceTarvelLib
