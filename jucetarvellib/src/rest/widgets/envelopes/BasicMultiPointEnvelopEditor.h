#pragma once

// "multisegment": the envelope editor whose curve lives in a block of parameters. The list
// starts with the point coordinates (x0, y0, x1, y1, ... or x0, x1, ... without levels) and the
// segment tensions; further parameters anywhere in the list are recognised by name: the point
// count, the edited point and its x and y, the playback phase, bipolar display, first/last
// linking, scale, grid snapping and the random ranges. Edits are written without notification;
// the parameters' changes come back through UpdateViewFromModel.
//
// References to the list are positions (-1 absent). A position without a parameter is neither
// read nor written.
//
// Thread: the message thread only.

#include <memory>
#include <string>
#include <vector>

#include "core/binding/IViewControlled.h"
#include "rest/widgets/envelopes/IMultiPointEnvelopeEditor.h"

namespace Tarvel::JuceTarvelLib
{

class BasicMultiPointEnvelopEditor : public IMultiPointEnvelopeEditor, public DeclarativeUI::IViewControlled
{
public:
    // A handle that cannot be bent: no drawing, no mouse.
    class NotBendableSegment : public IMultiPointEnvelopeEditor::BendableSegment
    {
    public:
        NotBendableSegment(const std::string& name, IMultiPointEnvelopeEditor* editor, int index);
        ~NotBendableSegment() override;
        void PaintDrawables(juce::Graphics&) override {}
    };

    BasicMultiPointEnvelopEditor(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                 const std::vector<int32_t>& paramIds);
    ~BasicMultiPointEnvelopEditor() override;

    // The creator of "multisegment". Errors are Tarvel::CException (and std::logic_error for
    // fewer than 2 points).
    static std::unique_ptr<BasicMultiPointEnvelopEditor>
    Create(const rapidxml::xml_node<>& node, const std::string& name, DeclarativeUI::SShared& context,
           DeclarativeUI::IParameterControllerGenerator* generator);

    // IMultiPointEnvelopeEditor.
    int GetNumPoints() override;
    float GetPointX(int i) override;
    float GetPointY(int i) override;
    float GetSegmentTension(int i) override;
    float GetRandomX(int i) override;
    float GetRandomY(int i) override;
    float PixelToX(int px, int previousIndex) override;
    float PixelToY(int py) override;
    int XToPixel(int i) override;
    int YToPixel(int i) override;
    void SendPoint(int i) override;
    void SendPointCount() override;
    void SendTension(int i) override;
    void SendRandom(int i) override;
    void SendAddedPoint(int i) override;
    void SendRemovedPoint(int i) override;
    bool CanRemoveLastPoint() override;
    void MovePoint(int px, int py, int i, bool send, bool moveFollowing) override;
    void SetBipolar(bool on) override;
    void InitFromXML(const DeclarativeUI::ParametersAttributes& parameters, const rapidxml::xml_node<>& node,
                     DeclarativeUI::SShared& context) override;
    void SetEditedPoint(int i, bool send) override;
    BendableSegment* CreateSegment(const std::string& name, int i) override;
    int ClampPointX(int i, int px, bool limitToRoom) override;
    int ClampPointY(int i, int py) override;
    void OnSegmentBent(int i) override;
    void UpdatePoint(int i) override;
    void NotifyPointMoved(int i) override;
    void OnPointDoubleClicked(DraggablePoint* point, int index, const juce::MouseEvent& e) override;

    virtual float GetEditedXValue(int32_t id);
    virtual float GetEditedYValue(int32_t id);
    virtual void BuildParamIndexTables();
    virtual void SetStatus(int status);
    virtual void SendLastPointPosition();

    void UpdateViewFromModel(int32_t id) override;
    void PaintDrawables(juce::Graphics& g) override;

    // The slots' actions.
    void SetGridSize(double x);
    // The phase cursor: the dot, or the 1-pixel line with "display-feedback-line".
    juce::Rectangle<float> PhaseCursorBounds() const;

    // Settings and references, read by tests and derived editors.
    float magnetism = 0.2f;
    std::vector<int32_t> pointParams;
    std::vector<int32_t> tensionParams;
    std::vector<int32_t> randomParams;
    int32_t countParam = -1, editedPointParam = -1, editedXParam = -1, editedYParam = -1;
    int32_t bipolarParam = -1, addedPointParam = -1, removedPointParam = -1, linkParam = -1;
    bool invertLinkParam = false;
    int32_t snapParam = -1, scaleParam = -1;
    float gridAlpha = 0.08f, gridAlphaSnapFactor = 2.5f, gridAlphaQuarterFactor = 2.8f;
    int32_t phaseSegmentParam = -1, phasePositionParam = -1;
    int64_t phaseSegment = 0;
    float phasePosition = 0.0f;
    bool linked = false, zeroFirstLast = false, snapOn = false;
    int32_t gridX = -1, gridY = -1;
    bool displayGrid = true, zeroLastY = false, updatingParamBlock = false, displayFeedbackLine = false;
    int32_t blockIndex = 1;
    int32_t status = 3;
    juce::Colour statusColour{0x00FFFFFFu}, displayColour{0x00FFFFFFu}, hlColour{0x00FFFFFFu};

protected:
    // Reads and writes by list position; a position without a parameter reads fallback and
    // writes nothing.
    bool HasParamAt(int32_t position) const;
    int32_t IdAt(int32_t position) const;
    float ValueAt(int32_t position, float fallback = 0.0f);
    int32_t IndexAt(int32_t position);
    void WriteAt(int32_t position, float value);
    void WriteY(int i);
    void SendEditedPointIndex();
    void SetPointsInteractive(bool on);
    int RateStep() const;
    float Snap(int pixel, int extent, int cells) const;
    void RepaintPhaseCursor();

    void BeginPointGesture(int i) override;
    void EndPointGesture(int i) override;
    void BeginSegmentGesture(int i) override;
    void EndSegmentGesture(int i) override;

private:
    struct EditorSignals;
    std::unique_ptr<EditorSignals> m_editorSignals;
};

} // namespace Tarvel::JuceTarvelLib
