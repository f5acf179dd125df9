#pragma once

// A push button that steps a discrete parameter: each click moves it to the next value (or
// the previous one, with a negative step), wrapping at the ends or stopping there, and
// skipping a set of values. The button shows on only while pressed; it does not follow the
// parameter.
//
// Thread: the message thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>

#include "core/binding/IViewControlled.h"
#include "core/widgets/buttons/Button.h"

namespace Tarvel::JuceTarvelLib
{

class BasicMidiAssignmentManager;

class CircularButton : public Button, public DeclarativeUI::IViewControlled
{
public:
    // Fails when more values are skipped than the parameter has values minus one.
    CircularButton(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, int32_t paramId,
                   int32_t step, bool wrap, std::unordered_set<int32_t> skipped);
    ~CircularButton() override = default;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void PaintDrawables(juce::Graphics& g) override;
    using DeclarativeUI::IViewControlled::RegisterSignalImpl;
    using DeclarativeUI::IViewControlled::RegisterSlotImpl;
    using SmartComponent::RegisterSignalImpl;
    using SmartComponent::RegisterSlotImpl;
    bool RegisterSignalImpl(const std::string& name) override { return Button::RegisterSignalImpl(name); }
    bool RegisterSlotImpl(const std::string& name) override;
    // The view does not follow the parameter.
    void UpdateViewFromModel(int32_t) override {}

    // One click: the next free value, written inside a gesture.
    void Step();
    // The index a click selects from index current among n values; current when every
    // candidate is skipped.
    int32_t NextIndex(int32_t current, int32_t n) const;

    // The creator of "circularbutton".
    static std::unique_ptr<CircularButton> Create(const rapidxml::xml_node<>& node, const std::string& title,
                                                  DeclarativeUI::SShared& context,
                                                  BasicMidiAssignmentManager* midiManager);

    const std::unordered_set<int32_t>& GetSkippedValues() const { return m_skipped; }

private:
    int32_t m_step;
    bool m_wrap;
    bool m_pressHandledByController = false;
    std::unordered_set<int32_t> m_skipped;
};

} // namespace Tarvel::JuceTarvelLib
