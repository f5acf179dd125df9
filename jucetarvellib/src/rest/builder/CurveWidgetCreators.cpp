/*
 * Hands the setter one function for each of three tags, the two curve views and the vocal filter.
 * Each function runs when its node is built, passes the node, its title and the builder's context
 * to the widget's Create, and releases the result, so the caller of the creator owns the
 * component.
 */
#include "rest/builder/CurveWidgetCreators.h"

#include "core/builder/UIBuilder.h"
#include "rest/widgets/curves/CurveViews.h"
#include "rest/widgets/curves/VocalFilterComponentXY.h"

namespace Tarvel::JuceTarvelLib
{

void AddCurveWidgetCreators(const WidgetCreatorSetter& set)
{
    using DeclarativeUI::SmartComponent;
    using DeclarativeUI::UIBuilder;
    using Node = rapidxml::xml_node<>;
    set("curve-small-view", [](UIBuilder& builder, const Node& node, const std::string& name) -> SmartComponent* {
        return CurveSmallView::Create(node, name, builder.GetContext()).release();
    });
    set("curve-editor", [](UIBuilder& builder, const Node& node, const std::string& name) -> SmartComponent* {
        return CurveEditor::Create(node, name, builder.GetContext()).release();
    });
    set("vocalfilter", [](UIBuilder& builder, const Node& node, const std::string& name) -> SmartComponent* {
        return VocalFilterComponentXY::Create(node, name, builder.GetContext()).release();
    });
}

} // namespace Tarvel::JuceTarvelLib
