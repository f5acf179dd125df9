#pragma once

// "adsrenvelope": an envelope of the classic shape (optional start level and delay, attack to a
// peak, decay to the sustain level, optional plateau, release to an end level) bound to up to
// sixteen parameters by role name. Five draggable points sit on its corners and, when asked,
// three handles bend the attack, decay and release curves. A running envelope's position (the
// feedback roles) shows as a dot on the curve; with a "feedback-type" the whole curve is drawn
// by the "common/FunctionTracer" shader instead of software painting. Several envelopes can
// share one area: "adsrenvelope_status" picks the editable one by its "index".
//
// Thread: the message thread, except RenderOpenGLContent, which runs on the render thread while
// the view holds the message manager's lock; it rebuilds the vertices the message thread marked
// dirty.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/binding/IViewControlledWithParamList.h"
#include "core/component/SmartComponent.h"
#include "rest/widgets/points/BendableSegment.h"
#include "rest/widgets/points/DraggablePoint.h"
#include "rest/widgets/points/IMouseBoundsScrollComp.h"

namespace Tarvel::JuceTarvelLib
{

class ADSREnvelope : public DeclarativeUI::SmartComponent,
                     public DeclarativeUI::IViewControlledWithParamList,
                     public DraggablePoint::Owner,
                     public BendableSegment::Owner,
                     public IMouseBoundsScrollComp
{
public:
    enum Role
    {
        Attack,
        Decay,
        Sustain,
        Release,
        Delay,
        AttackCurve,
        DecayCurve,
        ReleaseCurve,
        Peak,
        InitialPeak,
        ReleaseLevel,
        FeedbackPhase,
        FeedbackPosition,
        EditedPoint,
        AmplitudeStart,
        FeedbackValue,
        RoleCount
    };
    static const std::vector<std::string>& RoleNames();

    struct Settings
    {
        int32_t index = -1;
        int32_t sustainStyle = 0; // 0 none, 1 image, 2 line
        double sustainSize = 1.0;
        bool usingRates = false;
        bool linearTime = true;
        bool shiftDragEnable = false;
        bool drawGlow = true;
        bool fillBelow = true;
        bool prettyAlpha = false;
        bool bipolar = false;
        float lineThickness = 4.0f;
        float prettyAlphaAmount = 0.3f;
        juce::Colour defaultColour{static_cast<juce::uint8>(0x65), static_cast<juce::uint8>(0x51),
                                   static_cast<juce::uint8>(0xD0), static_cast<juce::uint8>(76)};
        juce::Colour hlColour{0x0000A8FFu};
        double fakeDecayReleaseCurve = 0.0;
        double fakeReleaseCurve = 0.0;
        float widgetsScale = 1.0f;
        bool allowCurveEdition = false;
        juce::Colour gridColour{0x00FFFFFFu};
        int32_t horizontalGrid = 1;
        int32_t verticalGrid = 1;
        juce::Colour segmentPointColour{0x00FFFFFFu};
        juce::Colour feedbackColour{0xFFFFFFFFu};
        float feedbackWidth = -1.0f;
        float feedbackPointSize = 25.6f;
        float pointSize = 64.0f;
        std::optional<int32_t> feedbackType;
    };

    using Clock = std::function<int64_t()>; // nanoseconds of a steady clock

    // Throws Tarvel::CException for a missing required role or both feedback roles bound.
    ADSREnvelope(const std::string& name, const DeclarativeUI::ParamListSpec& spec,
                 DeclarativeUI::IParameterControllerGenerator* generator, bool shiftDragEnable);
    ~ADSREnvelope() override;

    // The creator of "adsrenvelope". Errors are Tarvel::CException.
    static std::unique_ptr<ADSREnvelope> Create(const rapidxml::xml_node<>& node, const std::string& name,
                                                DeclarativeUI::SShared& context,
                                                DeclarativeUI::IParameterControllerGenerator* generator);

    void SetStatus(int32_t status);
    void SendLastPointPosition();
    // Pixels for times and levels, the value for curvatures; whether it changed.
    bool UpdateRoleValue(int role);
    void ApplyRole(int role, bool noCascade);
    int ConstrainDragX(int i, int x, bool shift);
    void BuildVertices();
    void SetClock(Clock clock) { m_clock = std::move(clock); }
    // The colour of grid column c of the software painting and of the OpenGL grid.
    juce::Colour GridColumnColour(int c) const;
    // The curve as painted, one sample per pixel on bent segments; dotX is where the running
    // envelope's level crosses the feedback segment.
    juce::Path BuildPath(float& dotX) const;
    // The feedback dot's centre, when one is drawn.
    std::optional<juce::Point<float>> FeedbackDot() const;

    // The runtime attributes ("adsrenvelope"): a setter stores the value and repaints when it
    // changed; the plateau and the points follow at the next layout.
    const AttributeTable& GetAttributeDescriptors() const override;
    int32_t GetIndex() const { return settings.index; }
    void SetIndex(int32_t v) { Change(settings.index, v); }
    int32_t GetSustainStyle() const { return settings.sustainStyle; }
    void SetSustainStyle(int32_t v) { Change(settings.sustainStyle, v); }
    float GetSustainSize() const { return static_cast<float>(settings.sustainSize); }
    void SetSustainSize(float v) { Change(settings.sustainSize, static_cast<double>(v)); }
    bool GetUsingRates() const { return settings.usingRates; }
    void SetUsingRates(bool v) { Change(settings.usingRates, v); }
    bool GetLinearTime() const { return settings.linearTime; }
    void SetLinearTime(bool v) { Change(settings.linearTime, v); }
    juce::Colour GetDefaultColour() const { return settings.defaultColour; }
    void SetDefaultColour(juce::Colour v) { Change(settings.defaultColour, v); }
    juce::Colour GetHlColour() const { return settings.hlColour; }
    void SetHlColour(juce::Colour v) { Change(settings.hlColour, v); }
    bool GetDrawGlow() const { return settings.drawGlow; }
    void SetDrawGlow(bool v) { Change(settings.drawGlow, v); }
    bool GetShiftDragEnable() const { return settings.shiftDragEnable; }
    void SetShiftDragEnable(bool v) { Change(settings.shiftDragEnable, v); }

    bool hitTest(int x, int y) override;
    void UpdateAfterChildrenLoading() override;
    void PaintDrawables(juce::Graphics& g) override;
    void RenderOpenGLContent() override;
    void UpdateChildrenLayout() override;
    bool RegisterSlotImpl(const std::string& name) override;
    void UpdateViewFromModel(int32_t id) override;

    void OnPointDragged(DraggablePoint* point, int index, juce::Point<int> centre, const juce::MouseEvent& e) override;
    void OnPointMouseUp(DraggablePoint* point, int index, juce::Point<int> centre, const juce::MouseEvent& e) override;
    void OnPointMouseDown(DraggablePoint* point, int index, juce::Point<int> centre,
                          const juce::MouseEvent& e) override;
    float GetLastPointPosition() override;

    int GetPointY(int i) override;
    void ApplyCurvature(int i) override;
    void OnCurvatureChanged(int i) override { ApplyCurvature(i); }
    void UpdateSegment(int i) override;
    void NotifySegmentChanged(int, bool) override {}
    float GetMaxCurvature() override;
    void OnSegmentDragged(BendableSegment* segment, int index, juce::Point<int> position,
                          const juce::MouseEvent& e) override;

    DraggablePoint* GetDraggedPoint(int index) override;

    DraggablePoint& GetPoint(int k) const { return *points[static_cast<size_t>(k)]; }
    BendableSegment* GetSegment(int i) const { return segments[static_cast<size_t>(i)]; }
    bool IsBound(int role) const;

    Settings settings;
    std::array<std::unique_ptr<DraggablePoint>, 5> points;
    // Owned by the component's child records; null where absent.
    std::array<BendableSegment*, 3> segments{};
    std::array<float, RoleCount> roleValues{};
    float sustainWidth = 0.0f;
    int32_t status = 3;
    int32_t referenceHeight = 1;
    std::vector<juce::Point<float>> vertices;
    int vertexCount = 0;
    bool verticesDirty = true;
    juce::Point<float> feedbackDot;
    float shaderTime = 0.0f;
    int64_t lastClock = 0;
    bool hasDelay = false;
    bool hasStartPoint = false;

private:
    struct EnvelopeSignals;

    int Cx(int k) const;
    int Cy(int k) const;
    float KFactor() const { return hasDelay ? 4.0f : 3.0f; }
    float Slot() const { return hasDelay ? 0.25f : 0.33333334f; }
    int32_t RoleId(int role) const;
    IParameterController* RoleController(int role) const;
    float SegmentCurvature(int j) const;
    // Phase segment: (start point, end point) of the running envelope's segment.
    std::pair<int, int> PhaseSegment(int e) const;
    void WriteRole(int role, float value, bool notify);
    float TimeValue(int role, float fraction) const;
    juce::Colour CurveColour() const;
    bool DisabledColour(juce::Colour& colour) const;
    void ShowPoints();
    template <class V>
    void Change(V& field, V value)
    {
        if (field == value)
            return;
        field = value;
        repaint();
    }

    float m_dragOrigin = 0.0f;
    std::unique_ptr<EnvelopeSignals> m_signals;
    Clock m_clock;
};

} // namespace Tarvel::JuceTarvelLib
