/*
 * Lends the framework's slider factory a lookup of the console's creators by view keyword and
 * leaves the making of the slider to it.
 */
#include "BaltaroSliderFactory.h"

#include "BaltaroSliderCreators.h"
#include "core/widgets/sliders/composed/SliderFactoryExtension.h"

namespace Tarvel::Baltaro
{

namespace
{
std::span<const JuceTarvelLib::SliderCreatorRow> CreatorsOfView(std::string_view view)
{
    for (const JuceTarvelLib::SliderViewRow& row : BaltaroSliderViews())
        if (row.view == view)
            return row.creators();
    // An unknown view gives an empty span here, not an error.
    return {};
}
} // namespace

JuceTarvelLib::ISlider* CreateSliderComposer(const rapidxml::xml_node<>& node, const std::string& name,
                                             JuceTarvelLib::BasicMidiAssignmentManager* manager,
                                             JuceTarvelLib::DeclarativeUI::SShared& context)
{
    static const JuceTarvelLib::SliderFactoryExtension extension{&CreatorsOfView, "custom_slider_features"};
    // The fifth argument selects the framework's overload; without it the names would resolve
    // differently.
    return JuceTarvelLib::CreateSliderComposer(node, name, manager, context, extension);
}

} // namespace Tarvel::Baltaro
