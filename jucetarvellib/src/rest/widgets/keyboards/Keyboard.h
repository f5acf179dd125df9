#pragma once

// The picture keyboard: one parameter-bound key button per note, each shown from the key
// images of a folder whose file names give the note and the key's x. A press writes a velocity
// from its height on the key, a release writes 0, a drag over the keys moves the note
// (glissando), releasing the old note before pressing the new one. No MIDI port is involved.
//
// Thread: the message thread only.

#include <cstdint>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "core/component/SmartComponent.h"
#include "core/widgets/buttons/ButtonControlled.h"
#include "rest/widgets/keyboards/IKeyboard.h"

namespace Tarvel::JuceTarvelLib
{

// One key: its visual state follows its parameter; a click neither toggles it nor writes the
// button's values (the keyboard writes velocities).
class KeyboardKey : public ButtonControlled
{
public:
    KeyboardKey(const std::string& name, int note, DeclarativeUI::IParameterControllerGenerator* generator,
                int32_t paramId);
    void mouseDown(const juce::MouseEvent& e) override { SmartComponent::mouseDown(e); }
    void mouseUp(const juce::MouseEvent& e) override { SmartComponent::mouseUp(e); }
    // The button's alpha hit test over the state pictures, read once: a glissando asks it at
    // every drag step.
    bool hitTest(int x, int y) override;
    // Writes velocity / 127 inside a gesture.
    void SetVelocity(int velocity);
    int GetNote() const { return m_note; }

private:
    // "alpha-hit-test-threshold" through its descriptor, found once per attribute table.
    float AlphaThreshold() const;

    int m_note;
    std::optional<juce::Image> m_pictures[2];
};

class Keyboard : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener, public IKeyboard
{
public:
    struct Settings
    {
        std::string imagePath;
        int32_t firstParamId = -1;
        int midiFirst = 0;
        int keyCount = 0;
        float xScale = 1.0f;
        bool transparency = false;
        bool adjustSpacing = false;
        int minimalSpacing = 0;
        int dragMargin = 10;
        bool only200pImages = true;
    };

    struct KeyRecord
    {
        std::string downTop, downBottom;
        int downX = 0;
        std::string upTop, upBottom;
        int upX = 0;
        KeyboardKey* top = nullptr;
        KeyboardKey* bottom = nullptr;
        int xPressed = 0, xReleased = 0, wPressed = 0, hPressed = 0, wReleased = 0, hReleased = 0;
    };
    struct HeldNote
    {
        int current = 0;
        int lastX = -1;
        int lastY = -1;
    };

    // Resolves and scans the folder; Tarvel::CException on a bad name or key count.
    Keyboard(const std::string& name, const Settings& settings,
             DeclarativeUI::IParameterControllerGenerator* generator);
    ~Keyboard() override;

    // The creator of "keyboard".
    static std::unique_ptr<Keyboard> Create(const rapidxml::xml_node<>& node, const std::string& name,
                                            DeclarativeUI::SShared& context);

    int ComputeVelocity(bool isBlackKey, bool ignoreBlackKeyZone, const int& y, const int& keyHeight) override;
    void NoteOnMouse(int keyNum, int velocity, int parentKey);
    void NoteOffMouse(int parentKey);

    void InitAsynchronouslyAtTheEnd() override;
    void UpdateChildrenLayout() override;
    void childrenChanged() override;
    void childBoundsChanged(juce::Component* child) override;

    void onSmartComponentClicked(SmartComponent* c, const juce::MouseEvent& e) override;
    void onSmartComponentMouseUp(SmartComponent* c, const juce::MouseEvent& e) override;
    void onSmartComponentMouseDrag(SmartComponent* c, const juce::MouseEvent& e) override;
    void onSmartComponentToggleStateChanged(SmartComponent* c) override;

    const std::map<int, KeyRecord>& GetKeys() const { return m_keys; }
    const std::map<int, HeldNote>& GetHeldNotes() const { return m_held; }
    bool HasSplitKeys() const { return m_splitKeys; }
    int GetOriginX() const { return m_originX; }

private:
    void LoadKeyImages(const std::string& folder, const std::string& imageRoot);
    void CreateKeys();
    void LayoutKeys();
    void ApplyKeyBounds(int note, bool pressed);
    void MoveHeldNote(KeyboardKey& from, KeyboardKey& to, const juce::MouseEvent& e);
    // Writes 0 to the held note's key; keepEntry leaves the held record in place for the note
    // pressed next (a glissando step), else a plain keyboard forgets it.
    void ReleaseHeldNote(int parentKey, bool keepEntry);
    // What getComponentAt(p) finds, p in the keyboard's space: the keys lie side by side, so
    // only those whose bounds hold p are asked (every drag step of a glissando asks).
    juce::Component* ComponentAt(juce::Point<int> p);
    KeyRecord* Find(int note);
    void IndexKeys();

    DeclarativeUI::IParameterControllerGenerator* m_generator;
    std::map<int, KeyRecord> m_keys;
    // m_keys' records by note - m_indexFirst (the notes are one run, midi-first onwards).
    std::vector<KeyRecord*> m_byNote;
    int m_indexFirst = 0;
    // The children with a transform, kept while m_transformedKnown: a drag step then asks an
    // untransformed child for its bounds alone.
    std::vector<juce::Component*> m_transformed;
    bool m_transformedKnown = false;
    std::map<int, HeldNote> m_held;
    Settings m_settings;
    int m_originX = 0;
    bool m_splitKeys = false;
};

} // namespace Tarvel::JuceTarvelLib
