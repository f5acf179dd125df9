#pragma once

// "loopablemultisegment": the parameter-block envelope editor with a sustain point and a loop.
// "Sustain Point" names the sustain point (the loop end in loop mode), "Loop Start" the loop
// start and "Display Sust Point" switches the loop mode on. Without the loop mode the sustain
// point shows the point image; with it two pins mark the loop above the curve, are dragged from
// point to point, and a band is painted between them. Start and end stay in order, one point
// apart unless "support-empty-loop" is set.
//
// Thread: the message thread only.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "rest/widgets/envelopes/BasicMultiPointEnvelopEditor.h"
#include "rest/widgets/envelopes/LooperPin.h"

namespace Tarvel::JuceTarvelLib
{

class LoopableMultipointEnvelopEditor : public BasicMultiPointEnvelopEditor,
                                        public LooperPin::Owner,
                                        public LooperPinAttributes
{
public:
    LoopableMultipointEnvelopEditor(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                    const std::vector<int32_t>& paramIds);
    ~LoopableMultipointEnvelopEditor() override;

    // The creator of "loopablemultisegment". Errors are Tarvel::CException.
    static std::unique_ptr<LoopableMultipointEnvelopEditor>
    Create(const rapidxml::xml_node<>& node, const std::string& name, DeclarativeUI::SShared& context,
           DeclarativeUI::IParameterControllerGenerator* generator);

    virtual void LoopEndChanged();
    virtual void SetSustainPoint(int i, bool send);
    void SetLoopMode(bool on);

    int AddPoint(int px, int py, float leftTension, float rightTension, bool notify) override;
    void RemovePoint(int i, bool notify) override;
    void SetNumPoints(int n) override;
    void SetStatus(int status) override;
    void NotifyPointMoved(int i) override;
    void InitFromXML(const DeclarativeUI::ParametersAttributes& parameters, const rapidxml::xml_node<>& node,
                     DeclarativeUI::SShared& context) override;
    void UpdateChildrenLayout() override;
    void UpdateAfterChildrenLoading() override;
    void PaintOver(juce::Graphics& g) override;
    void UpdateViewFromModel(int32_t id) override;
    void OnPointDoubleClicked(DraggablePoint* point, int index, const juce::MouseEvent& e) override;

    void OnPinPressed(int pin) override;
    int OnPinReleased(int pin) override;
    void OnPinDragged(int pin, juce::Point<int> position) override;

    LooperPin& GetPin(int pin) const { return *pins[static_cast<size_t>(pin)]; }
    // Places both pins from loopStart and loopEnd.
    void PlacePins();

    int draggedPin = -1;
    // Parameter ids (not list positions).
    int32_t loopStartParam = -1, sustainParam = -1, loopModeParam = -1;
    int loopStart = 0;
    int loopEnd = 1;
    bool loopMode = false;

private:
    int IndexOf(int32_t id);
    float ValueOf(int32_t id);
    void WriteIndex(int32_t id, int index);
    // The last point index the loop end may take.
    int AllowedEnd() const;
    void PlaceStartPin();
    void PlaceEndPin();
    void ShowSustainImage();

    std::array<std::unique_ptr<LooperPin>, 2> pins;
};

} // namespace Tarvel::JuceTarvelLib
