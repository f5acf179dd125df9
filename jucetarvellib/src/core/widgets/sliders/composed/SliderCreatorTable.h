#pragma once

// The creator rows of one view over every framework feature set, for the per-view files, and
// over an application's own sets.

#include <array>
#include <tuple>

#include "SliderFeatureSets.h"
#include "Sliders.h"

namespace Tarvel::JuceTarvelLib::SliderCreatorTable
{

template <class Composer>
ISlider* Create(const rapidxml::xml_node<>& node, const std::string& name, BasicMidiAssignmentManager* manager,
                DeclarativeUI::SShared& context)
{
    return Composer::Create(node, name, manager, context).release();
}

template <class View, class... Sets>
constexpr std::array<SliderCreatorRow, 1 + sizeof...(Sets)> Rows(std::tuple<Sets...>*)
{
    return {{{NoFeature::Name, &Create<SliderComposer<View, NoFeature, WithNoFeature>>},
             {Sets::Name, &Create<ComposerOf<View, Sets>>}...}};
}

template <class View>
inline constexpr auto kRows = Rows<View>(static_cast<FrameworkFeatureSets*>(nullptr));

// The rows of an application's own sets for one view, for SliderFactoryExtension: each set
// fills a place the registry keeps for the application.
template <class View, class... Sets>
constexpr std::array<SliderCreatorRow, sizeof...(Sets)> ApplicationRows()
{
    static_assert(((!Sets::Framework && IsApplicationFeatureKeyword(Sets::Name)) && ...),
                  "an application set must fill an application place of the slider feature registry");
    return {{{Sets::Name, &Create<ComposerOf<View, Sets>>}...}};
}

} // namespace Tarvel::JuceTarvelLib::SliderCreatorTable
