/*
 * Builds one slider class per view and mixin list and routes the view's virtual calls to the
 * mixins at compile time. Create reads the settings, makes the object, binds it, initialises the
 * mixins and ends with a first update from the model. The paint, event and update overrides then
 * fold over the mixins from left to right through small helpers, which call a mixin's function if
 * a concept finds it and otherwise do nothing or return a neutral answer.
 */
#pragma once

// The final class of a slider: one view joined with the feature mixins of a feature set.
// The view paints and handles the pointer; the features are asked in their set's order:
// painting runs the view then every feature, the first feature that consumes a mouse or
// wheel event wins, the first sensitivity other than "no opinion" and the first drag value
// other than -1 win, the last popup anchor wins, and hit tests combine with AND.
//
// Thread: message thread only, like every slider.

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include <memory>
#include <type_traits>

#include "core/binding/ParametersAttributes.h"
#include "language/description/SShared.h"
#include "core/widgets/sliders/ISlider.h"
#include "core/widgets/sliders/features/SliderFeature.h"
#include "core/binding/MidiAssignable.h"
#include "core/widgets/ParamTooltipManager.h"

namespace Tarvel::JuceTarvelLib
{

class WithGhost;

// The feature set without features.
struct NoFeature
{
    static constexpr std::string_view Name = "";
};

// The description name of a view class.
template <class View>
struct SliderViewName
{
    static constexpr std::string_view Value = View::ViewName;
};
template <>
struct SliderViewName<ISlider>
{
    static constexpr std::string_view Value = "slider";
};

namespace SliderComposerDetail
{
// A mixin opts into a hook by having a function that can be called this way. One with another name
// or unsuitable parameters is no compile error: the concept is false and the hook is skipped
// without notice.
template <class F>
concept HasPaint = requires(F f, juce::Graphics& g)
{
    f.Paint(g);
};
template <class F>
concept HasHitTest = requires(F f, int x)
{
    {
        f.HitTest(x, x)
        } -> std::convertible_to<bool>;
};
template <class F>
concept HasMouseEvent = requires(F f, const juce::MouseEvent& e, int32_t& id)
{
    {
        f.HandleMouseEvent(int32_t{}, e, id)
        } -> std::convertible_to<bool>;
};
template <class F>
concept HasMouseWheel = requires(F f, const juce::MouseEvent& e, const juce::MouseWheelDetails& w, int32_t& id)
{
    {
        f.HandleMouseWheel(e, w, id)
        } -> std::convertible_to<bool>;
};
template <class F>
concept HasSensitivity = requires(F f, const juce::MouseEvent& e)
{
    {
        f.GetSensitivity(e, int32_t{})
        } -> std::convertible_to<float>;
};
template <class F>
concept HasDragValue = requires(F f)
{
    {
        f.ComputeDragValue(0.f, 0.f, int32_t{})
        } -> std::convertible_to<DragValue>;
};
template <class F>
concept HasTooltip = requires(F f, std::vector<DeclarativeUI::ParamTooltipInfo>& lines)
{
    f.FillTooltip(lines);
};
template <class F>
concept HasParamChanged = requires(F f)
{
    f.OnParamValueChanged(int32_t{});
};
// Tested on the type rather than an object, because the attribute table is shared by all sliders
// of a class; the function must be static.
template <class F>
concept HasAttributes = requires(AttributeTable& t)
{
    F::AddAttributeDescriptors(t);
};
template <class F>
concept HasInitWithParams = requires(F f, const rapidxml::xml_node<>& node, const std::string& name,
                                     DeclarativeUI::SShared& context, const DeclarativeUI::ParametersAttributes& p)
{
    f.Init(node, name, context, p);
};
template <class F>
concept HasInit = requires(F f, const rapidxml::xml_node<>& node, const std::string& name,
                           DeclarativeUI::SShared& context)
{
    f.Init(node, name, context);
};
} // namespace SliderComposerDetail

// View comes first among the bases, so it is constructed before the mixins and still exists while
// their destructors run. Each mixin needs a default constructor and may appear only once, since
// C++ forbids a repeated direct base.
template <class View, class FeatureSet, class... Mixins>
class SliderComposer : public View, public Mixins...
{
public:
    SliderComposer(const std::string& name, const ISliderAttribute& attributes,
                   DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<int32_t>& paramIds)
        : View(name, attributes, generator, paramIds)
    {
    }

