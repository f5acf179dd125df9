#pragma once

// The eight-positions keyboard: picture keys whose picture depends on their own state and on
// whether the black and the white key just below are pressed (position index = pressed +
// 2 x black below pressed + 4 x white below pressed). One sub-folder of pictures per key; the
// keys sit in an inner component scaled as a whole to the keyboard's width. Presses, releases
// and glissandi write velocities to the keys' parameters.
//
// Thread: the message thread only.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/component/SmartComponent.h"
#include "core/widgets/buttons/ButtonControlled.h"
#include "rest/widgets/keyboards/IKeyboard.h"

namespace Tarvel::JuceTarvelLib
{

class EightPositionsKeyboardKey : public ButtonControlled
{
public:
    EightPositionsKeyboardKey(const std::string& name, int note,
                              DeclarativeUI::IParameterControllerGenerator* generator, int32_t paramId);
    void mouseDown(const juce::MouseEvent& e) override { SmartComponent::mouseDown(e); }
    void mouseUp(const juce::MouseEvent& e) override { SmartComponent::mouseUp(e); }
    bool hitTest(int x, int y) override;
    void PaintDrawables(juce::Graphics& g) override;

    // The picture path of position index with the current scale put in; empty (and logged)
    // outside the list.
    std::string GetKeyPositionImagePath(int index) const;
    void ReloadImage();
    void SetVelocity(int velocity);

    int GetNote() const { return m_note; }
    int GetPosition() const { return m_position; }
    void SetPosition(int position) { m_position = position; }
    // Position from the toggle state and the two neighbour flags.
    int ComputePosition() const { return (GetToggleState() ? 1 : 0) + 4 * m_leftWhite + 2 * m_leftBlack; }
    std::vector<std::string>& PositionPaths() { return m_paths; }
    const juce::Image& GetPicture() const { return m_picture; }
    uint8_t m_leftWhite = 0;
    uint8_t m_leftBlack = 0;

private:
    int m_note;
    int m_position = 0;
    std::vector<std::string> m_paths;
    juce::Image m_picture;
};

class EightPositionsKeyboard : public DeclarativeUI::SmartComponent,
                               public DeclarativeUI::ISmartComponentListener,
                               public IKeyboard
{
public:
    struct KeyRecord
    {
        std::array<std::string, 8> lower;
        std::array<std::string, 8> upper;
        std::array<int, 8> x{};
        std::array<int, 8> width{};
        std::array<int, 8> lowerHeight{};
        std::array<int, 8> upperHeight{};
        EightPositionsKeyboardKey* lowerKey = nullptr;
        EightPositionsKeyboardKey* upperKey = nullptr;
    };
    struct HeldNote
    {
        int current = 0;
        int lastX = 0;
        int lastY = 0;
    };
    struct Settings
    {
        std::string imagePath;
        int32_t firstParamId = -1;
        int midiFirst = 0;
        int keyCount = 0;
        float keyScale = 1.0f;
        bool transparency = false;
        int blackKeyHeight = -1; // none
    };

    EightPositionsKeyboard(const std::string& name, const Settings& settings,
                           DeclarativeUI::IParameterControllerGenerator* generator);
    ~EightPositionsKeyboard() override;

    // The creator of "eight-positions-keyboard". Errors are Tarvel::CException.
    static std::unique_ptr<EightPositionsKeyboard> Create(const rapidxml::xml_node<>& node, const std::string& name,
                                                          DeclarativeUI::SShared& context);

    int ComputeVelocity(bool isBlackKey, bool ignoreBlackKeyZone, const int& y, const int& keyHeight) override;
    void NoteOnMouse(int keyNum, int velocity, int parentKey);
    void NoteOffMouse(int parentKey);
    void UpdateKey(int note);
    void LayoutKeys();

    void UpdateChildrenLayout() override { LayoutKeys(); }
    void UpdateScaleFactor() override { LayoutKeys(); }
    void UpdateAfterChildrenLoading() override;
    void InitAsynchronouslyAtTheEnd() override;

    void onSmartComponentClicked(SmartComponent* c, const juce::MouseEvent& e) override;
    void onSmartComponentMouseUp(SmartComponent* c, const juce::MouseEvent& e) override;
    void onSmartComponentMouseDrag(SmartComponent* c, const juce::MouseEvent& e) override;
    void onSmartComponentToggleStateChanged(SmartComponent* c) override;

    const std::map<int, KeyRecord>& GetKeys() const { return m_keys; }
    int GetTotalWidth() const { return m_totalWidth; }
    float GetFitScale() const { return m_fitScale; }
    float GetBlackKeyRatio() const { return m_blackRatio; }
    SmartComponent& GetInner() { return *m_inner; }

private:
    void FillMapKeysInfos(const std::string& folder);
    KeyRecord* Find(int note);
    void SetNeighbourFlag(int note, bool white, bool pressed);
    int VelocityOf(bool black, float ratio) const;

    DeclarativeUI::IParameterControllerGenerator* m_generator;
    std::map<int, KeyRecord> m_keys;
    std::unordered_map<int, HeldNote> m_held;
    Settings m_settings;
    float m_fitScale = 1.0f;
    int m_totalWidth = -1;
    std::unique_ptr<SmartComponent> m_inner;
    float m_blackRatio = 1.0f;
    bool m_blackRatioSet = false;
};

} // namespace Tarvel::JuceTarvelLib
