#pragma once

// The velocity roll ("freevelocityroll") under a free ziraz roll: every note of the roll as a
// handle whose height is its velocity, with a stem along its length. Clicks and rubber bands
// select, drags change the selected velocities; the edit shows live in the roll and is committed
// to it (and its "Data" parameter) on release or when the mouse leaves. It publishes the
// selection's velocity range as "SelectedVelocityRangeChanged".
//
// Thread: message thread only.

#include <cstdint>
#include <memory>
#include <string>

#include <boost/signals2/signal.hpp>

#include "core/binding/IViewControlledWithParamList.h"
#include "core/component/SmartComponent.h"
#include "rest/widgets/zirazroll/FreeZirazRoll.h"
#include "rest/widgets/zirazroll/FreeZirazRollListener.h"

namespace Tarvel::JuceTarvelLib
{

template <uint32_t Capacity>
class FreeVelocityRoll : public DeclarativeUI::SmartComponent,
                         public DeclarativeUI::IViewControlledWithParamList,
                         public FreeZirazRollListener<Capacity>
{
public:
    enum Role : size_t
    {
        IsRunning = 0,
        CurentPosition = 1,
        TrackLength = 2
    };

    FreeVelocityRoll(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                     const DeclarativeUI::ParamListSpec& spec, std::string rollName, uint32_t trackMaxLength);

    // The "freevelocityroll" element. Errors are Tarvel::CException.
    static std::unique_ptr<FreeVelocityRoll> Create(const XmlNode& node, const std::string& name,
                                                    DeclarativeUI::SShared& context,
                                                    DeclarativeUI::IParameterControllerGenerator* generator);

    virtual juce::Colour GetNoteColour(float v) const;

    void InitAfterAllGUILoaded() override;
    void PaintDrawables(juce::Graphics& g) override;
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void UpdateViewFromModel(int32_t id) override;
    void NotesChanged(const FreeZirazRollNoteList& list) override;
    void SelectionRangeChanged(const float range[2]) override;

    // The handle under (x, y) in pixels: a selected one first, the nearest to its start; -1.
    int32_t HitTestHandle(float x, float y) const;
    // The lowest and highest velocity of the selected notes; (128, -1) when none.
    static std::pair<int, int> SelectionVelocityRange(const FreeZirazRollNoteList& list);

    const FreeZirazRollNoteList& GetCommitted() const { return m_committed; }
    const FreeZirazRollNoteList& GetShown() const { return m_editing ? m_working : m_committed; }
    const std::string& GetRollName() const { return m_rollName; }

    boost::signals2::signal<void(int, int)> selectedVelocityRangeChanged;
    FreeZirazRollColours colours;

private:
    void UpdateRubberBandSelection(const float rect[4]);
    void Commit();
    float StepAt(float x) const;
    void DrawHandle(juce::Graphics& g, const FreeZirazRollNote& note, bool hovered, float cw, float h) const;

    std::string m_rollName;
    uint32_t m_trackMax;
    DeclarativeUI::SShared* m_context = nullptr;
    bool m_running = false;
    float m_position = 0.0f;
    int32_t m_trackLength = 0;
    bool m_editing = false;
    FreeZirazRollNoteList m_committed;
    FreeZirazRollNoteList m_working;
    bool m_rubberBand = false;
    float m_downX = 0.0f;
    float m_downY = 0.0f;
    float m_rect[4]{0.0f, 0.0f, 0.0f, 0.0f};
    float m_range[2]{0.0f, 0.0f};
};

extern template class FreeVelocityRoll<1024>;

} // namespace Tarvel::JuceTarvelLib
