#pragma once

// How an application's slider factory extends the framework's: it walks the same views and
// the same keyword registry (SliderFeatureRegistry), reaches the framework's creators for the
// framework's sets and its own creators for the registry places kept for it ("btfader",
// "limited-knob"), and may record one more used-components entry.
//
// An application builds, in its own files (a few views per file, they are heavy):
//
//     std::span<const SliderCreatorRow> MySoftBarCreators()
//     {
//         static constexpr auto rows = SliderCreatorTable::ApplicationRows<SoftBar, BTFader, LimitedKnob>();
//         return rows;
//     }
//
// where each set is declared like the framework's, with its registry keyword and Framework
// false (struct BTFader : FeatureSetOf<false, WithMagnetism, WithBaltaroFader> { Name = "btfader" }),
// and then its factory:
//
//     ISlider* CreateSliderComposer(node, name, manager, context)
//     {
//         static const SliderFactoryExtension extension{&MyCreatorsOfView, "custom_slider_features"};
//         return JuceTarvelLib::CreateSliderComposer(node, name, manager, context, extension);
//     }
//
// Thread: message thread only, like the builders that call the factories.

#include <span>
#include <string_view>

#include "Sliders.h"

namespace Tarvel::JuceTarvelLib
{

struct SliderFactoryExtension
{
    // The application's creator rows of a view (one of the names of SliderViews()); the
    // keywords are application places of the registry. Empty for a view it adds nothing to.
    std::span<const SliderCreatorRow> (*creatorsOfView)(std::string_view view) = nullptr;
    // Recorded after the framework's entries on every successful creation; empty: nothing.
    std::string_view usedComponentsEntry;
};

// The factory with the application's sets: the framework's resolution, dispatch, errors and
// records, with a keyword of an application place reaching the extension's creator.
ISlider* CreateSliderComposer(const rapidxml::xml_node<>& node, const std::string& name,
                              BasicMidiAssignmentManager* manager, DeclarativeUI::SShared& context,
                              const SliderFactoryExtension& extension);

// The typed step of that factory; null for an unknown view or keyword.
ISlider* CreateSliderWithFeatures(std::string_view view, std::string_view type, const rapidxml::xml_node<>& node,
                                  const std::string& name, BasicMidiAssignmentManager* manager,
                                  DeclarativeUI::SShared& context, const SliderFactoryExtension& extension);

} // namespace Tarvel::JuceTarvelLib
