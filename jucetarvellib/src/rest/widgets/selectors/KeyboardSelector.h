#pragma once

// A piano keyboard over a range of MIDI notes on which the user picks a note zone: its first
// and last note, a root note and fade widths at both ends, each a parameter; or, as a real
// keyboard, plays keys, one pressed parameter per key ("keyboardselector").
//
// Thread: the message thread only.

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/binding/IViewControlledWithParamList.h"
#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

struct KeyboardSelectorAttribute
{
    uint8_t keyCount = 0;
    uint8_t firstKey = 0;
    float blackHeight = 0.5f; // of the key height
    float blackWidth = 0.7f;  // of a white key's width
    uint8_t blackInnerMargin = 1;
    bool fillBlackNotes = true;
    bool blackActiveContour = true;
    juce::Colour whiteInactive;
    juce::Colour whiteActive;
    juce::Colour blackInactive;
    juce::Colour blackActive;
    juce::Colour whitePressedActive;
    juce::Colour whitePressedInactive;
    juce::Colour blackPressedActive;
    juce::Colour blackPressedInactive;
    juce::Colour rootInactive;
    juce::Colour rootActive;
    juce::Colour cBorder{0u}; // 0: none
    juce::Colour fading{0x00FFFFFFu};
    juce::Colour fadingBar{0x00FFFFFFu};
    bool realKeyboard = false;
    bool hideWhenAllRangeAvailable = false;
    bool mouseInteraction = true;
    bool constantSpacedNotes = false;
};

class KeyboardSelector : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlledWithParamList
{
public:
    // The parameter roles, in the order of the node's parameter list.
    enum Role : size_t
    {
        FirstNote = 0,
        LastNote,
        RootNote,
        LowFading,
        HighFading,
        NotePressed,
        RoleCount
    };
    // What a press or a drag acts on.
    enum Mode : int32_t
    {
        ModeZoneLow = 0,
        ModeZoneHigh = 1,
        ModeRoot = 2,
        ModeLowFade = 3,
        ModeHighFade = 4,
        ModeZone = 7,
    };
    static constexpr uint8_t kNone = 255;

    // Errors are Tarvel::CException behind the widget's name.
    KeyboardSelector(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                     const DeclarativeUI::ParamListSpec& spec, const KeyboardSelectorAttribute& attributes);
    ~KeyboardSelector() override;

    // Reads the settings of a node (or its predefined style) and checks the key range.
    static KeyboardSelectorAttribute GetKeyboardSelectorAttribute(const rapidxml::xml_node<>& node,
                                                                  const std::string& name,
                                                                  DeclarativeUI::SShared& context);
    // The creator of "keyboardselector".
    static std::unique_ptr<KeyboardSelector> Create(const rapidxml::xml_node<>& node, const std::string& name,
                                                    DeclarativeUI::SShared& context);

    static bool IsWhite(int note);
    // White notes among first … first + count - 1.
    static int WhiteKeyCount(int first, int count);
    // The note of a normalised value: the integer part of v × 128, within 0..127.
    static int NoteFromValue(float value);

    // Only the low byte of each argument counts; above 127 the low end becomes 127 and the high
    // end 0. Writes both note parameters (where bound) and repaints.
    void SetActiveZone(int low, int high);

    virtual void ComputeKeyLayout();
    virtual void ComputeRootMarker();
    virtual void DrawWhiteKeys(juce::Graphics& g);
    virtual void DrawBlackKeys(juce::Graphics& g);
    virtual void DrawRootMarker(juce::Graphics& g);
    virtual void DrawFading(juce::Graphics& g);

    void mouseMove(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void InitAfterAllGUILoaded() override;
    void PaintDrawables(juce::Graphics& g) override;
    void UpdateChildrenLayout() override;
    void UpdateViewFromModel(int32_t id) override;

    using DeclarativeUI::IViewControlled::RegisterSignalImpl;
    using DeclarativeUI::IViewControlled::RegisterSlotImpl;
    using SmartComponent::RegisterSignalImpl;
    using SmartComponent::RegisterSlotImpl;

    // The note under a horizontal position (the vertical one does not count); first key +
    // number of keys right of the last key (127 at most).
    int NoteAt(int x) const;

    // State, for the tests and the developer tools.
    const KeyboardSelectorAttribute& GetAttributes() const { return m_attributes; }
    int GetZoneLow() const { return m_zoneLow; }
    int GetZoneHigh() const { return m_zoneHigh; }
    int GetLowFadeEnd() const { return m_lowFadeEnd; }
    int GetHighFadeStart() const { return m_highFadeStart; }
    int GetRoot() const { return m_root; }
    int GetHeldNote() const { return m_heldNote; }
    bool IsPressed(int note) const { return note >= 0 && note < 128 && m_pressed.test(static_cast<size_t>(note)); }
    int32_t GetMode() const { return m_mode; }
    float GetFadeFraction() const { return m_fadeFraction; }
    juce::Rectangle<int> GetKeyBounds(int note) const { return m_keys[static_cast<size_t>(note & 127)]; }
    juce::Rectangle<int> GetHitBounds(int note) const { return m_hits[static_cast<size_t>(note & 127)]; }
    juce::Rectangle<int> GetRootMarkerBounds() const { return m_rootMarker; }
    // The key height: the component minus the fading strip.
    float KeyHeight() const;

private:
    struct OwnSignals;

    int32_t RoleId(Role role) const { return paramList[role]; }
    bool IsBound(Role role) const { return paramList[role] != -1; }
    bool HasFading() const { return IsBound(LowFading) && IsBound(HighFading); }
    int LastKey() const { return m_attributes.firstKey + m_attributes.keyCount - 1; }
    bool InRange(int note) const { return note >= m_attributes.firstKey && note <= LastKey(); }
    bool InZone(int note) const { return m_zoneLow <= note && note <= m_zoneHigh; }
    int RoleNote(Role role);
    void Hover(const juce::MouseEvent& e, bool dragging);
    void ChooseMode(int x, int y, int note);
    void DragTo(int note);
    void SetNote(Role role, int note, bool dragging);
    void PlayNote(int note);
    void SetPressedParam(int note, float value);
    void ShowRole(Role role);
    void EmitZoneDragged(int low, int high);
    void EmitRootDragged(int root);
    juce::Colour WhiteColour(int note) const;
    juce::Colour BlackColour(int note) const;

    KeyboardSelectorAttribute m_attributes;
    int32_t m_updating = -1;
    int m_zoneLow = 0;
    int m_zoneHigh = 127;
    int m_lowFadeEnd = 0;
    int m_highFadeStart = 127;
    int m_root = kNone;
    int m_whiteKeyCount = 0;
    int32_t m_mode = ModeZone;
    bool m_zoneDragStarted = false;
    std::optional<int> m_lastDragNote;
    bool m_buttonDown = false;
    float m_fadeFraction = 0.0f;
    std::bitset<128> m_pressed;
    int m_heldNote = kNone;
    std::array<juce::Rectangle<int>, 128> m_keys{};
    std::array<juce::Rectangle<int>, 128> m_hits{};
    juce::Rectangle<int> m_rootMarker;
    std::unique_ptr<OwnSignals> m_signals;
};

} // namespace Tarvel::JuceTarvelLib