    // One slider of this pairing from its description node, owned by the caller. The load
    // errors of the settings, the view and the features pass through.
    static std::unique_ptr<SliderComposer> Create(const rapidxml::xml_node<>& node, const std::string& name,
                                                  BasicMidiAssignmentManager* manager, DeclarativeUI::SShared& context)
    {
        DeclarativeUI::ParametersAttributes params =
            DeclarativeUI::GetParametersAttributes(node, name, context, "param");
        // The main parameter is entry 0, and the titles stay aligned with the entries.
        std::vector<int32_t>& ids = params.paramIds;
        // With a main parameter of 7 and a list of 9, the list becomes 7, 9 and gets an empty
        // title in front. An empty list gains the main id, so ids.front() at the end is valid. ids
        // refers into params, so the later calls that take params see the change too.
        if (ids.empty() || ids.front() != params.paramId)
        {
            ids.insert(ids.begin(), params.paramId);
            params.paramNames.insert(params.paramNames.begin(), std::string());
        }
        ISliderAttribute attributes;
        ReadSliderAttributes(node, context, name, attributes);
        auto slider = std::make_unique<SliderComposer>(name, attributes, context.parameterControllerGenerator, ids);
        // From here on a failure deletes the slider, and deleting it undoes the bindings made
        // below: the tooltip manager forgets a deleted component, and the MIDI-learn hooks go
        // with the parameter entries that own their controllers.
        slider->DeclarativeUI::IViewControlled::InitFromXML(node, name, context, params, false);
        MidiAssignable::Init(*slider, manager, slider.get());
        DeclarativeUI::RegisterParamTooltip(slider.get(), *slider, context.paramTooltipManager, params);
        // The plain ISlider composer leaves this call out at compile time and so needs no
        // LoadViewAttributes. It runs before the mixins' Init, which can therefore rely on the
        // loaded view settings.
        if constexpr (!std::is_same_v<View, ISlider>)
            slider->LoadViewAttributes(node, context);
        (InitFeature<Mixins>(*slider, node, name, context, params), ...);
        // Comes last because it reaches OnParamValueChanged of the mixins, which must have been
        // through Init by then.
        slider->UpdateViewFromModel(ids.front());
        return slider;
    }

    ISlider* GetSlider() override { return this; }
    const ISlider* GetSlider() const override { return this; }

    std::string_view GetViewName() const override { return SliderViewName<View>::Value; }
    std::string_view GetFeatureSetName() const override { return FeatureSet::Name; }

    void PaintDrawables(juce::Graphics& g) override
    {
        if (this->mViewPaintMode != 1)
            View::PaintDrawables(g);
        (PaintFeature<Mixins>(g), ...);
    }

    bool hitTest(int x, int y) override
    {
        if (this->IsAlphaHitTestOff())
            return true;
        // The mixin stands left of && so that it is asked even after an earlier miss; with the
        // operands swapped, the first miss would skip the rest.
        bool composedHit = View::hitTest(x, y);
        ((composedHit = FeatureHitTest<Mixins>(x, y) && composedHit), ...);
        return composedHit;
    }

    bool HandleMouseEvent(int32_t kind, const juce::MouseEvent& e, int32_t& paramId) override
    {
        // The || fold stops at the first mixin that returns true, so neither later mixins nor the
        // view see that event. paramId is passed by reference: what a declining mixin writes to it
        // stays for the next one and for the view.
        if (View::FeaturesTakeMouse())
            if ((FeatureMouseEvent<Mixins>(kind, e, paramId) || ...))
                return true;
        return View::HandleMouseEvent(kind, e, paramId);
    }

