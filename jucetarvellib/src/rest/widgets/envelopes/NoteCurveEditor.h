#pragma once

// "notecurveeditor": an envelope editor over the 128 MIDI notes. The curve lives in one data
// parameter as a 384-byte block (count, 32 positions, 32 levels from the top, 31 curvatures,
// little-endian), written whole after every change and read back when the parameter changes;
// optionally a 512-byte table of the curve sampled at every note goes to a second parameter.
// Octave marks label every twelfth note, and a glowing bar lights over a note each time its
// activity parameter reports it, fading out within 20 ticks of 60 ms.
//
// Parameter list: notes 0 ... 127, the curve block (128), the note table (129, only with
// "send-to-processor").
//
// Thread: the message thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <juce_events/juce_events.h>

#include "core/binding/IViewControlled.h"
#include "rest/widgets/envelopes/IMultiPointEnvelopeEditor.h"

namespace Tarvel::JuceTarvelLib
{

// The curve block as the parameter holds it.
struct NoteCurveBlock
{
    static constexpr size_t kBytes = 384;
    static constexpr int kMaxPoints = 32;

    int32_t count = 0;
    std::array<float, 32> x{};
    std::array<float, 32> y{};
    std::array<float, 31> curvature{};

    std::vector<uint8_t> Pack() const;
    // False, with nothing read, for a block of another size.
    bool Unpack(std::span<const uint8_t> bytes);
};

class NoteCurveEditor : public IMultiPointEnvelopeEditor, public DeclarativeUI::IViewControlled, private juce::Timer
{
public:
    static constexpr int kNotes = 128;
    static constexpr int kTickMs = 60;

    NoteCurveEditor(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                    const std::vector<int32_t>& paramIds);
    ~NoteCurveEditor() override;

    // The creator of "notecurveeditor". Errors are Tarvel::CException.
    static std::unique_ptr<NoteCurveEditor> Create(const rapidxml::xml_node<>& node, const std::string& name,
                                                   DeclarativeUI::SShared& context,
                                                   DeclarativeUI::IParameterControllerGenerator* generator);

    void InitFromXML(const DeclarativeUI::ParametersAttributes& parameters, const rapidxml::xml_node<>& node,
                     DeclarativeUI::SShared& context) override;
    int GetNumPoints() override;
    float GetPointX(int i) override;
    float GetPointY(int i) override;
    float GetSegmentTension(int i) override;
    float PixelToX(int px, int previousIndex) override;
    float PixelToY(int py) override;
    int XToPixel(int i) override;
    int YToPixel(int i) override;
    void SendPoint(int) override { SendFrom(0); }
    void SendPointCount() override {}
    void SendTension(int) override { SendFrom(0); }
    bool CanRemoveLastPoint() override { return false; }
    void NotifyPointMoved(int i) override;
    void SendFrom(int i) override;
    void OnPointDragged(DraggablePoint* point, int index, juce::Point<int> centre, const juce::MouseEvent& e) override;

    void UpdateViewFromModel(int32_t id) override;
    void PaintDrawables(juce::Graphics& g) override;

    // Takes a block received from the curve parameter. A count of 1 or less is corrupted (the
    // curve goes on with two points, false); a block of another size or with more points than
    // the editor has is refused and the curve kept (false).
    bool ConsumeGuiData(std::span<const uint8_t> bytes);
    // The curve's height at every note, 1 at the top edge and 0 at the bottom.
    void ComputeNoteTable(std::array<float, kNotes>& table);
    // One tick of the activity fade (the timer's callback).
    void ActivityTick() { timerCallback(); }
    bool IsFading() const { return isTimerRunning(); }

    NoteCurveBlock block;
    std::vector<int32_t> noteParams;
    std::array<int32_t, kNotes> activity{};
    std::array<int32_t, kNotes> barHeight{};
    bool sendToProcessor = true;

private:
    void timerCallback() override;
    IParameterController* ControllerAt(size_t position) const;
};

} // namespace Tarvel::JuceTarvelLib
