#pragma once

// Three tools over a parameter-block envelope editor ("regen-drawing_multisegment" and
// "regen-drawing_loopablemultisegment"):
// - regeneration: each rise of "Regen On" captures the levels and draws a random target per
//   point; "Regen Amount" then morphs the levels from the captured shape (0) to the targets (1);
// - column drawing: while "Drawing Tool" selects a tool (1 step, 2 rising ramp, 3 falling ramp),
//   a left press and drag reshape one grid column at a time with four points;
// - range erasing: a right-button drag marks a band whose points go at release.
// The random generator starts from the standard seed in every editor, so the same curve gives
// the same targets after every start of the program.
//
// Thread: the message thread only.

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "rest/widgets/envelopes/IMultiPointEnvelopeEditor.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class IParameterControllerGenerator;
}

template <class T>
class MsegRegenDrawingFeature : public T, public IMultiPointEnvelopeEditor::EnvelopeListener
{
public:
    MsegRegenDrawingFeature(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                            const std::vector<int32_t>& paramIds);
    ~MsegRegenDrawingFeature() override;

    // The creator of the tag over T. Errors are Tarvel::CException.
    static std::unique_ptr<MsegRegenDrawingFeature> Create(const rapidxml::xml_node<>& node, const std::string& name,
                                                           DeclarativeUI::SShared& context,
                                                           DeclarativeUI::IParameterControllerGenerator* generator);

    void InitFromXML(const DeclarativeUI::ParametersAttributes& parameters, const rapidxml::xml_node<>& node,
                     DeclarativeUI::SShared& context) override;
    void UpdateViewFromModel(int32_t id) override;
    void UpdateAfterChildrenLoading() override;
    void PaintOver(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;

    void OnEnvelopePointAdded(int index) override;
    bool OnEnvelopePointRemoving(int index) override;
    void OnEnvelopePointMoved(DraggablePoint* point, int index) override;

    void RegenStart();
    // Reshapes the grid column under the event (a new column gathers its four points first).
    void DrawColumn(const juce::MouseEvent& e);

    int32_t regenOnParam = -1;
    bool regenActive = false;
    int32_t regenAmountParam = -1;
    float appliedRegenAmount = 0.0f;
    std::vector<float> regenStart, regenTarget;
    std::mt19937 regenRandom;
    int32_t drawingToolParam = -1;
    int32_t drawingTool = 0;
    std::vector<juce::Point<int>> pointCentres;
    int32_t lastColumn = -1;
    std::vector<int64_t> columnPoints;
    juce::Rectangle<int> selection;
    juce::MouseCursor drawCursor, selectCursor;
    juce::Image drawCursorImage, selectCursorImage;
    juce::Colour cursorColour{0xFFFFFFFFu};

private:
    juce::Point<int> CentreOf(int index) const;
    void RebuildCentres();
    void UpdateCursor();
};

} // namespace Tarvel::JuceTarvelLib
