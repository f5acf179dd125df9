#pragma once

// The self-drawn keyboard: one component bound to one parameter per key, drawn from four
// pictures (white and black, pressed and released). A press writes a velocity to the key's
// parameter, a release writes 0, a drag moves the press from key to key; keys follow their
// parameters, so notes played elsewhere show. "SetStartNoteOffset" slides the shown window over
// the parameters; keys below the first active note are shaded and ignore the mouse.
//
// Thread: the message thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/binding/IViewControlled.h"
#include "core/component/SmartComponent.h"
#include "rest/widgets/keyboards/IKeyboard.h"

namespace Tarvel::JuceTarvelLib
{

class SoftKeyboard : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled, public IKeyboard
{
public:
    struct Settings
    {
        int keyCount = 0;
        int firstMidiNote = 0;
        int firstActiveNote = 0;
        int startNoteOffset = 0;
        int whiteMargin = 0;
        std::string whitePressed, whiteReleased, blackPressed, blackReleased;
    };

    SoftKeyboard(const std::string& name, const Settings& settings, const std::vector<int32_t>& paramIds,
                 DeclarativeUI::IParameterControllerGenerator* generator);

    // The creator of "soft-keyboard". Errors are Tarvel::CException.
    static std::unique_ptr<SoftKeyboard> Create(const rapidxml::xml_node<>& node, const std::string& name,
                                                DeclarativeUI::SShared& context);

    using DeclarativeUI::IViewControlled::RegisterSignalImpl;
    using DeclarativeUI::IViewControlled::RegisterSlotImpl;
    using SmartComponent::RegisterSignalImpl;
    using SmartComponent::RegisterSlotImpl;

    void UpdateAfterChildrenLoading() override;
    void UpdateChildrenLayout() override;
    void PaintDrawables(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void UpdateViewFromModel(int32_t id) override;
    int ComputeVelocity(bool isBlackKey, bool ignoreBlackKeyZone, const int& y, const int& keyHeight) override;

    void SetStartNoteOffset(int offset);
    // Parameter index under a point, -1 outside the keys.
    int HitTestKey(juce::Point<int> p) const;

    const std::vector<std::pair<int, int>>& GetKeyExtents() const { return m_extents; }
    int GetBlackKeyHeight() const { return m_blackHeight; }
    int GetWhiteCount() const { return m_whiteCount; }
    bool IsShownPressed(int position) const { return m_pressed[static_cast<size_t>(position)]; }
    int GetStartNoteOffset() const { return m_startOffset; }
    // Right edge of the shading of the inactive white keys; none when nothing is shaded.
    std::optional<juce::Rectangle<int>> GetShading() const;

private:
    void LayoutKeys();
    bool IsBlackPosition(int position) const;
    void WriteVelocity(int index, int velocity);
    bool IsPlayable(int index) const;

    float m_marginScale = 1.0f;
    std::vector<int32_t> m_ids;
    Settings m_settings;
    int m_startOffset;
    int m_whiteCount = 0;
    int m_blackCount = 0;
    std::vector<bool> m_pressed;
    std::vector<std::pair<int, int>> m_extents;
    int m_blackHeight = 0;
    std::map<int, int> m_held;
    juce::Point<int> m_pressPosition;
};

} // namespace Tarvel::JuceTarvelLib
