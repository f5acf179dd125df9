#pragma once

// The base of the multi-segment envelope editors: a curve of 2 to maxPoints points joined by
// segments that can be bent, drawn as a glowing line over a fill. A left click on the
// background adds a point (and goes on dragging it), a right click on a point removes it at
// release, a handle in the middle of each segment bends it and a double click on the handle
// straightens it. The editor keeps its own copy of the curve (x, y, random ranges per point,
// tension per segment); where the values come from and where edits go is the derived
// editor's business (the pure operations below).
//
// Points, handles and markers stay in their slots: inserting or removing a point moves the
// model, and every slot is placed again from it.
//
// Thread: the message thread only.

#include <memory>
#include <string>
#include <vector>

#include "core/component/SmartComponent.h"
#include "rest/widgets/points/BendableSegment.h"
#include "rest/widgets/points/DraggablePoint.h"
#include "rest/widgets/points/IMouseBoundsScrollComp.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SShared;
struct ParametersAttributes;
} // namespace DeclarativeUI

class IMultiPointEnvelopeEditor : public DeclarativeUI::SmartComponent,
                                  public DraggablePoint::Owner,
                                  public IMouseBoundsScrollComp
{
public:
    // The handle in the middle of a segment; dragging it up or down bends the segment.
    class BendableSegment : public DeclarativeUI::SmartComponent
    {
    public:
        BendableSegment(const std::string& name, IMultiPointEnvelopeEditor* editor, int index);

        void mouseEnter(const juce::MouseEvent& e) override;
        void mouseExit(const juce::MouseEvent& e) override;
        void mouseDown(const juce::MouseEvent& e) override;
        void mouseDrag(const juce::MouseEvent& e) override;
        void mouseUp(const juce::MouseEvent& e) override;
        void mouseDoubleClick(const juce::MouseEvent& e) override;
        void PaintDrawables(juce::Graphics& g) override;

        IMultiPointEnvelopeEditor* editor;
        int index;
        // maxTension-scaled: 0 straight.
        float curvature = 0.0f;
        float lastDragY = 0.0f;
    };

    // How add-ons follow the points.
    class EnvelopeListener
    {
    public:
        virtual ~EnvelopeListener() = default;
        virtual void OnEnvelopePointAdded(int index) = 0;
        // The removal goes ahead only when every listener agrees.
        virtual bool OnEnvelopePointRemoving(int index) = 0;
        virtual void OnEnvelopePointMoved(DraggablePoint* point, int index) = 0;
    };

    explicit IMultiPointEnvelopeEditor(const std::string& name);
    ~IMultiPointEnvelopeEditor() override;

    // The model as the derived editor holds it.
    virtual int GetNumPoints() = 0;
    virtual float GetPointX(int i) = 0;
    virtual float GetPointY(int i) = 0;
    virtual float GetSegmentTension(int i) = 0;
    virtual float GetRandomX(int) { return 0.0f; }
    virtual float GetRandomY(int) { return 0.0f; }
    // Pixel to model and back; previousIndex is the point before the one being placed.
    virtual float PixelToX(int px, int previousIndex) = 0;
    virtual float PixelToY(int py) = 0;
    virtual int XToPixel(int i) = 0;
    virtual int YToPixel(int i) = 0;
    // Writing the editor's copy back.
    virtual void SendPoint(int i) = 0;
    virtual void SendPointCount() = 0;
    virtual void SendTension(int i) = 0;
    virtual void SendRandom(int) {}
    virtual void SendAddedPoint(int) {}
    virtual void SendRemovedPoint(int) {}
    virtual void OnPointAdded(int i);
    virtual void OnPointRemoved(int i);
    virtual bool CanRemoveLastPoint() { return false; }

    // Returns the new point's index, or -1 on a full editor.
    virtual int AddPoint(int px, int py, float leftTension, float rightTension, bool notify);
    virtual void RemovePoint(int i, bool notify);
    virtual void MovePoint(int px, int py, int i, bool send, bool moveFollowing);
    virtual void RebuildPoints(bool sendLastPoint);
    virtual void SetBipolar(bool on);
    // Reads the editor's attributes; points are created later, by RebuildPoints. Errors are
    // Tarvel::CException.
    virtual void InitFromXML(const DeclarativeUI::ParametersAttributes& parameters, const rapidxml::xml_node<>& node,
                             DeclarativeUI::SShared& context);
    virtual void SetNumPoints(int n);
    virtual void SetEditedPoint(int i, bool send);
    virtual BendableSegment* CreateSegment(const std::string& name, int i);
    virtual int ClampPointX(int i, int px, bool limitToRoom);
    virtual int ClampPointY(int, int py) { return py; }
    virtual void OnSegmentBent(int i);
    virtual void UpdatePoint(int i);
    virtual void UpdateCurvePath();
    virtual void NotifyPointMoved(int i);
    virtual void SendFrom(int i);

    // The segment whose left point is the last one left of px (numPoints - 1 past the last,
    // -1 before the first).
    int SegmentIndexAt(int px);
    void UpdateSegmentHandle(int i);
    void UpdateSegmentsFrom(int i);
    void UpdatePointsFrom(int i);
    // The curve cut at two x positions, with the same drops to the baseline 5 pixels beyond.
    juce::Path PathBetween(float left, float right) const;
    // Where the fill under the curve ends: the middle when bipolar, else the bottom edge (or the
    // centre line of points at level 0 without "fill-bottom").
    float Baseline() const;
    // Display level of a pixel y (the vertical scale "level" around the baseline).
    float DisplayY(float y) const;
    int GetPointSize() const;
    int GetHandleWidth() const;
    int GetHandleHeight() const;

    void AddEnvelopeListener(EnvelopeListener* listener);
    void RemoveEnvelopeListener(EnvelopeListener* listener);

    // DraggablePoint::Owner.
    void OnPointDragged(DraggablePoint* point, int index, juce::Point<int> centre, const juce::MouseEvent& e) override;
    void OnPointMouseUp(DraggablePoint* point, int index, juce::Point<int> centre, const juce::MouseEvent& e) override;
    void OnPointMouseDown(DraggablePoint* point, int index, juce::Point<int> centre,
                          const juce::MouseEvent& e) override;
    void OnPointDoubleClicked(DraggablePoint* point, int index, const juce::MouseEvent& e) override;
    void OnPointMouseEnter(DraggablePoint* point, int index, const juce::MouseEvent& e) override;
    void OnPointMouseExit(DraggablePoint* point, int index, const juce::MouseEvent& e) override;
    // IMouseBoundsScrollComp: never the first point.
    DraggablePoint* GetDraggedPoint(int index) override;

    void UpdateAfterChildrenLoading() override;
    void UpdateChildrenLayout() override;
    void PaintDrawables(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;

    // Children by slot; null outside the slots in use.
    DraggablePoint* GetPoint(int i) const;
    BendableSegment* GetSegment(int i) const;
    RandomnessMarker* GetMarker(int i) const;
    const juce::Path& GetCurvePath() const { return curvePath; }

    // The model and settings, read by the derived editors and their tests.
    float maxTension = 10.0f;
    int referenceHeight = 0;
    int minPoints = 2;
    int maxPoints = 2;
    float segmentThickness = 3.0f;
    float widgetsScale = 1.0f;
    bool fillBottom = true;
    bool showRandom = false;
    bool removeOnRelease = false;
    std::vector<float> x, y, randomX, randomY;
    std::vector<float> tension;
    int numPoints = 0;
    int pressedNewPoint = -1;
    int editedPoint = 0;
    int rememberedPoint = 0;
    bool constrainedLastPoint = true;
    bool usingRates = false;
    bool invertedRates = false;
    float level = 1.0f;
    juce::Colour segmentColour{0x00000000u};
    juce::Colour bipolarLineColour{0x00000000u};
    float alphaMultiplier = 1.0f;
    float fillAlpha = 0.3f;
    bool drawGlow = true;
    bool drawAlpha = true;
    bool prettyAlpha = false;
    bool canAddPoints = true;
    bool bipolar = false;
    bool xRelative = false;
    bool forceRelativeMove = false;
    bool setValueOnMouseUp = false;
    bool hasTension = true;
    bool yEditable = true;

protected:
    // Sends "PointMoved"(i).
    void EmitPointMoved(int i);
    // Gesture brackets on the parameters of a point or a segment (nothing in the base).
    virtual void BeginPointGesture(int) {}
    virtual void EndPointGesture(int) {}
    virtual void BeginSegmentGesture(int) {}
    virtual void EndSegmentGesture(int) {}
    // The four model vectors sized for maxPoints.
    void ResizeModel();
    void DeleteChildren();
    void AddPointSlot(const std::string& name, int index, juce::Point<int> centre);
    void AddSegmentSlot(int index);
    void AddMarkerSlot(int index, juce::Point<int> centre);

    // Path rebuilds are held while many points move at once, then done once.
    class PathBatch
    {
    public:
        explicit PathBatch(IMultiPointEnvelopeEditor& editor);
        ~PathBatch();
        PathBatch(const PathBatch&) = delete;
        PathBatch& operator=(const PathBatch&) = delete;

    private:
        IMultiPointEnvelopeEditor& m_editor;
    };

    std::vector<std::unique_ptr<DraggablePoint>> points;
    std::vector<std::unique_ptr<RandomnessMarker>> markers;
    std::vector<std::unique_ptr<BendableSegment>> segments;
    std::vector<EnvelopeListener*> listeners;
    juce::Path curvePath;

private:
    friend class BendableSegment;
    struct Signals;
    std::unique_ptr<Signals> m_signals;
    int m_pathBatch = 0;
    bool m_pathPending = false;
};

// Straight, or with its bend: the curvature of a tension (0.5 straight) and back.
float CurvatureOfTension(float tension, float maxTension);
float TensionOfCurvature(float curvature, float maxTension);

} // namespace Tarvel::JuceTarvelLib
