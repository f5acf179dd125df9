#pragma once

// Equaliser and filter responses drawn over the live spectrum. Four kinds, by
// "filter-curve-type": ready-made response curves from data parameters ("feedback"), a
// five-section shelf and bell equaliser computed from nine parameters ("force-eq"), a low-pass
// plus high-pass pair from four ("force-filter"), and a plateau between a high-pass and a
// low-pass frequency ("simple-hp-lp"). The last three have handles that the mouse drags.
//
// Thread: as Spectrum. Fades step once per OpenGL frame, in the view's OpenGL pass under the
// message manager's lock.

#include <array>

#include "rest/widgets/spectrum/Spectrum.h"

namespace Tarvel::JuceTarvelLib
{

class EQSpectrum : public Spectrum
{
public:
    enum Mode : int32_t
    {
        FeedbackMode = 0,
        ForceEqMode = 1,
        ForceFilterMode = 2,
        SimpleHpLpMode = 3,
    };
    // The parameter roles of the computed modes, in their binding order.
    enum EqRole : size_t
    {
        LowShelfFrequency,
        LowShelfGain,
        LowShelfCurve,
        BellFrequency,
        BellGain,
        BellQ,
        HighShelfFrequency,
        HighShelfGain,
        HighShelfCurve,
    };
    enum FilterRole : size_t
    {
        LowPassFrequency,
        LowPassResonance,
        HighPassFrequency,
        HighPassResonance,
    };
    enum PlateauRole : size_t
    {
        PlateauHighPass,
        PlateauLowPass,
    };
    enum SectionType : int32_t
    {
        PeakSection = 4,
        HighShelfSection = 5,
        LowShelfSection = 6,
    };

    // A colour easing from start to target over a number of OpenGL frames.
    struct ColourFade
    {
        juce::Colour start;
        juce::Colour current;
        juce::Colour target;
        int32_t steps = 1;
        int32_t counter = -1; // -1: idle
        int32_t easing = 1;
        juce::Colour Step();
        void Restart(juce::Colour to);
        void Set(juce::Colour colour);
    };

    struct Filter
    {
        std::vector<float> response; // dB per column
        GLPoints curve;
        std::vector<float> stroke;
        juce::Colour colour{0xFFFFE4C4u};
        float thickness = 4.0f;
        bool display = true;
        bool hasData = true;
        ColourFade fade;
    };

    // What the creator hands over: the streams, and per mode the ids the widget binds.
    struct Binding
    {
        Mode mode = FeedbackMode;
        std::vector<int32_t> streamIds;
        std::vector<int32_t> feedbackIds; // feedback mode
        int32_t widthId = -1;             // feedback mode
        std::vector<int32_t> roleIds;     // 9, 4 or 2 ids in role order
        int32_t editedBandId = -1;
    };

    EQSpectrum(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
               const Binding& binding);

    // The "eq_spectrum" element; none for an unknown "filter-curve-type". Errors are
    // Tarvel::CException.
    static std::unique_ptr<EQSpectrum> Create(const XmlNode& node, const std::string& name,
                                              DeclarativeUI::SShared& context,
                                              DeclarativeUI::IParameterControllerGenerator* generator);
    using Spectrum::InitFromXML;
    void InitFromXML(const XmlNode& node, const std::string& name, DeclarativeUI::SShared& context,
                     size_t streamCount) override;

    // 10 log10 |H|^2 of one section at frequency f.
    static double SectionDb(int32_t type, double f, double f0, double q, double gainDb);
    // The response of the computed modes at frequency f, in dB.
    double EqResponseAt(double f) const;
    double FilterResponseAt(double f) const;
    void ComputeEqResponse();
    void ComputeFilterResponse();

    // SmartComponent
    void UpdateChildrenLayout() override;
    void PaintDrawables(juce::Graphics& g) override;
    void RenderOpenGLContent() override;
    void mouseMove(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;
    // IViewControlled
    void UpdateViewFromModel(int32_t id) override;
    void AppendParameterInfo(std::vector<DeclarativeUI::ParamTooltipInfo>& list) override;
    void AppendTooltipInfo(std::vector<DeclarativeUI::ParamTooltipInfo>& list) override;
    // juce::Timer
    void timerCallback() override;

    // Handle i in OpenGL coordinates (y up).
    juce::Point<float> GetHandlePosition(int handle) const;
    int GetHandleCount() const;
    // The first handle under a point given from the top-left; -1 for none.
    int HitTest(juce::Point<float> mouse) const;
    bool IsHandleHovered(int handle) const;

    // Slots.
    void DisplayFilter(int number, int show);
    void FillBetweenFilters(const std::string& pair, int on);
    void SetFillBetweenFiltersColour(const std::string& text);
    void SetFilterColour(const std::string& text, int number);

    Mode GetMode() const { return m_mode; }
    std::vector<Filter>& GetFilters() { return m_filters; }
    const std::vector<Filter>& GetFilters() const { return m_filters; }
    const std::vector<int32_t>& GetRoleIds() const { return m_roleIds; }
    int32_t GetEditedBandId() const { return m_editedBandId; }
    int GetSelectedHandle() const { return m_selectedHandle; }
    int GetDraggedHandle() const { return m_draggedHandle; }
    const std::vector<std::pair<int, int>>& GetFillPairs() const { return m_fillPairs; }
    // The recompute flag: set by parameter updates and layout, cleared by the timer.
    bool IsRecomputePending() const { return m_recompute; }
    // The parameter's value in its own units, and a write of one.
    float ValueOf(int32_t id);
    void WriteValue(int32_t id, float value, bool notify);

    float filterMinDb = -30.0f;
    float filterMaxDb = 20.0f;
    juce::Colour legendColour{0xFFFFE4C4u};
    juce::Colour fillBetweenColour{0xFFFFE4C4u};
    juce::Colour controlPointsColour{0xFFFFFFFFu};
    juce::Colour selectedFillColour{0xFF555555u};
    juce::Colour selectedBorderColour{0xFF555555u};
    bool rightClickControl = false;
    bool simpleCircleStyle = false;
    bool resetFrequency = true;

private:
    float NormalisedOf(size_t role);
    float ValueOfRole(size_t role);
    void ResetParam(int32_t id);
    void StepFades();

    Mode m_mode;
    std::vector<int32_t> m_feedbackIds;
    int32_t m_widthId;
    std::vector<int32_t> m_roleIds;
    int32_t m_editedBandId;
    std::vector<Filter> m_filters;
    bool m_recompute = false;
    std::vector<std::pair<int, int>> m_fillPairs;
    ColourFade m_fillFade;
    int32_t m_fadeSteps = 1;
    juce::Point<int> m_hover{-100, -100};
    juce::Point<int> m_dragOffset;
    juce::Point<int> m_lastMouse;
    int m_draggedHandle = -1;
    int m_selectedHandle = -1;
    bool m_rightDrag = false;
    std::vector<int32_t> m_gestureIds;
};

} // namespace Tarvel::JuceTarvelLib
