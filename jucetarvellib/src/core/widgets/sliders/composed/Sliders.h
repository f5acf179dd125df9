#pragma once

// The framework's slider factory: a slider node's tag (or, on the tag "slider", its "view")
// and its "type" choose one of the composed slider classes, whose creator builds it.
//
// Thread: message thread only, like the builder that calls it.

#include <span>
#include <string>
#include <string_view>

#include <rapidxml.hpp>

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SShared;
}
class BasicMidiAssignmentManager;
class ISlider;

// A creator of one composed class; the slider is owned by the caller, never null.
using SliderCreator = ISlider* (*)(const rapidxml::xml_node<>& node, const std::string& name,
                                   BasicMidiAssignmentManager* manager, DeclarativeUI::SShared& context);

struct SliderCreatorRow
{
    std::string_view keyword; // "" for the view without features
    SliderCreator create;
};

// One keyword of the feature-set registry; framework: the framework instantiates its classes.
struct SliderRegistryRow
{
    std::string_view keyword;
    bool framework;
};

// The creators of one view: the view without features first, then the framework's feature
// sets in registry order. Each view's classes are compiled in a file of their own.
std::span<const SliderCreatorRow> PlainSliderCreators();
std::span<const SliderCreatorRow> SoftBarCreators();
std::span<const SliderCreatorRow> SoftKnobCreators();
std::span<const SliderCreatorRow> SoftImageKnobCreators();
std::span<const SliderCreatorRow> SlidingKnobCreators();
std::span<const SliderCreatorRow> ImageSliderCreators();
std::span<const SliderCreatorRow> TextSliderCreators();
std::span<const SliderCreatorRow> ImageTextSliderCreators();
std::span<const SliderCreatorRow> CurveSlopeSliderCreators();

struct SliderViewRow
{
    std::string_view view;
    std::span<const SliderCreatorRow> (*creators)();
};
// The nine views in the order the factory tries them.
std::span<const SliderViewRow> SliderViews();

// The slider of a node; throws Tarvel::CException for an unknown view or type, and passes on
// the creator's errors. Notes the kind made in the context's record of used components.
ISlider* CreateSliderComposer(const rapidxml::xml_node<>& node, const std::string& name,
                              BasicMidiAssignmentManager* manager, DeclarativeUI::SShared& context);
// The view's slider without features; null for an unknown view.
ISlider* CreateSliderWithoutFeatures(std::string_view view, const rapidxml::xml_node<>& node, const std::string& name,
                                     BasicMidiAssignmentManager* manager, DeclarativeUI::SShared& context);
// The view's slider with the set of that keyword; null for an unknown view or keyword.
ISlider* CreateSliderWithFeatures(std::string_view view, std::string_view type, const rapidxml::xml_node<>& node,
                                  const std::string& name, BasicMidiAssignmentManager* manager,
                                  DeclarativeUI::SShared& context);

} // namespace Tarvel::JuceTarvelLib
