#pragma once

// The feedback display plus the modulation amount of a destination: while a modulation source
// is being assigned, the amount (the "mod-amount" entry) is drawn as a span from the main value
// and dragged with dead zones around zero and at the ends of the travel.
//
// Thread: message thread only.

#include <boost/signals2/signal.hpp>

#include "core/binding/ModulationManagerDest.h"
#include "WithFeedback.h"

namespace Tarvel::JuceTarvelLib
{

class WithModulationDisplay : public WithFeedback, public ModulationManagerDest
{
public:
    static void AddAttributeDescriptors(AttributeTable& table);
    void Init(const rapidxml::xml_node<>& node, const std::string& name, DeclarativeUI::SShared& context,
              const DeclarativeUI::ParametersAttributes& params);
    void Paint(juce::Graphics& g);
    bool HandleMouseEvent(int32_t kind, const juce::MouseEvent& e, int32_t& paramId);
    float GetSensitivity(const juce::MouseEvent& e, int32_t paramId);
    DragValue ComputeDragValue(float base, float delta, int32_t paramId);
    void FillTooltip(std::vector<DeclarativeUI::ParamTooltipInfo>& lines);
    void OnParamValueChanged(int32_t paramId);

    // The start of the drawn span, and the span's length for an amount.
    virtual float GetModulationBase();
    virtual float MapModulationAmount(float amount) { return amount; }

    // ModulationManagerDest
    int32_t GetModAmountIndex() const override { return mAmountIndex; }
    int32_t GetModActivatedIndex() const override { return mActivatedIndex; }
    int32_t GetAssignedIndex() const override { return mAssignedIndex; }
    void SetDestIndex(uint64_t index) override;
    float GetNeutralAmount() const override { return 0.5f; }
    void SetModulationEditable(bool editable) override { SetModulationActive(editable); }

    // Shows or hides the modulation display (the amount span and its drag).
    void SetModulationActive(bool active);

    void SetBipolarAmount(bool bipolar);
    // The dragged amount with its dead zones (the centre, and the span's end meeting 0 or 1).
    static DragValue ComputeAmountDrag(float a, float delta, float g, float deadZone);

    juce::Colour mModColour{0xFFE88723u};
    juce::Colour mInactiveColour{0xFFA0A0A0u};
    juce::Colour mNoAmountColour{0xFFA0A0A0u};
    juce::Colour mHoverColour{0x00FFFFFFu};
    int32_t mAmountClick = 0;
    int32_t mBaseClick = 1;
    bool mModReverse = false;
    bool mShowEmptyAmount = false;
    bool mDestIndexAsOffset = false;
    float mRangeMultiplier = 1.f;
    float mDeadZone = 0.075f;
    int32_t mAmountIndex = -1;
    int32_t mActivatedIndex = -1;
    bool mModulationActive = false;
    bool mBipolarAmount = false;
    bool mAssignAlwaysOn = false;
    boost::signals2::signal<void(int)> mHasModulation;
    float mLastAmount = 0.5f;
    bool mLastActivated = false;
    bool mShowSliderWhenAssigning = false;

private:
    int32_t AmountId() const;
    float Amount();
    bool IsActivated();
    void EmitHasModulation();
};

} // namespace Tarvel::JuceTarvelLib
