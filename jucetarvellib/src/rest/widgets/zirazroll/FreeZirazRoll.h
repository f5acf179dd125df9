#pragma once

// The free ziraz roll ("freepianoroll"): a grid of pitches (rows, the lowest at the bottom) and
// steps (columns) on which the user draws up to 1024 notes, kept in the 12292-byte "Data"
// parameter. The editing itself is FreeZirazRollModel's; this component binds the parameters,
// translates mouse and key events into steps and rows, draws the grid, the notes and the
// blinking caret, imports MIDI files and tells its companions.
//
// Thread: message thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <juce_events/juce_events.h>

#include "core/binding/IViewControlledWithParamList.h"
#include "core/component/SmartComponent.h"
#include "rest/widgets/zirazroll/FreeZirazRollListener.h"
#include "rest/widgets/zirazroll/FreeZirazRollModel.h"

namespace Tarvel::JuceTarvelLib
{

class MessagePopup;

// The eight colours of the roll and of the velocity roll.
struct FreeZirazRollColours
{
    using XmlNode = rapidxml::xml_node<>;

    juce::Colour bgDark{0xFF4C4C4Cu};
    juce::Colour bgLight{0xFF545454u};
    juce::Colour inactive{0xFF404040u};
    juce::Colour lines{0xFF404040u};
    juce::Colour notes{0xFF202020u};
    juce::Colour editedNote{0xFFFFFFFFu};
    juce::Colour trackLength{0xFFFFFFFFu};
    juce::Colour playbackLine{0xFFFF4040u};

    void Read(const XmlNode& node, const XmlNode* style, const DeclarativeUI::SShared& context);
    // Louder notes are more saturated (from a fifth of notes-color's saturation at 0) and
    // brighter (from 60 %); saturationFloor is that fifth for the roll, 0.3 for velocity handles.
    juce::Colour NoteColour(float v, float saturationSlope, float saturationFloor) const;
};

template <uint32_t Capacity>
class FreeZirazRoll : public DeclarativeUI::SmartComponent,
                      public DeclarativeUI::IViewControlledWithParamList,
                      public juce::Timer,
                      private IFreeZirazRollModelHost
{
    static_assert(Capacity == FreeZirazRollNoteList::kCapacity, "the stored block holds 1024 notes");

public:
    enum Role : size_t
    {
        IsRunning = 0,
        CurentPosition = 1,
        Data = 2,
        TrackLength = 3,
        Scale = 4,
        ScaleMode = 5
    };

    FreeZirazRoll(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                  const DeclarativeUI::ParamListSpec& spec, uint32_t rowsCount, uint32_t trackMaxLength);
    ~FreeZirazRoll() override;

    // The "freepianoroll" element. Errors are Tarvel::CException.
    static std::unique_ptr<FreeZirazRoll> Create(const XmlNode& node, const std::string& name,
                                                 DeclarativeUI::SShared& context,
                                                 DeclarativeUI::IParameterControllerGenerator* generator);

    virtual juce::Colour GetNoteColour(float v) const;

    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded() override;
    void PaintDrawables(juce::Graphics& g) override;
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void timerCallback() override;
    bool RegisterSlotImpl(const std::string& name) override;
    void UpdateViewFromModel(int32_t id) override;
    void resized() override;

    // Slot "loadfile": replaces the notes with those of a standard MIDI file; errors go to the
    // interface's "MessagePopup".
    void LoadMidiFile(const std::string& path);

    // Companions.
    void AddListener(FreeZirazRollListener<Capacity>* listener);
    void TellListeners(const FreeZirazRollNoteList& list, const FreeZirazRollListener<Capacity>* except = nullptr);
    void TellListenersRange(const float range[2], const FreeZirazRollListener<Capacity>* except = nullptr);

    FreeZirazRollModel& GetModel() { return m_model; }
    const FreeZirazRollModel& GetModel() const { return m_model; }
    FreeZirazRollColours colours;
    float GetCaretPhase() const { return m_caretPhase; }
    void SetContext(DeclarativeUI::SShared* context) { m_context = context; }
    bool GetRunning() const { return m_running; }
    float GetPosition() const { return m_position; }

    // Steps and rows of a point in the component.
    float StepAt(float x) const;
    float RowAt(float y) const;

private:
    void NotesShown(const FreeZirazRollNoteList& list) override { TellListeners(list); }
    void RangeShown(const float range[2]) override { TellListenersRange(range); }
    void WriteData(std::string_view block) override;
    void WriteTrackLength(float normalized) override;
    void RepaintBandAt(float x);
    void ShowImportError(const std::string& text);
    FreeZirazRollModel::Modifiers ModsOf(const juce::MouseEvent& e) const;

    FreeZirazRollModel m_model;
    std::vector<FreeZirazRollListener<Capacity>*> m_listeners;
    DeclarativeUI::SShared* m_context = nullptr;
    DeclarativeUI::SmartComponent* m_root = nullptr;
    MessagePopup* m_popup = nullptr;
    bool m_running = false;
    float m_position = 0.0f;
    float m_caretPhase = 0.0f;
};

extern template class FreeZirazRoll<1024>;

} // namespace Tarvel::JuceTarvelLib
