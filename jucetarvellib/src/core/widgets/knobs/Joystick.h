#pragma once

// An XY pad bound to two parameters ("joystick"): a drag moves the X parameter with the
// horizontal pointer movement and the Y parameter with the vertical one. It shows one frame
// of an image strip laid out as a square grid of pictures (frame 1 top left, high Y at the
// top), chosen from both values; "rotate" turns the grid by 45 degrees for a diamond pad.
//
// Thread: the message thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/binding/IViewControlled.h"
#include "core/component/SmartComponent.h"
#include "math/mapping/PotardMappingHolder.h"

namespace Tarvel::JuceTarvelLib
{

class BasicMidiAssignmentManager;

struct JoystickAttributes
{
    std::string imageName;
    int32_t imageCount = 0;
    MappingTools::PotardMappingHolder xMapping;
    MappingTools::PotardMappingHolder yMapping;
    int32_t displayPrecision = -1;
    bool mappingGiven = false;
    bool rotate = false;
};

// Errors are Tarvel::CException, or the standard exceptions of an "image-nb" that is no number.
JoystickAttributes ReadJoystickAttributes(const rapidxml::xml_node<>& node, const DeclarativeUI::SShared& context);

class Joystick : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    // Entry 0 of the ids is the X parameter, entry 1 the Y parameter.
    Joystick(const std::string& name, const JoystickAttributes& attributes,
             DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<int32_t>& paramIds);
    ~Joystick() override = default;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void PaintDrawables(juce::Graphics& g) override;
    void AutoSizeFromImage(const std::string& attributeName) override;
    const AttributeTable& GetAttributeDescriptors() const override;
    using DeclarativeUI::IViewControlled::RegisterSignalImpl;
    using DeclarativeUI::IViewControlled::RegisterSlotImpl;
    using SmartComponent::RegisterSignalImpl;
    using SmartComponent::RegisterSlotImpl;

    void UpdateViewFromModel(int32_t id) override;
    void AppendParameterInfo(std::vector<DeclarativeUI::ParamTooltipInfo>& list) override;
    // Selector 0 gives the X value as text, 1 the Y value, any other 0 at the X precision.
    virtual std::string GetViewValueText(int32_t selector);
    // Maps a pointer movement into parameter space.
    virtual void TransformPoint(float& x, float& y) const;

    // The 1-based frame for the two normalised values.
    int32_t GetFrameIndex(float x, float y) const;
    int32_t GetCurrentFrame() const { return m_frameIndex; }

    int32_t GetImageCount() const { return m_imageCount; }
    void SetImageCount(int32_t count);
    bool GetRotate() const { return m_rotate; }
    void SetRotate(bool on);
    const MappingTools::PotardMappingHolder& GetXMapping() const { return m_xMapping; }
    const MappingTools::PotardMappingHolder& GetYMapping() const { return m_yMapping; }

    // The creator of "joystick".
    static std::unique_ptr<Joystick> Create(const rapidxml::xml_node<>& node, const std::string& title,
                                            DeclarativeUI::SShared& context, BasicMidiAssignmentManager* midiManager);

private:
    // The controllers of the two axes; null when the entry is missing.
    IParameterController* Axis(size_t index);
    bool LearnTakesMouse(size_t index);
    void RefreshFrame();

    int32_t m_imageCount = 0;
    float m_dragValueX = 0.5f;
    float m_dragValueY = 0.5f;
    int32_t m_frameIndex = 1;
    MappingTools::PotardMappingHolder m_xMapping;
    MappingTools::PotardMappingHolder m_yMapping;
    bool m_rotate = false;
    size_t m_pressedAxis = 0;
};

} // namespace Tarvel::JuceTarvelLib
