#pragma once

// The creator rows of one view over every framework feature set, for the per-view files.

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

} // namespace Tarvel::JuceTarvelLib::SliderCreatorTable
