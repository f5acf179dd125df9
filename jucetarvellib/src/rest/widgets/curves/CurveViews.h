#pragma once

// Curves held by a data parameter (32-bit float samples between -1 and 1, +1 at the top).
// CurveSmallView ("curve-small-view") draws one, optionally stepped ("Quantization"), with a
// tracking highlight that lights what a play position just crossed ("Tracking", "Active") and
// the trails of up to 32 voices ("Remanence"). CurveEditor ("curve-editor") lets the user draw
// into it with eight tools and keeps an undo and redo history of the curve.
//
// Thread: the message thread only.

#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/binding/IViewControlled.h"
#include "core/component/IDrawableComponent.h"
#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
struct ParametersAttributes;
}

// The (id, name) pairs a curve widget binds; "Curve" first so that it is the main parameter.
using CurveParamList = std::vector<std::pair<int32_t, std::string>>;
CurveParamList CurveParamsFrom(const DeclarativeUI::ParametersAttributes& attributes);

class CurveSmallView : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    static constexpr int kVoices = 32;

    CurveSmallView(const std::string& name, const CurveParamList& params, juce::Colour colour,
                   DeclarativeUI::IParameterControllerGenerator* generator);

    // The creator of "curve-small-view".
    static std::unique_ptr<CurveSmallView> Create(const rapidxml::xml_node<>& node, const std::string& title,
                                                  DeclarativeUI::SShared& context);

    void UpdateAfterChildrenLoading() override;
    void PaintDrawables(juce::Graphics& g) override;
    void UpdateViewFromModel(int32_t id) override;

    bool IsCurveParamDataValid();
    void UpdateQuantization();
    void UpdateRemanence();
    void UpdateTrackingAges();
    void UpdateTrackingGradient();

    // Plain accessors.
    int GetPointCount() const { return m_pointCount; }
    int GetQuantizationSteps() const { return m_quantizationSteps; }
    int GetRemanenceDepth() const { return m_remanenceDepth; }
    const std::vector<int>& GetTrackingAges() const { return m_trackingAges; }
    int GetTrackingDirection() const { return m_trackingDirection; }
    int GetTrackingPosition() const { return m_trackingPosition; }
    bool IsShowingTracking() const { return m_showTracking; }
    const juce::Path& GetCurvePath() const { return m_curvePath; }
    const juce::Path& GetDotsPath() const { return m_dotsPath; }
    const std::vector<juce::Path>& GetRemanencePaths() const { return m_remanencePaths; }
    const juce::ColourGradient& GetTrackingGradient() const { return m_trackingGradient; }
    juce::Colour GetCurveColour() const { return m_curveColour; }
    juce::Colour GetLightColour() const { return m_lightColour; }

    // The pixel row of a sample value at the widget's height.
    int YOf(float value) const;
    // The sample index a quantised curve shows at index i.
    int QuantisedIndex(int i) const;
    // Alpha of a tracking age: opaque when fresh, transparent at 100.
    static juce::uint8 AgeAlpha(int age);

protected:
    // The samples of the curve parameter, read from its data block.
    std::vector<float> ReadCurve();
    std::span<const uint8_t> BlockOf(int32_t id);
    float ValueOf(int32_t id);

    int32_t m_curveParamId = -1;
    int32_t m_trackingParamId = -1;
    int32_t m_remanenceParamId = -1;
    int32_t m_quantizationParamId = -1;
    int32_t m_activeParamId = -1;
    juce::Colour m_curveColour;
    juce::Colour m_lightColour;
    int m_pointCount = 0;
    float m_halfSpan = 0.0f;
    int m_remanenceDepth = 0;
    int m_quantizationSteps = 0;
    std::vector<int> m_trackingAges;
    int m_trackingDirection = 0;
    int m_trackingPosition = 0;
    int m_referenceHeight = 0;
    bool m_showTracking = true;
    juce::Path m_curvePath;
    std::vector<juce::Path> m_remanencePaths;
    juce::Path m_dotsPath;
    // The voices' dots as centres, all of one diameter, for painting them from one image.
    std::vector<juce::Point<float>> m_dotCentres;
    float m_dotDiameter = 0.0f;
    juce::ColourGradient m_trackingGradient;
};