    bool HandleMouseWheel(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel, int32_t& paramId) override
    {
        // The view is not asked here; false tells the caller that no mixin used the wheel.
        return (FeatureMouseWheel<Mixins>(e, wheel, paramId) || ...);
    }

    float GetSensitivity(const juce::MouseEvent& e, int32_t paramId) override
    {
        // NaN counts as no opinion, like 1000.
        const auto undecided = [](float a) { return a == SliderMath::NoSensitivityOpinion || std::isnan(a); };
        // An answer of -1000 counts as an opinion and ends the search; EffectiveSensitivity reads
        // it as the inverted standard.
        float composedSensitivity = SliderMath::NoSensitivityOpinion;
        (
            [&] {
                if (undecided(composedSensitivity))
                    composedSensitivity = FeatureSensitivity<Mixins>(e, paramId);
            }(),
            ...);
        // Turning NaN into 1000 matters: EffectiveSensitivity would take NaN for a real answer and
        // return it.
        return undecided(composedSensitivity) ? SliderMath::NoSensitivityOpinion : composedSensitivity;
    }

    DragValue ComputeDragValue(float base, float delta, int32_t paramId) override
    {
        // NaN declines, like -1.
        const auto declined = [](const DragValue& d) { return d.value == -1.f || std::isnan(d.value); };
        // Only the value is tested, so a mixin cannot deliver -1 itself, even with handled set.
        DragValue composedDrag{-1.f, false};
        (
            [&] {
                if (declined(composedDrag))
                    composedDrag = FeatureDragValue<Mixins>(base, delta, paramId);
            }(),
            ...);
        if (declined(composedDrag))
            return {base + delta, false};
        return composedDrag;
    }

    juce::Point<int> GetPopupAnchor() const override
    {
        // Unlike the event folds, this one asks every mixin, and a later anchor replaces an
        // earlier one. No concept guards the call, so each mixin must have a GetPopupAnchor.
        juce::Point<int> composedAnchor = DeclarativeUI::SmartComponent::NoPopupAnchor;
        (
            [&] {
                // Qualified: the composer itself overrides every GetPopupAnchor.
                const juce::Point<int> mixinAnchor = static_cast<const Mixins*>(this)->Mixins::GetPopupAnchor();
                if (mixinAnchor != DeclarativeUI::SmartComponent::NoPopupAnchor)
                    composedAnchor = mixinAnchor;
            }(),
            ...);
        return composedAnchor != DeclarativeUI::SmartComponent::NoPopupAnchor
                   ? composedAnchor
                   : DeclarativeUI::SmartComponent::GetPopupAnchor();
    }

    const AttributeTable& GetAttributeDescriptors() const override
    {
        // Named after the view's tag: an image text slider shares the image slider's entries.
        static const AttributeTable table = [this] {
            // The table is built once, on the first call, and shared by all sliders of this class,
            // so nothing of a single object may go into it. The qualified call reaches the view's
            // table; a virtual one would re-enter this function while its static is being
            // initialised.
            AttributeTable t(View::GetAttributeDescriptors(), std::string(SliderViewName<View>::Value));
            t.AddConstant("type", AttributeValue(std::string(FeatureSet::Name)));
            (AddFeatureAttributes<Mixins>(t), ...);
            return t;
        }();
        return table;
    }

    void FillTooltip(std::vector<DeclarativeUI::ParamTooltipInfo>& lines) override
    {
        View::FillTooltip(lines);
        (FeatureTooltip<Mixins>(lines), ...);
        // With -1 no line is marked. Otherwise bit 0 goes to the first line with that id, and the
        // break leaves further lines of the same parameter unmarked.
        if (this->mMouseParamId == -1)
            return;
        for (auto& line : lines)
            if (line.paramId == this->mMouseParamId)
            {
                line.flags |= 1;
                break;
            }
    }

