#pragma once

// The trim and loop overlay of a waveform ("samplemarker"): four draggable markers (sample
// start and end, loop start and end) bound to parameters by title, kept in order and a minimum
// loop length apart, plus display-only tune and playback lines. It follows the waveform's zoom
// through "NewZoom", takes the minimum loop length from the sample's length, and draws with
// OpenGL.
//
// Thread: the message thread, except the drawing, which runs on the OpenGL render thread while
// it holds the message manager's lock, so the values and shapes need no lock of their own.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <rapidxml.hpp>

#include "core/binding/IViewControlled.h"
#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

class SampleMarker : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    enum Marker
    {
        kSampleStart = 0,
        kSampleEnd = 1,
        kLoopStart = 2,
        kLoopEnd = 3,
        kNone = 4
    };
    enum Role
    {
        kRoleLoopActive = 4,
        kRoleTunePosition = 5,
        kRoleFeedback = 6,
        kRoleCount = 7
    };
    using Triangle = std::array<juce::Point<float>, 3>;

    // The creator of "samplemarker". Errors are Tarvel::CException.
    static std::unique_ptr<SampleMarker> Create(const rapidxml::xml_node<>& node, const std::string& name,
                                                DeclarativeUI::SShared& context,
                                                DeclarativeUI::IParameterControllerGenerator* generator);

    SampleMarker(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                 const std::vector<int32_t>& ids, const std::vector<std::string>& titles);
    ~SampleMarker() override;

    virtual void GetMargins(float width, float height, float& xOffset);
    virtual float ClampValue(float value);
    virtual void RebuildShapes();
    virtual void OnZoomChanged() {}
    virtual void BeforeDraw() {}
    virtual void AfterDraw() {}

    void mouseMove(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void RenderOpenGLContent() override;
    void UpdateChildrenLayout() override;
    void UpdateViewFromModel(int32_t id) override;
    const AttributeTable& GetAttributeDescriptors() const override;

    int HitTestMarker(float px, float py) const;
    void SetMarkerValue(int32_t paramId, float value, bool force);
    // The x of a normalised position in the current zoom.
    float XOf(float value) const;

    float GetValue(int marker) const { return m_values[static_cast<size_t>(marker)]; }
    const Triangle& GetShape(int marker) const { return m_shapes[static_cast<size_t>(marker)]; }
    int GetHover() const { return m_hover; }
    float GetMinLoop() const { return m_minLoop; }
    float GetLoopSize() const { return m_loopSize; }
    bool IsLoopActive() const { return m_loopActive; }
    float GetFeedback() const { return m_feedback; }
    float GetTunePosition() const { return m_tunePosition; }
    float GetViewStart() const { return m_viewStart; }
    float GetViewWidth() const { return m_viewWidth; }
    int32_t GetRoleId(int role) const;

    // The colours, also published in the attribute table.
    juce::Colour GetSampleMarkerColour() const { return m_sampleMarkerColour; }
    void SetSampleMarkerColour(juce::Colour colour);
    juce::Colour GetLoopMarkerColour() const { return m_loopMarkerColour; }
    void SetLoopMarkerColour(juce::Colour colour);
    juce::Colour GetMarkerHoverColour() const { return m_markerHoverColour; }
    void SetMarkerHoverColour(juce::Colour colour);
    juce::Colour GetLoopFillColour() const { return m_loopFillColour; }
    void SetLoopFillColour(juce::Colour colour);

    // Settings from the description.
    int32_t minLoopFrames = 0;
    float minLoopMs = 1.0f;
    float markerHeightRatio = 0.15f;
    bool fillOutsideMarkers = true;
    bool hideLoopMarkersWhenInactive = false;
    bool withBottomLine = false;
    int32_t loopMarkersShape = 0; // 0 half, 1 full
    bool preserveLoopSize = false;

private:
    struct OwnSignals;

    void BuildMarkerShape(int marker);
    bool HasRole(int role) const { return m_roles[static_cast<size_t>(role)] >= 0; }
    float ParamValue(int role);
    void SetParam(int role, float value, bool notify);
    // Moves a marker pushed by another one, when its parameter exists and the value changes.
    void Push(int marker, float value);
    // The colour of a marker as drawn now.
    juce::Colour MarkerColour(int marker) const;

    std::vector<int32_t> m_ids;
    std::array<float, 4> m_values{0.0f, 1.0f, 0.0f, 1.0f};
    std::array<juce::Colour, 4> m_markerColours;
    std::array<Triangle, 4> m_shapes{};
    int m_hover = kNone;
    float m_tunePosition = 0.5f;
    float m_feedback = 0.0f;
    float m_xOffset = 0.0f;
    float m_drawWidth = 0.0f;
    float m_viewStart = 0.0f;
    float m_viewWidth = 1.0f;
    float m_minLoop = 0.0f;
    std::array<int32_t, kRoleCount> m_roles{-1, -1, -1, -1, -1, -1, -1};
    bool m_loopActive = false;
    bool m_updateLocked = false;
    bool m_loopMovedWhileInactive = false;
    float m_loopSize = 0.0f;
    bool m_constraintsOff = false;
    juce::Colour m_sampleMarkerColour{0xFFFFFFFFu};
    juce::Colour m_loopMarkerColour{0xFFFFFFFFu};
    juce::Colour m_markerHoverColour{0x00FFFFFFu};
    juce::Colour m_loopFillColour{0x00FFFFFFu};
    std::unique_ptr<OwnSignals> m_signals;
};

} // namespace Tarvel::JuceTarvelLib