class CurveEditor : public CurveSmallView, public DeclarativeUI::IDrawableComponent
{
public:
    enum Tool : int
    {
        Pencil = 0,
        Line = 1,
        Exponential = 2,
        Sine = 3,
        Noise = 4,
        Square = 5,
        Flatten = 6,
        Curvature = 7,
    };
    static constexpr juce::uint32 kToolColour = 0xFFFF00FFu;

    CurveEditor(const std::string& name, const CurveParamList& params, juce::Colour colour, float glowSize,
                float alphaValue, DeclarativeUI::IParameterControllerGenerator* generator);

    // The creator of "curve-editor".
    static std::unique_ptr<CurveEditor> Create(const rapidxml::xml_node<>& node, const std::string& title,
                                               DeclarativeUI::SShared& context);

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void UpdateAfterChildrenLoading() override;
    void PaintDrawables(juce::Graphics& g) override;
    void UpdateChildrenLayout() override;
    void UpdateViewFromModel(int32_t id) override;

    // The steps of a stroke, by pixel position (tests drive them without a pointer).
    void Press(juce::Point<float> pixel);
    void Drag(juce::Point<float> pixel);
    void Release(juce::Point<float> pixel);

    void ApplyTool(juce::Point<float> p);
    void DrawLine(std::vector<float>& target, juce::Point<float> from, juce::Point<float> to) const;
    void DrawExponential(float endValue);
    void PushUndoSnapshot();
    void Undo();
    void Redo();
    void RebuildPaths();

    // The curve point (-1 ... 1 both ways, +1 at the top) of a pixel position.
    juce::Point<float> ToCurve(juce::Point<float> pixel) const;
    int IndexOf(float curveX) const;

    int GetToolMode() const { return m_toolMode; }
    void SetToolMode(int mode) { m_toolMode = mode; }
    float GetCurvature() const { return m_curvature; }
    size_t GetUndoCount() const { return m_undoHistory.size(); }
    size_t GetRedoCount() const { return m_redoHistory.size(); }
    const juce::Path& GetToolPath() const { return m_toolPath; }
    const juce::Path& GetAreaPath() const { return m_areaPath; }

private:
    // Writes the samples to the curve parameter.
    void WriteCurve(const std::vector<float>& samples, bool notify);
    // The copy of the curve the tools edit before it is written back.
    std::vector<float>& Working();

    int m_toolMode = Pencil;
    float m_curvature = 1.0f;
    juce::Colour m_toolColour{kToolColour};
    float m_glowSize = 1.0f;
    float m_alphaValue = 1.0f;
    juce::Point<float> m_lastPoint;
    juce::Point<float> m_pressPoint;
    juce::Point<float> m_rangeStart;
    juce::Point<float> m_rangeEnd;
    std::pair<float, float> m_savedRange{0.0f, 0.0f};
    juce::Point<float> m_savedEndPoint;
    std::vector<float> m_toolBuffer;
    std::vector<float> m_working;
    bool m_toolActive = false;
    bool m_drawingFreehand = false;
    bool m_restoringHistory = false;
    int32_t m_noiseSeed = 0;
    juce::Path m_toolPath;
    juce::Path m_areaPath;
    std::deque<std::vector<float>> m_undoHistory;
    std::deque<std::vector<float>> m_redoHistory;
    bool m_childrenLoaded = false;

    // The glowing curve and its area change far less often than the voices move: they are
    // drawn once into an image and reused while the paths, size and colours stay the same.
    // Most of that image is transparent: only the bands of columns that hold pixels are painted
    // (in image pixels, each with a margin of transparent ones).
    struct GlowCache
    {
        juce::Image image;
        juce::Path curve, area;
        juce::Rectangle<int> size;
        float scale = 0.0f;
        juce::RectangleList<int> drawn;
    } m_curveLayer;
    // One glowing dot, drawn at every voice's place; only its part that holds pixels (with a
    // margin of transparent ones) is copied.
    struct DotSprite
    {
        juce::Image image;
        float diameter = 0.0f, glow = 0.0f, scale = 0.0f;
        juce::Rectangle<int> drawn;
    } m_dotSprite;
    void PaintCurveLayer(juce::Graphics& g, float a, float glow);
    void PaintDots(juce::Graphics& g, float a, float glow);
};

} // namespace Tarvel::JuceTarvelLib
