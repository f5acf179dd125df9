#pragma once

// The feature sets of sliders: each names its "type" keyword and its mixins in base order (the
// order in which the composer asks them). One table feeds every slider factory; the framework
// flag says whether the framework's own factory knows the set.

#include <array>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "SliderComposer.h"
#include "Sliders.h"
#include "core/widgets/sliders/features/ParamLinkFeatures.h"
#include "core/widgets/sliders/features/ValueShapingFeatures.h"
#include "core/widgets/sliders/features/WithAutoFade.h"
#include "core/widgets/sliders/features/WithFader.h"
#include "core/widgets/sliders/features/WithHideOnDefaultValue.h"
#include "core/widgets/sliders/features/WithHighlightedRegion.h"
#include "core/widgets/sliders/features/WithMagnetism.h"
#include "core/widgets/sliders/features/WithModulationDisplay.h"
#include "core/widgets/sliders/features/WithSecondaryParam.h"
#include "core/widgets/sliders/features/WithSwitch.h"

namespace Tarvel::JuceTarvelLib
{

// Threads: compile-time tables, read by the builder on the message thread.
template <bool InFramework, class... M>
struct FeatureSetOf
{
    using Mixins = std::tuple<M...>;
    static constexpr bool Framework = InFramework;
};

#define QC_FEATURE_SET(Set, Keyword, ...)                                                                              \
    struct Set : FeatureSetOf<true, __VA_ARGS__>                                                                       \
    {                                                                                                                  \
        static constexpr std::string_view Name = Keyword;                                                              \
    }

QC_FEATURE_SET(Fader, "fader", WithFader);
QC_FEATURE_SET(Double, "double", WithSecondaryParam);
QC_FEATURE_SET(Modulation, "modulation", WithModulationDisplay);
QC_FEATURE_SET(Feedback, "feedback", WithFeedback);
QC_FEATURE_SET(FaderFeedback, "faderfeedback", WithFeedback, WithFader);
QC_FEATURE_SET(Ghost, "ghost", WithGhost);
QC_FEATURE_SET(GhostFader, "ghostfader", WithGhost, WithFader, WithDiscretization);
QC_FEATURE_SET(Magnetic, "magnetic", WithMagnetism);
QC_FEATURE_SET(DoubleMagnetic, "doublemagnetic", WithSecondaryParam, WithMagnetism);
QC_FEATURE_SET(MagneticFader, "magneticfader", WithMagnetism, WithFader);
QC_FEATURE_SET(MagneticModulation, "magneticmodulation", WithMagnetism, WithModulationDisplay);
QC_FEATURE_SET(MagneticModFader, "magneticmodfader", WithMagnetism, WithModulationDisplay, WithFader);
QC_FEATURE_SET(HiddenAndVarying, "hiddenandvarying", WithHideOnDefaultValue, WithVaryingColor);
QC_FEATURE_SET(MagneticHiddenAndVarying, "magnetichiddenandvarying", WithMagnetism, WithHideOnDefaultValue,
               WithVaryingColor);
QC_FEATURE_SET(MappedSensitivity, "mapped_sensitivity", WithMappedSensitivity);
QC_FEATURE_SET(DoubleAndModulation, "doubleandmod", WithModulationDisplay, WithSecondaryParam);
QC_FEATURE_SET(ModulationFader, "modfader", WithModulationDisplay, WithFader);
QC_FEATURE_SET(DoubleModulationFader, "doublemodfader", WithModulationDisplay, WithFader, WithSecondaryParam);
QC_FEATURE_SET(Constrained, "constrained", WithParamConstrainer);
QC_FEATURE_SET(CustomReset, "customreset", WithCustomResetValue);
QC_FEATURE_SET(CustomResetFader, "customresetfader", WithCustomResetValue, WithFader);
QC_FEATURE_SET(Switch, "switch", WithSwitch);
QC_FEATURE_SET(Discretized, "discretized", WithDiscretization);
QC_FEATURE_SET(DiscretizedMappedSensitivity, "discretizedmappedsensitivity", WithDiscretization, WithMappedSensitivity);
QC_FEATURE_SET(Highlight, "highlight", WithHighlightedRegion);
QC_FEATURE_SET(ModulationHighlight, "modulationhighlight", WithModulationDisplay, WithHighlightedRegion);
QC_FEATURE_SET(ModulationHighlightDiscretized, "modulationhighlightdiscretized", WithModulationDisplay,
               WithHighlightedRegion, WithDiscretization);
QC_FEATURE_SET(MagneticModulationHighlightDiscretized, "magneticmodulationhighlightdiscretized", WithModulationDisplay,
               WithHighlightedRegion, WithDiscretization, WithMagnetism);
QC_FEATURE_SET(MagneticModulationHighlight, "magneticmodulationhighlight", WithMagnetism, WithModulationDisplay,
               WithHighlightedRegion);
QC_FEATURE_SET(MouseUpNotifier, "mouseupnotifier", WithNotifyOnMouseUp);
QC_FEATURE_SET(MagneticSwitch, "magneticswitch", WithMagnetism, WithSwitch);
QC_FEATURE_SET(MagneticFaderSwitch, "magneticfaderswitch", WithMagnetism, WithFader, WithSwitch);
QC_FEATURE_SET(ModulationDiscretized, "modulationdiscretized", WithModulationDisplay, WithDiscretization);
QC_FEATURE_SET(MouseDownParam, "mousedownparam", WithMouseDownParam);
QC_FEATURE_SET(RandomFader, "randomfader", WithFaderRandom);
QC_FEATURE_SET(MagneticRandomFader, "magneticrandomfader", WithMagnetism, WithFaderRandom);
QC_FEATURE_SET(ParameterSum, "parametersum", WithParamSum);
QC_FEATURE_SET(MagneticDiscretized, "magneticdiscretized", WithMagnetism, WithDiscretization);
QC_FEATURE_SET(MagneticFeedback, "magneticfeedback", WithMagnetism, WithFeedback);
QC_FEATURE_SET(MagneticHiddenAndVaryingFeedback, "magnetichiddenandvaryingfeedback", WithMagnetism,
               WithHideOnDefaultValue, WithVaryingColor, WithFeedback);
QC_FEATURE_SET(ConstrainedFader, "constrainedfader", WithParamConstrainer, WithFader);
QC_FEATURE_SET(MagneticConstrainedFader, "magneticconstrainedfader", WithMagnetism, WithParamConstrainer, WithFader);
QC_FEATURE_SET(AutoFade, "autofade", WithAutoFade);

#undef QC_FEATURE_SET

// Places of the registry kept for the application's own sets: the framework knows their
// keywords and where they are tried, the application defines their mixins and instantiates
// their composed classes, so the framework's factory cannot build them.
struct BTFaderSlot
{
    static constexpr std::string_view Name = "btfader";
    static constexpr bool Framework = false;
};
struct LimitedKnobSlot
{
    static constexpr std::string_view Name = "limited-knob";
    static constexpr bool Framework = false;
};

// Every keyword set, in the order in which the factories try the keywords (the set without
// features is chosen by an empty "type" or "slider", not by keyword). Both factories walk it.
using SliderFeatureRegistry =
    std::tuple<Fader, Double, Modulation, Feedback, FaderFeedback, Ghost, GhostFader, Magnetic, DoubleMagnetic,
               MagneticFader, MagneticModulation, MagneticModFader, HiddenAndVarying, MagneticHiddenAndVarying,
               MappedSensitivity, DoubleAndModulation, ModulationFader, DoubleModulationFader, Constrained, CustomReset,
               CustomResetFader, Switch, Discretized, DiscretizedMappedSensitivity, Highlight, ModulationHighlight,
               ModulationHighlightDiscretized, MagneticModulationHighlightDiscretized, MagneticModulationHighlight,
               MouseUpNotifier, MagneticSwitch, MagneticFaderSwitch, ModulationDiscretized, MouseDownParam, RandomFader,
               MagneticRandomFader, ParameterSum, MagneticDiscretized, MagneticFeedback,
               MagneticHiddenAndVaryingFeedback, ConstrainedFader, MagneticConstrainedFader, AutoFade, BTFaderSlot,
               LimitedKnobSlot>;

namespace SliderRegistryDetail
{
template <class Registry>
struct FrameworkOnly;
template <>
struct FrameworkOnly<std::tuple<>>
{
    using Type = std::tuple<>;
};
template <class S, class... Rest>
struct FrameworkOnly<std::tuple<S, Rest...>>
{
    using Tail = typename FrameworkOnly<std::tuple<Rest...>>::Type;
    using Type =
        std::conditional_t<S::Framework, decltype(std::tuple_cat(std::declval<std::tuple<S>>(), std::declval<Tail>())),
                           Tail>;
};

template <class... S>
constexpr std::array<SliderRegistryRow, sizeof...(S)> RowsOf(std::tuple<S...>*)
{
    return {{{S::Name, S::Framework}...}};
}
} // namespace SliderRegistryDetail

// The sets the framework's factory knows and instantiates, in registry order.
using FrameworkFeatureSets = typename SliderRegistryDetail::FrameworkOnly<SliderFeatureRegistry>::Type;

// The registry's keywords with their framework flags, in registry order.
inline constexpr auto kSliderFeatureRegistry =
    SliderRegistryDetail::RowsOf(static_cast<SliderFeatureRegistry*>(nullptr));

constexpr bool IsApplicationFeatureKeyword(std::string_view keyword)
{
    for (const SliderRegistryRow& row : kSliderFeatureRegistry)
        if (row.keyword == keyword)
            return !row.framework;
    return false;
}

static_assert(std::tuple_size_v<FrameworkFeatureSets> == 43, "the framework has 43 keyword sets");

// The composer of a view with a set: its bases are the view, then the set's mixins in order.
template <class View, class Set, class Mixins = typename Set::Mixins>
struct ComposerOfImpl;
template <class View, class Set, class... M>
struct ComposerOfImpl<View, Set, std::tuple<M...>>
{
    using Type = SliderComposer<View, Set, M...>;
};
template <class View, class Set>
using ComposerOf = typename ComposerOfImpl<View, Set>::Type;

} // namespace Tarvel::JuceTarvelLib