    // The ghost value is stored by the view; a set that paints it shows the new one.
    void NotifyValuePair(float first, float second) override
    {
        View::NotifyValuePair(first, second);
        if constexpr ((std::is_same_v<Mixins, WithGhost> || ...))
            this->repaint();
    }

    void UpdateViewFromModel(int32_t id) override
    {
        // The view goes first, so a mixin that reads it in OnParamValueChanged finds the new
        // state.
        View::UpdateViewFromModel(id);
        (FeatureParamChanged<Mixins>(id), ...);
    }

private:
    // Takes the slider as an argument because Create is static. The form with params is preferred;
    // a mixin with both runs only that one.
    template <class F>
    static void InitFeature(SliderComposer& slider, const rapidxml::xml_node<>& node, const std::string& name,
                            DeclarativeUI::SShared& context, const DeclarativeUI::ParametersAttributes& params)
    {
        if constexpr (SliderComposerDetail::HasInitWithParams<F>)
            static_cast<F&>(slider).Init(node, name, context, params);
        else if constexpr (SliderComposerDetail::HasInit<F>)
            static_cast<F&>(slider).Init(node, name, context);
    }
    template <class F>
    void PaintFeature(juce::Graphics& g)
    {
        if constexpr (SliderComposerDetail::HasPaint<F>)
            static_cast<F*>(this)->Paint(g);
    }
    // An answer of true is neutral for the AND in hitTest, so a mixin without a test never blocks
    // a hit.
    template <class F>
    bool FeatureHitTest(int x, int y)
    {
        if constexpr (SliderComposerDetail::HasHitTest<F>)
            return static_cast<F*>(this)->HitTest(x, y);
        return true;
    }
    // The call through F* is not qualified, so F's function must not be virtual with the same
    // signature: the composer's override would then answer and call itself without end. The same
    // holds for the wheel, sensitivity, drag value and tooltip helpers. Returning false lets the
    // fold go on to the next mixin.
    template <class F>
    bool FeatureMouseEvent(int32_t kind, const juce::MouseEvent& e, int32_t& paramId)
    {
        if constexpr (SliderComposerDetail::HasMouseEvent<F>)
            return static_cast<F*>(this)->HandleMouseEvent(kind, e, paramId);
        return false;
    }
    template <class F>
    bool FeatureMouseWheel(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel, int32_t& paramId)
    {
        if constexpr (SliderComposerDetail::HasMouseWheel<F>)
            return static_cast<F*>(this)->HandleMouseWheel(e, wheel, paramId);
        return false;
    }
    template <class F>
    float FeatureSensitivity(const juce::MouseEvent& e, int32_t paramId)
    {
        if constexpr (SliderComposerDetail::HasSensitivity<F>)
            return static_cast<F*>(this)->GetSensitivity(e, paramId);
        return SliderMath::NoSensitivityOpinion;
    }
    template <class F>
    DragValue FeatureDragValue(float base, float delta, int32_t paramId)
    {
        if constexpr (SliderComposerDetail::HasDragValue<F>)
            return static_cast<F*>(this)->ComputeDragValue(base, delta, paramId);
        return {-1.f, false};
    }
    template <class F>
    static void AddFeatureAttributes(AttributeTable& t)
    {
        if constexpr (SliderComposerDetail::HasAttributes<F>)
            F::AddAttributeDescriptors(t);
    }
    template <class F>
    void FeatureTooltip(std::vector<DeclarativeUI::ParamTooltipInfo>& lines)
    {
        if constexpr (SliderComposerDetail::HasTooltip<F>)
            static_cast<F*>(this)->FillTooltip(lines);
    }
    template <class F>
    void FeatureParamChanged(int32_t id)
    {
        if constexpr (SliderComposerDetail::HasParamChanged<F>)
            static_cast<F*>(this)->OnParamValueChanged(id);
    }
};

} // namespace Tarvel::JuceTarvelLib
