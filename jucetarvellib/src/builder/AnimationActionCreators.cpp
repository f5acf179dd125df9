#include "builder/AnimationActionCreators.h"

#include "actions/animation/ComponentAnimator.h"
#include "builder/ActionTagTable.h"
#include "builder/UIBuilder.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

void RegisterAnimationActionCreators()
{
    RegisterActionCreator(
        "component-animator", [](UIBuilder& builder, const rapidxml::xml_node<>& node, const std::string& title) {
            ComponentAnimator* animator = ComponentAnimator::Create(node, title, builder.GetContext());
            builder.AddLayout(animator);
            return static_cast<ISmartComponentListener*>(animator);
        });
}

} // namespace Tarvel::JuceTarvelLib
